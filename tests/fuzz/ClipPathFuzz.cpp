// Clip paths: the predicate, the six fields and the camera name against
// the layout written down as a picture, for any UTF-16 text.
#include "ClipPath.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LayoutReference.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

using namespace orvalen;
using namespace orvalen::fuzz;

namespace {

void CheckPath(const std::u16string& text) {
    // The path is held in a buffer of its own length, so that the address
    // sanitizer sees any read past either end.
    const std::unique_ptr<char16_t[]> buffer(new char16_t[text.size()]);
    std::copy(text.begin(), text.end(), buffer.get());
    const std::u16string_view path(buffer.get(), text.size());

    const bool clip = IsClipPath(path);
    Check(clip == ReferenceIsClipPath(path), "IsClipPath follows the layout", [&] { return Show(path); });
    if (clip) {
        const ClipStamp stamp = ReadClipStamp(path);
        const std::array<int, 6> fields = ReferenceFields(path);
        Check(stamp == ClipStamp{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]},
              "ReadClipStamp gives the digits' values", [&] { return Show(path); });
    }

    const std::u16string camera = GetCameraName(path);
    Check(camera.find(u'\\') == std::u16string::npos, "the camera name holds no backslash", [&] { return Show(path); });
    Check(path.find(camera) != std::u16string_view::npos, "the camera name is a run of the path",
          [&] { return Show(path); });
    Check(camera == ReferenceCameraName(path), "the camera name is the folder above the tail",
          [&] { return Show(path) + " gave " + Show(camera); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::u16string text = input.Text();
    CheckPath(text);
    if (input.Empty()) return 0;

    // Near misses, which a text seldom is: a folder, then a tail that fits
    // the layout with any digits and extension, with each position in turn
    // replaced by the text's first character, and cut to each length.
    const std::u16string folder = input.Text();
    std::u16string tail(kTailPicture);
    for (char16_t& c : tail) {
        if (c == u'#') c = static_cast<char16_t>(u'0' + input.Byte() % 10);
    }
    tail += (input.Text() + u"mp4").substr(0, 3);
    CheckPath(folder + tail);
    const char16_t odd = text.empty() ? u'x' : text.front();
    for (std::size_t position = 0; position < tail.size(); ++position) {
        std::u16string changed = folder + tail;
        changed[folder.size() + position] = odd;
        CheckPath(changed);
    }
    for (std::size_t length = 0; length < tail.size(); ++length)
        CheckPath(folder + tail.substr(0, length));
    return 0;
}

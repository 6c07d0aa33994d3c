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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // The path is held in a buffer of its own length, so that the address
    // sanitizer sees any read past either end.
    const std::u16string text = input.Text();
    const std::unique_ptr<char16_t[]> buffer(new char16_t[text.size()]);
    std::copy(text.begin(), text.end(), buffer.get());
    const std::u16string_view path(buffer.get(), text.size());

    const bool clip = IsClipPath(path);
    Check(clip == ReferenceIsClipPath(path), "IsClipPath follows the layout", Show(path));
    if (clip) {
        const ClipStamp stamp = ReadClipStamp(path);
        const std::array<int, 6> fields = ReferenceFields(path);
        Check(stamp == ClipStamp{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]},
              "ReadClipStamp gives the digits' values", Show(path));
    }

    const std::u16string camera = GetCameraName(path);
    Check(camera.find(u'\\') == std::u16string::npos, "the camera name holds no backslash", Show(path));
    Check(path.find(camera) != std::u16string_view::npos, "the camera name is a run of the path", Show(path));
    Check(camera == ReferenceCameraName(path), "the camera name is the folder above the tail",
          Show(path) + " gave " + Show(camera));
    return 0;
}

/*
 * Works on path text and bytes alone, without touching the disk. It derives where a clip goes,
 * tells whether one folder lies within another, and turns a MoveNote into bytes and back. The
 * writer and the reader of the note must agree on its layout, since a later run may read what a
 * stopped one wrote.
 */
#include "MovePaths.h"

#include "WildcardMatch.h"

#include <algorithm>

namespace orvalen {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Leaves at least one character: "/" stays as it is, while "D:\" becomes "D:".
std::u16string_view WithoutTrailingSeparators(std::u16string_view path) {
    while (path.size() > 1 && IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

} // namespace

std::u16string MovedClipPath(std::u16string_view source, std::u16string_view dir, std::u16string_view clip) {
    std::size_t below = 0; // where the part kept begins in `clip`
    if (!source.empty() && IsSeparator(source.back())) {
        below = source.size(); // a root, "/" or "D:\\": the path below it
    } else if (!source.empty() && source.back() == u':') {
        below = source.size() + 1; // a drive, "D:"
    } else {
        // The source's own name is kept: for D:\cam\Porch the last slash is at 6, so the kept part
        // starts at 7 and D:\cam\Porch\x.mp4 goes to Porch\x.mp4 under `dir`.
        const std::size_t slash = source.find_last_of(u"\\/");
        below = slash == std::u16string_view::npos ? 0 : slash + 1;
    }
    // substr throws when it starts past the end, hence the min.
    return std::u16string(WithoutTrailingSeparators(dir)) + u"\\" +
           std::u16string(clip.substr(std::min(below, clip.size())));
}

bool IsSameOrInside(std::u16string_view inner, std::u16string_view outer, bool foldCase) {
    inner = WithoutTrailingSeparators(inner);
    outer = WithoutTrailingSeparators(outer);
    // With "/" cut to nothing, the last test below finds the separator at the start of an absolute
    // path.
    if (!outer.empty() && IsSeparator(outer.back())) outer.remove_suffix(1); // a root
    if (inner.size() < outer.size()) return false;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const char16_t a = inner[i];
        const char16_t b = outer[i];
        if (IsSeparator(a) && IsSeparator(b)) continue;
        if (foldCase ? FoldCase(a) != FoldCase(b) : a != b) return false;
    }
    // The prefix has to end at a whole name: /cam/a is inside /cam, but /cam2 is not.
    return inner.size() == outer.size() || IsSeparator(inner[outer.size()]);
}

std::string MoveNoteBytes(const MoveNote& note) {
    std::string bytes;
    const auto add = [&bytes](std::u16string_view text) {
        // Low byte first whatever the host, with a zero unit closing each text: "a" becomes 61 00
        // 00 00.
        for (char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        bytes.append(2, '\0');
    };
    add(note.video);
    for (const MoveNote::Move& move : note.moves) {
        add(move.from);
        add(move.to);
    }
    return bytes;
}

std::optional<MoveNote> ReadMoveNote(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::vector<std::u16string> texts;
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Through unsigned char, or a byte from 0x80 up would be sign-extended and spoil the other
        // half.
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0) {
            texts.push_back(std::move(text));
            text.clear();
        } else {
            text.push_back(unit);
        }
    }
    // Cut inside a path, or a move without its place to go.
    if (!text.empty() || texts.empty() || texts.size() % 2 == 0) return std::nullopt;
    MoveNote note{texts[0], {}};
    for (std::size_t i = 1; i < texts.size(); i += 2)
        note.moves.push_back({texts[i], texts[i + 1]});
    return note;
}

} // namespace orvalen

#pragma once
// Where a merged clip goes and the note of a move under way, as values:
// a clip keeps its path below the source folder's parent
// ("DIR\Porch\2019Y07M18D08H\39M00S.mp4" for the source "...\Porch"), so
// that clips of two sources never meet and a user finds each where it was.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// `clip` lies below `source` (both with "\" or "/" separators).
std::u16string MovedClipPath(std::u16string_view source, std::u16string_view dir, std::u16string_view clip);

// `inner` is `outer` or lies inside it, path by path element; `foldCase`
// where the host's names ignore letter case.
bool IsSameOrInside(std::u16string_view inner, std::u16string_view outer, bool foldCase);

// The moves of one verified video, written down before the first clip
// moves, so that a run stopped among them is finished by the next one.
struct MoveNote {
    std::u16string video; // its file name, for the line that finishes it
    struct Move {
        std::u16string from;
        std::u16string to;
        bool operator==(const Move&) const = default;
    };
    std::vector<Move> moves;
    bool operator==(const MoveNote&) const = default;
};

// Every path as its UTF-16 code units, little-endian, each ended by a
// zero unit: names may hold any character but that.
std::string MoveNoteBytes(const MoveNote& note);
// Nothing when the bytes are no whole note.
std::optional<MoveNote> ReadMoveNote(std::string_view bytes);

} // namespace orvalen

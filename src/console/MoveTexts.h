#pragma once
// What the console program says of the clips it moves out of the source
// folder once their video is made and verified (--move-merged).
#include "VideoVerify.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace orvalen {

// ", 120 clips moved", ended by ", 2 kept (their names are in DIR)" when
// some stayed because a file of their name was there.
std::u16string MovedText(std::size_t moved, std::size_t kept);
// ", 120 clips to be moved": a dry run's.
std::u16string ToBeMovedText(std::size_t clips);
// "clips kept: the video holds 3,540 of 3,600 pictures", and the other
// reasons a video does not verify.
std::u16string KeptText(const VideoVerdict& verdict);
// " 240 clips moved, 57 kept.", added to the summary.
std::u16string MoveSummaryText(std::size_t moved, std::size_t kept);
// "finished moving the clips of Porch_2019_07_18_175800.mp4 that a stopped
// run had begun: 57 clips moved"
std::u16string FinishedMoveText(std::u16string_view video, std::size_t moved, std::size_t kept);

// Why a --move-merged folder is refused, before anything is joined.
enum class MoveRefusal {
    None,
    Missing,          // no folder of that name
    Inside,           // it is in the source folder, or the source in it
    NotWritable,      // a file cannot be made in it
    OtherFileSystem,  // a rename from the source cannot reach it
    SourceNotWritable // the source folder's names cannot be changed
};
std::u16string MoveRefusalText(MoveRefusal refusal, std::u16string_view dir, std::u16string_view source);

} // namespace orvalen

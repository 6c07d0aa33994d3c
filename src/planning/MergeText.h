#pragma once
// The texts that go into the concat lists and the merge script, and the
// bytes that are written for them.
#include "CodePage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// file '{path}', every apostrophe written as '\'' for ffmpeg's quoting.
std::u16string ConcatEntry(std::u16string_view path);

// cmd expands %NAME% even inside quotes; %% stands for one percent sign.
std::u16string DoublePercent(std::u16string_view text);

// tmp_dir + "\qv_" + group + ".txt", the name on disk (single percent signs).
// What the name of every file a plan writes into its folder begins with:
// the concat lists "qv_{group}.txt" and the script "qv_veyo_int.bat". The
// script's last line and the clean-up of TEMP find the lists by it
// (ConcatListPattern).
inline constexpr std::u16string_view kListPrefix = u"qv_";

// "qv_*.txt": every concat list of a folder.
std::u16string ConcatListPattern();

std::u16string ConcatListPath(std::u16string_view tmp_dir, std::u16string_view group);

// How a group's sound goes into its video: copied like the pictures, or,
// for sound that the MP4 writer refuses to copy (Mp4SoundCopy.h), converted
// to AAC at a bit rate that suits the sound (ConvertedSoundKbps).
struct GroupSound {
    std::uint32_t aacKbps = 0; // 0: copied

    static constexpr GroupSound Copy() { return {}; }
    static constexpr GroupSound ConvertToAac(std::uint32_t kbps) { return {kbps}; }
    bool Converted() const { return aacKbps != 0; }
};

// Whether a group's clips are all whole, or some are cut short: their data
// ends inside a picture, which ffmpeg hands on to the concat demuxer's
// bitstream filter as a frame; the filter fails on it and ffmpeg ends the
// whole list there, exit status 0, losing every clip after it. Told to
// discard corrupt packets, it drops that last part-frame and goes on.
enum class GroupClips { Whole, SomeCutShort };

// ffmpeg's arguments for joining a group, up to its output file, each as the
// program receives it: -f concat -safe 0 -i {list} -c copy. With
// GroupSound::ConvertToAac(32), "-c copy" is "-c:v copy -c:a aac
// -aac_coder fast -b:a 32k -af aresample=async=1:min_hard_comp=0.01".
// With GroupClips::SomeCutShort, "-fflags +discardcorrupt" comes before
// "-f concat". The script's command and the console's launch are both made
// from these, so that the two can never differ.
std::vector<std::u16string> GroupArguments(std::u16string_view list, GroupSound sound = GroupSound::Copy(),
                                           GroupClips clips = GroupClips::Whole);

// target_dir + "\{group}.mp4", the name on disk (single percent signs).
std::u16string GroupVideoPath(std::u16string_view target_dir, std::u16string_view group);

// The script's line for a group: "{cur_dir}\ffmpeg.exe" with the group's
// arguments, the list and the video quoted, and " || pause":
// "{cur_dir}\ffmpeg.exe" -f concat -safe 0 -i "{tmp_dir}\qv_{group}.txt" -c copy "{target}\{group}.mp4" || pause
// When ffmpeg fails (target not writable, disk full, "N" to its overwrite
// question), the console stops with ffmpeg's message on screen until a key
// is pressed, then goes on with the next group.
std::u16string GroupCommandLine(std::u16string_view cur_dir, const std::vector<std::u16string>& arguments,
                                std::u16string_view list, std::u16string_view video);

// GroupCommandLine of the group's list in tmp_dir and its video in
// target_dir.
std::u16string GroupCommand(std::u16string_view cur_dir, std::u16string_view tmp_dir, std::u16string_view group,
                            std::u16string_view target_dir, GroupSound sound = GroupSound::Copy(),
                            GroupClips clips = GroupClips::Whole);

// del "{tmp_dir}\qv_*.txt"
std::u16string CleanupLine(std::u16string_view tmp_dir);

// ffmpeg reads concat lists as UTF-8 and stops at a byte-order mark, so
// neither is written any other way.
std::string EncodeConcatList(const std::vector<std::u16string>& lines);

// Which ffmpeg reads a list: Windows' (UTF-8 names, CR LF), or a POSIX one,
// which opens each name as the bytes the list spells: the host's own bytes
// (ToPosixName, "/" separators), one entry a line ending in LF.
enum class ListPathForm { Windows, Posix };

// A group's concat list kept as the bytes that are saved, each entry encoded
// as it is added: for Windows the same bytes as EncodeConcatList of the
// ConcatEntry of every path, without a text of its own for every clip.
// clear() keeps the room, so that one list serves every group in turn.
class ConcatList {
public:
    explicit ConcatList(ListPathForm form = ListPathForm::Windows) : form_(form) {}

    void Add(std::u16string_view path);
    void clear() { bytes_.clear(); }
    bool empty() const { return bytes_.empty(); }
    const std::string& Bytes() const { return bytes_; }

private:
    void AddPosix(std::u16string_view path);

    ListPathForm form_;
    std::string bytes_;
};

// cmd reads a batch file in the console's code page, which the caller names.
// When some character of the script has no exact counterpart there, the
// script is UTF-8 and first switches the console to it.
std::string EncodeMergeScript(const std::vector<std::u16string>& lines, CodePage consoleCodePage);

} // namespace orvalen

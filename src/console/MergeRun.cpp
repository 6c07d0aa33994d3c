#include "MergeRun.h"

#include "AbsolutePath.h"
#include "ClipCheck.h"
#include "ClipRebuild.h"
#include "ConsoleHost.h"
#include "DirectoryEnumeration.h"
#include "DiskSync.h"
#include "ErrorTexts.h"
#include "FileBytes.h"
#include "FfmpegProcess.h"
#include "JoinPlan.h"
#include "JoinVideo.h"
#include "LogTail.h"
#include "MergeTexts.h"
#include "MergedMoves.h"
#include "PathSeparators.h"
#include "PreparedRun.h"
#include "RunFolder.h"
#include "SoundEncoding.h"
#include "TableCounts.h"
#include "TargetLock.h"
#include "TimelapseStep.h"
#include "VideoDecisions.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace orvalen {
namespace {

// The script's rate for sound of a rate it cannot tell, for a list whose
// arguments name none.
constexpr std::uint32_t kFallbackKbps = 32;

// The most that AAC encoded for a camera's clips takes, in bytes a second:
// the script's highest rate (64 kbit/s a channel, two channels) with room
// for the encoder running above its rate and the file's tables.
constexpr std::uint64_t kEncodedSoundBytesPerSecond = 160'000 / 8;

std::u16string Decimal(std::size_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A refusal before anything is made: one line, and the status of a wrong
// argument, since the folder named is the fault.
int Refuse(std::u16string_view text) {
    PrintLine(text);
    return kExitWrongArgument;
}

// A Run refused before anything is made: its lines and its status.
int Refuse(const RunRefusal& refusal, std::u16string_view ffmpegName) {
    for (const std::u16string& line : RefusalLines(refusal, ffmpegName))
        PrintLine(line);
    return RefusalExitStatus(refusal);
}

// One video joined: ffmpeg into the temporary name, its length checked,
// then its own name. The outcome is printed and counted.
class VideoJoin {
public:
    VideoJoin(const std::u16string& ffmpeg, const std::u16string& logPath, MergeCounts& counts)
        : ffmpeg_(ffmpeg), logPath_(logPath), counts_(counts) {}

    // With --move-merged: the clips are counted before the join and moved
    // once the video verifies against that count.
    void UseMoves(MergedMoves* moves, std::span<const PlanItem> items) {
        moves_ = moves;
        items_ = items;
    }

    // As the video was prepared: by the program itself from its clips at
    // `ownPaths`, or by ffmpeg. False when the stop was asked: the partial
    // video is gone.
    bool Join(const PlannedList& list, const PreparedVideo& video, const std::vector<std::u16string>& ownPaths,
              std::stop_token stop) {
        const std::u16string joining = JoiningPath(list.video);
        // Left by an earlier run whose join fell short; ffmpeg would ask
        // before it replaced it.
        RemoveFile(joining);
        const OwnJoinPlan* own = std::get_if<OwnJoinPlan>(&video.join);
        if (own != nullptr) {
            // Only a dry run, which joins nothing, prepares one without them.
            if (!own->clips) throw std::logic_error("a video to be joined was prepared without its clips' tables");
            if (!own->encodesSound) {
                // Counted from the tables the video is written from, which its
                // write reads each clip against: no clip is read once more.
                const ClipsHeld held = moves_ != nullptr ? CountPlanned(list, *own->clips) : ClipsHeld{};
                return JoinOwn(list, video, *own->clips, ownPaths, {}, joining, held, stop);
            }
            return JoinEncodingSound(list, video, *own, ownPaths, joining, stop);
        }
        const ClipsHeld held = moves_ != nullptr ? moves_->CountClips(list, items_, FolderOf(logPath_)) : ClipsHeld{};
        std::vector<std::u16string> arguments = list.arguments;
        arguments.push_back(joining);
        const auto start = std::chrono::steady_clock::now();
        const FfmpegExit exit = RunFfmpeg(ffmpeg_, arguments, logPath_, stop);
        if (exit.stopped) {
            RemoveFile(joining);
            PrintLine(u"stopped");
            return false;
        }
        if (!exit.started) return Fail(FailedText(StartErrorText(exit.startError)));
        if (exit.status != 0) {
            RemoveFile(joining);
            return FailWithLog(list, FfmpegFailedText(FailureOf(logPath_), exit.status));
        }
        // ffmpeg exits with 0 also when it could not open a clip of its
        // list, having joined only the clips before it: the video's own
        // length tells.
        return Finish(list, video, joining, held, start, true);
    }

private:
    // What the list's merged clips hold, from the tables they were planned
    // by, in the same order.
    ClipsHeld CountPlanned(const PlannedList& list, std::span<const ClipTables> clips) const {
        ClipsHeld held;
        std::size_t c = 0;
        for (std::size_t i = list.first; i < list.end; ++i) {
            if (items_[i].leftOut) continue;
            AddClip(held, std::u16string(items_[i].path), MediaCountsOf(clips[c++]));
        }
        return held;
    }

    // Each clip's sound encoded to AAC into the run folder, then the video
    // joined from the clips' pictures and that sound. The verification
    // counts the sound the video was given: the encoded sound, as the
    // program fits it to each clip's pictures.
    bool JoinEncodingSound(const PlannedList& list, const PreparedVideo& video, const OwnJoinPlan& own,
                           const std::vector<std::u16string>& paths, const std::u16string& joining,
                           std::stop_token stop) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<ClipTables>& planned = *own.clips;
        const std::u16string folder = FolderOf(logPath_);
        std::vector<SoundToEncode> sounds;
        std::vector<std::u16string> soundPaths(planned.size());
        for (std::size_t c = 0; c < planned.size(); ++c) {
            if (!planned[c].soundToEncode) continue;
            const std::u16string name = folder + u"\\sound-" + Decimal(c);
            soundPaths[c] = name + u".m4a";
            sounds.push_back({paths[c], soundPaths[c], name + u".log"});
        }
        // Gone with the video, whatever becomes of it: the next video's
        // sound takes their room in the run folder.
        struct Remover {
            const std::vector<SoundToEncode>& sounds;
            ~Remover() {
                for (const SoundToEncode& sound : sounds) {
                    RemoveFile(sound.sound);
                    RemoveFile(sound.log);
                }
            }
        } remover{sounds};
        const std::uint32_t kbps = ConvertedKbpsOf(list.arguments).value_or(kFallbackKbps);
        const SoundEncoding encoding = EncodeSounds(ffmpeg_, sounds, kbps, std::thread::hardware_concurrency(), stop);
        if (encoding.stopped) {
            PrintLine(u"stopped");
            return false;
        }
        if (encoding.failed) {
            if (!encoding.failure.started) return Fail(FailedText(StartErrorText(encoding.failure.startError)));
            const std::u16string& log = sounds[*encoding.failed].log;
            if (!CopyFileReplacing(log, FailureLogPath(list.video))) RemoveFile(FailureLogPath(list.video));
            return Fail(FfmpegFailedText(FailureOf(log), encoding.failure.status));
        }
        std::vector<ClipTables> clips;
        clips.reserve(planned.size());
        for (std::size_t c = 0; c < planned.size(); ++c) {
            if (!planned[c].soundToEncode) {
                clips.push_back(planned[c]);
                continue;
            }
            const std::optional<ClipTables> sound = ReadSoundTables(soundPaths[c]);
            std::optional<ClipTables> joined = sound ? WithEncodedSound(planned[c], *sound) : std::nullopt;
            if (!joined) return Fail(FailedText(u"ffmpeg made no sound the program can join of " + paths[c]));
            ShedSampleEntries(*joined);
            clips.push_back(std::move(*joined));
        }
        const ClipsHeld held = moves_ != nullptr ? CountPlanned(list, clips) : ClipsHeld{};
        return JoinOwn(list, video, clips, paths, soundPaths, joining, held, stop, start);
    }

    // A clip that is no longer as the Run read it fails the video: the Run
    // decided that no ffmpeg joins it, and there may be none.
    bool JoinOwn(const PlannedList& list, const PreparedVideo& video, std::span<const ClipTables> clips,
                 const std::vector<std::u16string>& paths, std::span<const std::u16string> soundPaths,
                 const std::u16string& joining, const ClipsHeld& held, std::stop_token stop,
                 std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now()) {
        try {
            if (!WriteOwnJoin(paths, clips, joining, stop, soundPaths)) {
                RemoveFile(joining);
                PrintLine(u"stopped");
                return false;
            }
        } catch (const AppError& error) {
            RemoveFile(joining);
            return Fail(FailedText(OwnJoinErrorText(error)));
        }
        return Finish(list, video, joining, held, start, false);
    }

    // The video's length, read from the video written, against the
    // prepared length; with --move-merged its pictures and sound against
    // its clips'; then its own name.
    bool Finish(const PlannedList& list, const PreparedVideo& video, const std::u16string& joining,
                const ClipsHeld& held, std::chrono::steady_clock::time_point start, bool ffmpegLog) {
        const ClipCheckResult made = CheckClip(joining);
        const std::chrono::duration<double> length =
            made.condition == ClipCondition::Intact ? made.length.Whole() : std::chrono::duration<double>{};
        if (JoinedShort(length, video.length)) {
            const std::u16string text = ShortText(length, video.length);
            return ffmpegLog ? FailWithLog(list, text) : Fail(text);
        }
        // A video that does not hold its clips fails as a short one does,
        // and every clip stays.
        if (moves_ != nullptr) {
            const VideoVerdict verdict = moves_->Verify(joining, list, items_, held);
            if (!verdict.Verified()) {
                const std::u16string text = FailedText(KeptText(verdict));
                return ffmpegLog ? FailWithLog(list, text) : Fail(text);
            }
        }
        // ffmpeg's video on the disk before it gets its name (the own join
        // wrote its own there as it finished it), and the name after.
        try {
            if (ffmpegLog) SyncFileToDisk(joining);
        } catch (const AppError& error) {
            RemoveFile(joining);
            return Fail(FailedText(ErrorText(error)));
        }
        if (!RenameFile(joining, list.video)) {
            RemoveFile(joining);
            return Fail(FailedText(u"cannot rename " + joining));
        }
        // A name the disk may not keep: no clip moves for it, and the
        // video, whole in the system's cache, stays for the next night.
        try {
            SyncFolderToDisk(FolderOf(list.video));
        } catch (const AppError& error) {
            return Fail(FailedText(ErrorText(error)));
        }
        ++counts_.made;
        const std::u16string madeText = MadeText(std::chrono::steady_clock::now() - start);
        PrintLine(moves_ != nullptr ? madeText + moves_->Move(list, items_) : madeText);
        return true;
    }

    bool Fail(const std::u16string& text) {
        ++counts_.failed;
        PrintLine(text);
        return true;
    }

    bool FailWithLog(const PlannedList& list, const std::u16string& text) {
        // On a drive that filled, the copy breaks off: a log cut short
        // beside the video would tell less than the line printed.
        if (!CopyFileReplacing(logPath_, FailureLogPath(list.video))) RemoveFile(FailureLogPath(list.video));
        return Fail(text);
    }

    const std::u16string& ffmpeg_;
    const std::u16string& logPath_;
    MergeCounts& counts_;
    MergedMoves* moves_ = nullptr;
    std::span<const PlanItem> items_;
};

// The videos of a prepared Run, one after the other, each with its line: a
// video to be made is joined by the program itself or by ffmpeg, or, in a
// dry run, only said to be made; one skipped as made already or left for
// the next time says so.
class JoinLoop : public RunExecution {
public:
    JoinLoop(const MergeOptions& options, ListPathForm listPaths, const std::u16string& ffmpeg, MergeCounts& counts)
        : options_(options), listPaths_(listPaths), ffmpeg_(ffmpeg), counts_(counts),
          timelapse_(options.timelapse, options.dryRun, counts) {}

    void UseMoves(MergedMoves* moves) { moves_ = moves; }

    // A dry run, or a Run that joins nothing, makes no folder; but a video
    // made already is verified against its rebuilt clips' copies, which
    // only the run folder holds.
    bool NeedsFolder(const PreparedRun& run) const override {
        return !options_.dryRun && (run.WritesVideos() || (moves_ != nullptr && !run.Decision().rebuilt.empty()));
    }

    // The lists live in the run folder of this Run's own, removed at the
    // end with everything in it (the folder is never kept for a script),
    // or by a later Run when this program is killed.
    OrStopped<Finished> Execute(const PreparedRun& run, const MergePlan& merge, NewRunFolder* folder,
                                std::stop_token stop) override {
        items_ = run.Items();
        // Without a folder (a dry run) nothing is joined.
        const std::u16string logPath = folder != nullptr ? folder->Path() + u"\\ffmpeg.log" : std::u16string();
        std::optional<VideoJoin> join;
        if (folder != nullptr) {
            folder->HoldWhileRunning();
            WritePlan(merge, run.Items(), listPaths_);
            runFolder_ = folder->Path();
            join.emplace(ffmpeg_, logPath, counts_);
            join->UseMoves(moves_, items_);
        }
        const std::span<const PreparedVideo> videos = run.Videos();
        for (std::size_t v = 0; v < videos.size(); ++v) {
            const PreparedVideo& video = videos[v];
            PrintText(VideoHeading(v + 1, videos.size(), video));
            switch (video.use) {
            case VideoUse::Skip:
                ++counts_.skipped;
                PrintLine(std::u16string(kExistsText) +
                          (moves_ != nullptr ? MoveExisting(merge.lists[v], logPath) : u""));
                break;
            case VideoUse::Later:
                ++counts_.waiting;
                PrintLine(kWaitText);
                break;
            case VideoUse::Write:
                if (!join) {
                    PrintLine(std::u16string(kDryRunText) +
                              (moves_ != nullptr ? moves_->ToBeMoved(merge.lists[v], items_) : u""));
                    break;
                }
                if (!join->Join(merge.lists[v], video, video.OwnJoined() ? OwnJoinPaths(merge.lists[v]) : NoPaths(),
                                stop))
                    return Stopped{};
                break;
            }
            if (stop.stop_requested()) return Stopped{};
            // From the video's own index, once its step is done.
            if (options_.timelapse != 0 && video.use != VideoUse::Later &&
                !timelapse_.Make(merge.lists[v].video, v + 1, videos.size(), stop))
                return Stopped{};
        }
        return Finished{};
    }

private:
    // A video made by an earlier run: its clips move when it verifies
    // against them as they are now.
    std::u16string MoveExisting(const PlannedList& list, const std::u16string& logPath) {
        if (options_.dryRun) return moves_->ToBeMoved(list, items_);
        const ClipsHeld held = moves_->CountClips(list, items_, FolderOf(logPath));
        const VideoVerdict verdict = moves_->Verify(list.video, list, items_, held);
        return verdict.Verified() ? moves_->Move(list, items_) : u", " + KeptText(verdict);
    }

    // Where the list's merged clips are read now, in the order of the
    // tables the video was planned by.
    std::vector<std::u16string> OwnJoinPaths(const PlannedList& list) const {
        std::vector<std::u16string> paths;
        for (std::size_t i = list.first; i < list.end; ++i) {
            if (!items_[i].leftOut) paths.push_back(JoinedClipPath(items_[i], runFolder_));
        }
        return paths;
    }

    static const std::vector<std::u16string>& NoPaths() {
        static const std::vector<std::u16string> none;
        return none;
    }

    const MergeOptions& options_;
    std::u16string runFolder_;
    ListPathForm listPaths_;
    const std::u16string& ffmpeg_;
    MergeCounts& counts_;
    MergedMoves* moves_ = nullptr;
    std::span<const PlanItem> items_;
    TimelapseStep timelapse_;
};

// The tables of a clip as its video is joined: the card's clip as it is,
// a rebuilt clip as its rebuild will write it (read from the bytes made in
// memory, the cut clip read again), its entries per sample shed.
std::optional<ClipTables> JoinTablesOf(const OwnJoinClip& clip) {
    std::optional<ClipTables> tables;
    if (clip.rebuild == nullptr) {
        tables = ReadClipTables(std::u16string(clip.path)).tables;
    } else if (const std::optional<std::string> cut = ReadFileBytes(clip.rebuild->cutPath)) {
        // Shorter than its plan found it, it is not the clip it was; its
        // rebuild fails when the Run is carried out.
        if (cut->size() >= clip.rebuild->plan.recovery.dataEnd)
            tables = ClipTablesOfFile(RebuiltClipBytes(clip.rebuild->plan, *cut));
    }
    if (tables) ShedSampleEntries(*tables);
    return tables;
}

// A video the program can join itself, planned, and what it adds to the
// target's drive where that drive shares the clips' blocks. A dry run,
// which writes nothing, keeps only the decision.
std::optional<OwnJoinOffer> OfferOwnJoin(std::span<const OwnJoinClip> clips, const std::u16string& target,
                                         bool keepTables) {
    OwnJoin own;
    // Held until the video is written: no room for more clips than it has.
    own.paths.reserve(clips.size());
    own.clips.reserve(clips.size());
    for (const OwnJoinClip& clip : clips) {
        std::optional<ClipTables> tables = JoinTablesOf(clip);
        if (!tables) return std::nullopt;
        own.paths.emplace_back(clip.path);
        own.clips.push_back(std::move(*tables));
    }
    if (!PlanJoin(own.clips, 0)) return std::nullopt;
    OwnJoinOffer offer{SharedJoinSize(own, target), 0, {}};
    for (const ClipTables& clip : own.clips) {
        if (!clip.soundToEncode) continue;
        offer.plan.encodesSound = true;
        // The clip's pictures' length, a second more for the encoder's
        // priming and padding.
        for (const TrackTables& track : clip.tracks)
            if (track.timeScale != 0)
                offer.encodedSound += (track.mediaDuration / track.timeScale + 1) * kEncodedSoundBytesPerSecond;
    }
    if (keepTables) offer.plan.clips = std::make_shared<const std::vector<ClipTables>>(std::move(own.clips));
    return offer;
}

// The time-lapses of the videos in the target that this Run did not
// plan, such as those whose clips were moved away: each made from its own
// index, after the Run's own videos.
bool MakeOtherTimelapses(const MergeOptions& options, const PreparedRun& run, MergeCounts& counts,
                         std::stop_token stop) {
    std::vector<std::u16string> planned;
    for (const PreparedVideo& video : run.Videos())
        planned.push_back(video.name);
    std::vector<std::u16string> others;
    EnumerateFolder(options.target + u"\\", [&](const FolderEntry& entry) {
        if (!entry.isFolder && IsVideoName(entry.name) &&
            std::find(planned.begin(), planned.end(), entry.name) == planned.end() &&
            !IsFile(TimelapsePath(options.target + u"\\" + std::u16string(entry.name))))
            others.emplace_back(entry.name);
    });
    TimelapseStep timelapse(options.timelapse, options.dryRun, counts);
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (!timelapse.Make(options.target + u"\\" + others[i], i + 1, others.size(), stop)) return false;
    }
    return true;
}

int Merge(const MergeOptions& options, const MergeMachine& machine, std::stop_token stop) {
    const std::u16string ffmpeg = options.ffmpeg.empty() ? AbsolutePath(machine.defaultFfmpeg) : options.ffmpeg;
    if (!IsFolder(options.source)) return Refuse(u"The source folder \"" + options.source + u"\" does not exist.");
    const RunReaders readers = MergeReaders(options);
    const RunRequest request{options.gmt,     options.longest,         ffmpeg,
                             options.leftOut, options.target,          machine.tmp_dir,
                             machine.now,     machine.consoleCodePage, machine.dateTimeSeparators};
    // Before the search, which may take long: the Run's own first checks,
    // which it makes again when it is prepared.
    if (std::optional<RunRefusal> refusal = RefuseBeforeClips(request, readers))
        return Refuse(*refusal, machine.ffmpegName);
    // Held to the end, before anything in the target is looked at: a
    // partial video there is another run's while that run holds the lock.
    // A dry run writes and removes nothing, and takes none.
    std::unique_ptr<TargetLock> lock;
    if (!options.dryRun) {
        lock = TargetLock::TryTake(options.target);
        if (!lock) {
            PrintLine(BusyText(options.target));
            return kExitBusy;
        }
    }
    std::optional<MergedMoves> moves;
    if (!options.moveMerged.empty()) {
        const MoveRefusal refusal = RefuseMoveFolder(options.source, options.moveMerged, !options.dryRun);
        if (refusal != MoveRefusal::None) return Refuse(MoveRefusalText(refusal, options.moveMerged, options.source));
        moves.emplace(options.source, options.moveMerged, options.target);
        if (!options.dryRun) moves->FinishStoppedMoves();
    }

    // Unattended, over a folder that others may write: a link planted
    // there must not bring in what lies outside it.
    OrStopped<FoundClips> search = SearchClips(
        options.source, [](const std::u16string&, std::size_t) {}, stop, SearchLinks::Inside);
    if (WasStopped(search)) return kExitStopped;
    FoundClips& found = std::get<FoundClips>(search);
    for (const UnreadFolder& unread : found.unread)
        PrintLine(u"could not read the folder " + unread.path);
    for (const std::u16string& folder : found.foldersOut)
        PrintLine(LeftOutLine(folder, ClipCondition::LinkOutOfFolder));
    if (found.clips.empty()) {
        PrintLine(u"No clips in \"" + options.source + u"\".");
        return found.unread.empty() ? kExitDone : kExitFailed;
    }
    auto clips = std::make_shared<const std::vector<CollectedClip>>(std::move(found.clips));

    // Which videos are joined now: a video made already is skipped, a
    // camera's last video that may still be recording waits.
    const VideoChooser choose = [&](const MergePlan& plan, std::span<const PlanItem> items,
                                    std::span<const PreparedVideo>) {
        return DecideVideos(
            plan, items, [](const std::u16string& path) { return IsFile(path); },
            [&](std::size_t item) { return FileAge(std::u16string(items[item].path)); }, options.settle);
    };
    RunPreparation prepared = PrepareRun(request, clips, readers, choose, {}, stop);
    if (const RunRefusal* refusal = std::get_if<RunRefusal>(&prepared)) return Refuse(*refusal, machine.ffmpegName);
    if (WasStopped(prepared)) return kExitStopped;
    const PreparedRun& run = *std::get<std::unique_ptr<PreparedRun>>(prepared);
    for (const RebuiltCutClip& clip : run.Decision().rebuilt)
        PrintLine(RebuiltLine(clip));
    for (const CutShortClip& clip : run.Decision().cutShort)
        PrintLine(CutShortLine(clip));

    MergeCounts counts;
    counts.leftOut = run.LeftOut().size();
    JoinLoop loop(options, machine.listPaths, ffmpeg, counts);
    if (moves) loop.UseMoves(&*moves);
    if (WasStopped(CarryOutPreparedRun(run, loop, stop))) return kExitStopped;
    if (options.timelapse != 0 && !MakeOtherTimelapses(options, run, counts, stop)) return kExitStopped;
    for (const LeftOutClip& clip : run.LeftOut())
        PrintLine(LeftOutLine(clip.path, clip.condition));
    if (options.dryRun) {
        PrintLine(u"Dry run: nothing was written.");
        return kExitDone;
    }
    PrintLine(moves ? SummaryText(counts) + MoveSummaryText(moves->Moved(), moves->Kept()) : SummaryText(counts));
    return MergeExitStatus(counts);
}

// The folders and the ffmpeg as typed, which may be relative to the
// working folder: the lists, in the run folder, name the clips for an
// ffmpeg that reads a relative entry from the list's own folder.
MergeOptions WithAbsolutePaths(MergeOptions options) {
    options.source = AbsolutePath(options.source);
    options.target = AbsolutePath(options.target);
    options.ffmpeg = AbsolutePath(options.ffmpeg);
    options.moveMerged = AbsolutePath(options.moveMerged);
    return options;
}

} // namespace

RunReaders MergeReaders(const MergeOptions& options) {
    RunReaders readers;
    if (options.join == JoinWay::Own) {
        readers.ownJoin = [dryRun = options.dryRun](std::span<const OwnJoinClip> clips, const std::u16string& target) {
            return OfferOwnJoin(clips, target, !dryRun);
        };
    }
    return readers;
}

int RunMerge(const MergeOptions& options, const MergeMachine& machine, std::stop_token stop) {
    try {
        return Merge(WithAbsolutePaths(options), machine, stop);
    } catch (...) {
        // A failure of the disk the Run cannot go past, or a fault of the
        // program: said, and the run folder gone with the unwinding.
        PrintLine(CurrentExceptionText());
        return kExitFailed;
    }
}

} // namespace orvalen

/*
 * Decides what happens to each planned video and derives the names of the files beside it. Nothing
 * here reads the disk: DecideVideos asks the functions it is given, and the rest work on text and
 * durations alone. The derived names all replace a final ".mp4", and IsVideoName must keep telling
 * them from the videos' own names.
 */
#include "VideoDecisions.h"

#include "ClipPath.h"

#include <algorithm>

namespace orvalen {
namespace {

constexpr std::chrono::duration<double> kShortBy = std::chrono::seconds(2);

std::u16string WithoutMp4(const std::u16string& path) {
    // The match is exact as to letter case; a path with another ending is kept whole, and the
    // caller's suffix is added after it.
    constexpr std::u16string_view kMp4 = u".mp4";
    return path.ends_with(kMp4) ? path.substr(0, path.size() - kMp4.size()) : path;
}

bool WrittenWithin(const PlannedList& list, const ClipAge& age, std::chrono::seconds settle) {
    for (std::size_t i = list.first; i < list.end; ++i) {
        const std::optional<std::chrono::seconds> written = age(i);
        // A clip whose age cannot be read does not hold the video back, and an age equal to the
        // settle time counts as settled.
        if (written && *written < settle) return true;
    }
    return false;
}

} // namespace

std::vector<VideoUse> DecideVideos(const MergePlan& plan, std::span<const PlanItem> items, const FileExists& exists,
                                   const ClipAge& age, std::chrono::seconds settle) {
    std::vector<VideoUse> uses;
    for (std::size_t l = 0; l < plan.lists.size(); ++l) {
        const PlannedList& list = plan.lists[l];
        // Reads the list's first item, so a list must not be empty.
        const std::u16string_view camera = CameraFolder(items[list.first].path);
        const bool lastOfCamera =
            std::none_of(plan.lists.begin() + static_cast<std::ptrdiff_t>(l) + 1, plan.lists.end(),
                         [&](const PlannedList& later) { return CameraFolder(items[later.first].path) == camera; });
        // Existence is asked first, so a video already there is skipped even while its clips are
        // fresh.
        if (exists(list.video)) {
            uses.push_back(VideoUse::Skip);
        } else if (lastOfCamera && WrittenWithin(list, age, settle)) {
            uses.push_back(VideoUse::Later);
        } else {
            uses.push_back(VideoUse::Write);
        }
    }
    return uses;
}

bool JoinedShort(std::chrono::duration<double> joined, std::chrono::duration<double> expected) {
    // Exactly 2 s is still accepted: of 3600 s expected, 3598 passes and 3597.9 is short.
    return joined + kShortBy < expected;
}

std::u16string JoiningPath(const std::u16string& video) { return WithoutMp4(video) + u".joining.mp4"; }

bool IsVideoName(std::u16string_view name) {
    constexpr std::u16string_view kMp4 = u".mp4";
    if (!name.ends_with(kMp4)) return false;
    name.remove_suffix(kMp4.size());
    const auto digits = [](std::u16string_view text) {
        // all_of is true for an empty text, hence the separate test.
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    };
    // "_YYYY_MM_DD_HHMMSS" after the camera's name.
    const auto stamped = [&digits](std::u16string_view stem) {
        constexpr std::size_t kStamp = 18;
        // The stamp takes 18 characters, 1+4+1+2+1+2+1+6, and at least one must remain for the
        // camera's name.
        if (stem.size() <= kStamp) return false;
        const std::u16string_view stamp = stem.substr(stem.size() - kStamp);
        return stamp[0] == u'_' && digits(stamp.substr(1, 4)) && stamp[5] == u'_' && digits(stamp.substr(6, 2)) &&
               stamp[8] == u'_' && digits(stamp.substr(9, 2)) && stamp[11] == u'_' && digits(stamp.substr(12, 6));
    };
    if (stamped(name)) return true;
    // For "Porch_2019_07_18_173900_2" the digits after the last underscore are cut off and the
    // rest is tested again. "_timelapse" and "173900.joining" fail as digits.
    const std::size_t suffix = name.find_last_of(u'_');
    return suffix != std::u16string_view::npos && digits(name.substr(suffix + 1)) && stamped(name.substr(0, suffix));
}

std::u16string TimelapsePath(const std::u16string& video) { return WithoutMp4(video) + u"_timelapse.mp4"; }

std::u16string FailureLogPath(const std::u16string& video) { return WithoutMp4(video) + u".log"; }

} // namespace orvalen

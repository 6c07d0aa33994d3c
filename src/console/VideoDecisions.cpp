#include "VideoDecisions.h"

#include "ClipPath.h"

#include <algorithm>

namespace orvalen {
namespace {

constexpr std::chrono::duration<double> kShortBy = std::chrono::seconds(2);

std::u16string FileName(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string WithoutMp4(const std::u16string& path) {
    constexpr std::u16string_view kMp4 = u".mp4";
    return path.ends_with(kMp4) ? path.substr(0, path.size() - kMp4.size()) : path;
}

bool WrittenWithin(const PlannedList& list, const ClipAge& age, std::chrono::seconds settle) {
    for (std::size_t i = list.first; i < list.end; ++i) {
        const std::optional<std::chrono::seconds> written = age(i);
        if (written && *written < settle) return true;
    }
    return false;
}

} // namespace

VideoDecisions DecideVideos(const MergePlan& plan, std::span<const PlanItem> items,
                            std::span<const std::chrono::duration<double>> lengths, const FileExists& exists,
                            const ClipAge& age, std::chrono::seconds settle) {
    VideoDecisions decisions;
    std::vector<bool> waits(items.size(), false);
    for (std::size_t l = 0; l < plan.lists.size(); ++l) {
        const PlannedList& list = plan.lists[l];
        VideoJob job{l, FileName(list.video)};
        for (std::size_t i = list.first; i < list.end; ++i)
            job.clips += items[i].leftOut ? 0 : 1;
        job.length = lengths[l];
        const std::u16string_view camera = CameraFolder(items[list.first].path);
        const bool lastOfCamera =
            std::none_of(plan.lists.begin() + static_cast<std::ptrdiff_t>(l) + 1, plan.lists.end(),
                         [&](const PlannedList& later) { return CameraFolder(items[later.first].path) == camera; });
        if (exists(list.video)) {
            job.action = VideoAction::Exists;
        } else if (lastOfCamera && WrittenWithin(list, age, settle)) {
            job.action = VideoAction::Wait;
            std::fill(waits.begin() + static_cast<std::ptrdiff_t>(list.first),
                      waits.begin() + static_cast<std::ptrdiff_t>(list.end), true);
        }
        decisions.videos.push_back(std::move(job));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].leftOut && !waits[i]) decisions.leftOut.push_back(i);
    }
    return decisions;
}

bool JoinedShort(std::chrono::duration<double> joined, std::chrono::duration<double> expected) {
    return joined + kShortBy < expected;
}

std::u16string JoiningPath(const std::u16string& video) { return WithoutMp4(video) + u".joining.mp4"; }

std::u16string FailureLogPath(const std::u16string& video) { return WithoutMp4(video) + u".log"; }

} // namespace orvalen

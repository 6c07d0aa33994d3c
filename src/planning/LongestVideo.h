#pragma once
// How long one merged video may be: a run is cut where the local clock
// (the time that names the videos) crosses a boundary of this length.
namespace orvalen {

enum class LongestVideo {
    NoLimit,     // every run is one video
    QuarterHour, // :00, :15, :30, :45
    Hour,        // every full hour
    Day,         // midnight
};

} // namespace orvalen

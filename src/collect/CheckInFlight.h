#pragma once
// The check of many clips with several of them in flight at once: on a
// memory card in a USB reader or on a network share every open and every
// read waits for the device, and one clip at a time leaves it idle between
// requests. Only the per-clip check differs between hosts; the scheduling
// here is the same everywhere, so the native build measures what Windows
// runs.
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

namespace orvalen {

// As many clips as a device on a slow link keeps busy, and few enough
// threads for a small program.
constexpr std::size_t kChecksInFlight = 16;

// Told the number of items finished so far, counted in list order: item i
// counts only once every item before it has finished too. Called on the
// thread that called RunInFlight, each time the count grows, last with the
// whole count; the caller decides how often to pass it on to a window.
using InFlightProgress = std::function<void(std::size_t done)>;

// Calls work(i) for every i below count, with up to `inFlight` calls running
// at once on threads of its own, and returns when all have returned: true,
// or false once `stop` was requested. After a stop no new call starts; the
// calls already running are waited for, so nothing runs once this returns.
// Items are started in order, and no item starts more than a small window
// ahead of the first unfinished one, so the bookkeeping stays the same size
// however long the list. The first exception that a call raises stops the
// work like a stop and is raised again here, also when a stop came too.
bool RunInFlight(std::size_t count, const std::function<void(std::size_t index)>& work,
                 const InFlightProgress& progress, std::stop_token stop, std::size_t inFlight = kChecksInFlight);

// Checks every item (a path, or a clip that holds one) with `check`
// (item -> result), up to `inFlight` at once, and gives the results in the
// order of the items, or nothing when `stop` was requested. `check` runs on several threads at once and must allow
// that. The result type must be default-constructible: the results are made
// first and each check fills its own.
template <class Item, class Check, class Result = std::invoke_result_t<Check&, const Item&>>
requires std::default_initializable<Result> && std::is_move_assignable_v<Result> std::optional<std::vector<Result>>
CheckInFlight(const std::vector<Item>& items, Check check, const InFlightProgress& progress, std::stop_token stop,
              std::size_t inFlight = kChecksInFlight) {
    // Threads write neighbouring results at once: the packed bits of a
    // std::vector<bool> share their words, so it cannot hold them.
    static_assert(!std::is_same_v<Result, bool>, "a check that gives a bool: wrap it in an enum or struct");
    std::vector<Result> results(items.size());
    const bool finished = RunInFlight(
        items.size(), [&](std::size_t i) { results[i] = check(items[i]); }, progress, std::move(stop), inFlight);
    if (!finished) return std::nullopt;
    return results;
}

} // namespace orvalen

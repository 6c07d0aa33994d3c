/*
 * Holds CheckInFlight to its contract: results in list order, progress counts that rise on the
 * caller's thread, and no result, or the check's own exception, when a run ends early. Each path
 * is just its index as text, so a check can tell which clip it was given and act differently on a
 * chosen one. Where a test depends on an order between threads, it holds checks back with a
 * Counter. Checks run concurrently, so the counts and flags they share are atomic or guarded by a
 * Counter.
 */
#include "CheckInFlight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace orvalen {
namespace {

using Paths = std::vector<std::u16string>;

// Digits are ASCII, so widening them one by one gives the same text in UTF-16, as u"12" for 12; a
// count of 0 gives an empty list.
Paths NumberedPaths(std::size_t count) {
    Paths paths;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        paths.emplace_back(number.begin(), number.end());
    }
    return paths;
}

// Undoes NumberedPaths: narrowing loses nothing because those paths hold digits only. An empty
// path would make std::stoul throw.
std::size_t NumberOf(const std::u16string& path) { return std::stoul(std::string(path.begin(), path.end())); }

// A count that threads raise and others wait for.
class Counter {
public:
    void Raise() {
        std::lock_guard lock(mutex_);
        ++value_;
        changed_.notify_all();
    }
    void WaitFor(std::size_t value) {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a Raise that came earlier is not missed. The
        // value never falls, so a gate once reached stays open to later waiters.
        changed_.wait(lock, [&] { return value_ >= value; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t value_ = 0;
};

// Not a bool: a result of its own type, as a check's condition is.
struct Echo {
    std::u16string path;
};

TEST(CheckInFlight, ResultsAndProgressKeepListOrderWhenChecksFinishOutOfOrder) {
    constexpr std::size_t kCount = 2000;
    constexpr std::size_t kInFlight = 8;
    const Paths paths = NumberedPaths(kCount);
    // The first clip is the slowest: it finishes only after the seven that
    // started with it; the others take random short times.
    Counter othersOfTheFirstRound;
    std::atomic<bool> firstFinished = false;
    const auto check = [&](const std::u16string& path) {
        const std::size_t number = NumberOf(path);
        if (number == 0) {
            // Holds one thread until clips 1 to 7 have each raised the count, so another thread
            // must be checking meanwhile or the test would hang.
            othersOfTheFirstRound.WaitFor(kInFlight - 1);
            firstFinished = true;
        } else {
            // One generator per thread, seeded by the first clip that reaches this line there, so
            // drawing needs no lock; the pauses are 0 to 199 microseconds.
            thread_local std::minstd_rand random(static_cast<unsigned>(number));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            if (number < kInFlight) othersOfTheFirstRound.Raise();
        }
        return Echo{path};
    };
    std::vector<std::size_t> reported;
    const std::thread::id caller = std::this_thread::get_id();
    bool reportedOnTheCaller = true;
    bool countedPastTheFirst = false;
    const auto progress = [&](std::size_t done) {
        reported.push_back(done);
        // Latches: one report while clip 0 is still held marks the run for good, whatever the
        // later reports say.
        countedPastTheFirst = countedPastTheFirst || !firstFinished;
        reportedOnTheCaller = reportedOnTheCaller && std::this_thread::get_id() == caller;
    };

    const std::optional<std::vector<Echo>> results = CheckInFlight(paths, check, progress, {}, kInFlight);

    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ((*results)[i].path, paths[i]) << "result " << i;
    ASSERT_FALSE(reported.empty());
    EXPECT_FALSE(countedPastTheFirst) << "counted clips before the first had finished";
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // Sorted alone would let 3, 5, 5 pass; with this the counts must rise strictly. Gaps are
    // allowed, as in 3, 8, 2000.
    EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end()), reported.end()) << "a count told twice";
    EXPECT_EQ(reported.back(), kCount);
    EXPECT_TRUE(reportedOnTheCaller);
}

TEST(CheckInFlight, FewerClipsThanThreadsAndNoClips) {
    for (const std::size_t count : {0, 1, 3}) {
        std::vector<std::size_t> reported;
        const auto results = CheckInFlight(
            NumberedPaths(count), [](const std::u16string& path) { return NumberOf(path); },
            [&](std::size_t done) { reported.push_back(done); }, {});
        // An empty list still gives a result, an empty one, unlike a stopped run, which gives
        // none.
        ASSERT_TRUE(results) << count << " clips";
        std::vector<std::size_t> expected(count);
        for (std::size_t i = 0; i < count; ++i)
            expected[i] = i;
        EXPECT_EQ(*results, expected);
        if (count > 0) {
            ASSERT_FALSE(reported.empty());
            EXPECT_EQ(reported.back(), count);
        }
    }
}

TEST(CheckInFlight, StopStartsNoFurtherCheckAndGivesNothing) {
    constexpr std::size_t kInFlight = 2;
    std::stop_source stop;
    std::atomic<std::size_t> started = 0;
    Counter entered;
    Counter released;
    // Both threads hold a check when the stop comes; only then do their
    // checks return, and with a thousand clips left none of them starts.
    std::jthread canceller([&] {
        entered.WaitFor(kInFlight);
        // Before the release, not after: a thread freed first could take a third clip while no
        // stop was set, and started would pass 2.
        stop.request_stop();
        released.Raise();
    });
    const auto check = [&](const std::u16string&) {
        ++started;
        entered.Raise();
        released.WaitFor(1);
        return 0;
    };
    const auto results = CheckInFlight(NumberedPaths(1000), check, nullptr, stop.get_token(), kInFlight);
    EXPECT_FALSE(results);
    EXPECT_EQ(started, kInFlight);
}

TEST(CheckInFlight, StopRequestedBeforeChecksNothing) {
    std::stop_source stop;
    stop.request_stop();
    std::atomic<std::size_t> started = 0;
    const auto results = CheckInFlight(
        NumberedPaths(100), [&](const std::u16string&) { return ++started; }, nullptr, stop.get_token());
    EXPECT_FALSE(results);
    EXPECT_EQ(started, 0u);
}

TEST(CheckInFlight, StopFromTheProgressEndsTheWork) {
    // A window's Cancel reaches the check between two reports.
    std::stop_source stop;
    std::atomic<std::size_t> started = 0;
    std::size_t lastReported = 0;
    // The checks past the first hundred wait for the stop: otherwise, with a
    // caller's thread that the system runs late, the pool could finish every
    // check before the report of 50 comes.
    Counter stopped;
    const auto check = [&](const std::u16string& path) {
        ++started;
        if (NumberOf(path) >= 100) stopped.WaitFor(1);
        return 0;
    };
    const auto results = CheckInFlight(
        NumberedPaths(100000), check,
        [&](std::size_t done) {
            lastReported = done;
            // Not == 50, so that a report skipping that count still stops the work. Clips 0 to 99
            // never wait, so the count can get here while later ones are held.
            if (done >= 50 && !stop.stop_requested()) {
                stop.request_stop();
                stopped.Raise();
            }
        },
        stop.get_token());
    EXPECT_FALSE(results);
    EXPECT_LT(started, 100000u);
    EXPECT_LT(lastReported, 100000u);
}

TEST(CheckInFlight, ErrorOfACheckReachesTheCallerAndEndsTheWork) {
    constexpr std::size_t kCount = 100000;
    std::atomic<std::size_t> started = 0;
    const auto check = [&](const std::u16string& path) {
        ++started;
        if (NumberOf(path) == 37) throw std::runtime_error("clip 37 failed");
        return 0;
    };
    try {
        // Only the exception matters, so the result is dropped; returning normally runs into FAIL.
        CheckInFlight(NumberedPaths(kCount), check, nullptr, {});
        FAIL() << "no error reached the caller";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "clip 37 failed");
    }
    EXPECT_LT(started, kCount) << "the other clips went on being checked";
}

} // namespace
} // namespace orvalen

#include "CheckInFlight.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace orvalen {
namespace {

// How far, in items per thread, the checks may run ahead of the first
// unfinished one. One slow clip then holds the others back only after they
// have got this far past it, and the bookkeeping is a ring of this size.
constexpr std::size_t kAheadPerThread = 4;

// What the threads share, all of it under one lock: which item starts next,
// how many have finished in list order, and which of those after them have
// finished out of order.
class Schedule {
public:
    Schedule(std::size_t count, std::size_t window) : count_(count), window_(window), finished_(window, false) {}

    // The next item for a thread, or nothing once all have started or the
    // work stops. Waits while the next item lies past the window.
    std::optional<std::size_t> Take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || next_ == count_ || next_ < done_ + window_; });
        if (stopping_ || next_ == count_) return std::nullopt;
        return next_++;
    }

    void Finish(std::size_t index) {
        std::lock_guard lock(mutex_);
        finished_[index % window_] = true;
        const std::size_t before = done_;
        while (done_ < next_ && finished_[done_ % window_]) {
            finished_[done_ % window_] = false;
            ++done_;
        }
        if (done_ != before) changed_.notify_all();
    }

    void Fail(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (!error_) error_ = std::move(error);
        stopping_ = true;
        changed_.notify_all();
    }

    void Stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }

    // Waits until more items have finished than `reported`, or the work
    // stops; gives the count finished and whether the work is stopping.
    std::pair<std::size_t, bool> WaitPast(std::size_t reported) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || done_ != reported; });
        return {done_, stopping_};
    }

    // Only once every thread has ended.
    std::size_t Done() const { return done_; }
    std::exception_ptr Error() const { return error_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::size_t count_;
    const std::size_t window_;
    std::size_t next_ = 0;
    std::size_t done_ = 0;
    std::vector<bool> finished_; // item i at i % window_, for done_ <= i < next_
    bool stopping_ = false;
    std::exception_ptr error_;
};

// The threads, stopped and joined on every way out, also when starting one
// of them or the caller's progress fails.
class Pool {
public:
    explicit Pool(Schedule& schedule) : schedule_(schedule) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        schedule_.Stop();
        for (std::thread& thread : threads_)
            thread.join();
    }

    void Start(std::size_t threads, const std::function<void(std::size_t)>& work) {
        threads_.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t)
            threads_.emplace_back([this, &work] { Serve(work); });
    }

private:
    void Serve(const std::function<void(std::size_t)>& work) {
        while (const std::optional<std::size_t> index = schedule_.Take()) {
            try {
                work(*index);
            } catch (...) {
                schedule_.Fail(std::current_exception());
                return;
            }
            schedule_.Finish(*index);
        }
    }

    Schedule& schedule_;
    std::vector<std::thread> threads_;
};

} // namespace

bool RunInFlight(std::size_t count, const std::function<void(std::size_t index)>& work,
                 const InFlightProgress& progress, std::stop_token stop, std::size_t inFlight) {
    if (stop.stop_requested()) return false;
    if (count == 0) return true;
    const std::size_t threads = std::min(std::max<std::size_t>(inFlight, 1), count);
    Schedule schedule(count, threads * kAheadPerThread);
    {
        // Runs at once on the thread that asks for the stop: from then on
        // no thread takes another item.
        const std::stop_callback onStop(stop, [&schedule] { schedule.Stop(); });
        Pool pool(schedule);
        pool.Start(threads, work);
        for (std::size_t reported = 0;;) {
            const auto [done, stopping] = schedule.WaitPast(reported);
            if (done != reported) {
                reported = done;
                if (progress) progress(done);
            }
            if (stopping || done == count) break;
        }
    } // every thread has ended here
    if (const std::exception_ptr error = schedule.Error()) std::rethrow_exception(error);
    return schedule.Done() == count;
}

} // namespace orvalen

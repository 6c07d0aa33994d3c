#include "BackgroundWork_win.h"

#include <utility>

namespace orvalen {

void WorkReporter::Report(WorkProgress progress) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    latest_ = std::move(progress);
    if (posted_ && now - lastPost_ < kProgressInterval) return;
    posted_ = true;
    lastPost_ = now;
    ::PostMessageW(window_, kWorkProgressMessage, 0, 0);
}

WorkProgress WorkReporter::Latest() {
    std::lock_guard lock(mutex_);
    return latest_;
}

void BackgroundWork::Start(HWND window, WorkLeaving leaving, Work work) {
    Abandon();
    leaving_ = leaving;
    stop_ = std::stop_source();
    reporter_ = std::make_shared<WorkReporter>(window);
    std::promise<void> returned;
    returned_ = returned.get_future();
    // The thread owns everything it touches (its work, the reporter, the
    // stop state), so that it can be let go while the window ends.
    thread_ = std::thread([window, serial = ++serial_, stop = stop_.get_token(), reporter = reporter_,
                           work = std::move(work), returned = std::move(returned)]() mutable {
        auto end = std::make_unique<WorkEnd>();
        end->serial = serial;
        try {
            end->value = work(stop, *reporter);
        } catch (...) {
            end->error = std::current_exception();
        }
        end->stopped = stop.stop_requested();
        // What the work holds goes here, before the end is posted: the
        // window joins this thread on the end, and must not wait while a
        // Run of a hundred thousand clips is freed.
        work = nullptr;
        returned.set_value();
        // Posted, never sent: the window may itself be waiting for this
        // thread. A window that has gone takes nothing, and the end goes
        // with this thread.
        if (::PostMessageW(window, kWorkDoneMessage, static_cast<WPARAM>(serial), reinterpret_cast<LPARAM>(end.get())))
            end.release();
    });
}

void BackgroundWork::Finish() {
    if (thread_.joinable()) thread_.join();
}

void BackgroundWork::Abandon() {
    if (!thread_.joinable()) return;
    stop_.request_stop();
    if (leaving_ == WorkLeaving::MayBeLeft && returned_.wait_for(kLeaveAfter) != std::future_status::ready) {
        // It hangs in a read that never returns; it writes nothing, and the
        // process ending takes it away.
        thread_.detach();
        return;
    }
    thread_.join();
}

WorkProgress BackgroundWork::LatestProgress() { return reporter_ ? reporter_->Latest() : WorkProgress{}; }

} // namespace orvalen

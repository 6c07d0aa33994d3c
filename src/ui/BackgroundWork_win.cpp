#include "BackgroundWork_win.h"

#include <utility>

namespace orvalen {

void BackgroundWork::Start(HWND window, std::function<void(std::stop_token stop)> work) {
    Abandon();
    window_ = window;
    error_ = nullptr;
    {
        std::lock_guard lock(mutex_);
        latest_ = {};
        posted_ = false;
    }
    thread_ = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        try {
            work(stop);
        } catch (...) {
            error_ = std::current_exception();
        }
        // Posted, never sent: the window may itself be waiting for this
        // thread, and a posted message to a window that has gone is dropped.
        ::PostMessageW(window_, kWorkDoneMessage, 0, 0);
    });
}

void BackgroundWork::Finish() {
    if (thread_.joinable()) thread_.join();
    if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
}

void BackgroundWork::Abandon() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
    error_ = nullptr;
}

void BackgroundWork::Report(WorkProgress progress) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    latest_ = std::move(progress);
    if (posted_ && now - lastPost_ < kProgressInterval) return;
    posted_ = true;
    lastPost_ = now;
    ::PostMessageW(window_, kWorkProgressMessage, 0, 0);
}

WorkProgress BackgroundWork::LatestProgress() {
    std::lock_guard lock(mutex_);
    return latest_;
}

} // namespace orvalen

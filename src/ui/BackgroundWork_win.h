#pragma once
// Long work off the window's thread: the search of Browse and the check of
// Run. The window keeps painting and answering while it runs; the work
// hands progress and its end back by posting messages to the window, which
// alone touches its controls and its data.
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace orvalen {

// Posted to the window when newer progress waits in LatestProgress().
inline constexpr UINT kWorkProgressMessage = WM_APP + 1;
// Posted to the window once the work has returned; the window then calls
// Finish.
inline constexpr UINT kWorkDoneMessage = WM_APP + 2;

struct WorkProgress {
    std::u16string text;
    std::size_t done = 0;
    std::size_t total = 0; // 0: no count to show on a bar
};

class BackgroundWork {
public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    // Stops and waits for the work, so that nothing of it outlives its owner.
    ~BackgroundWork() { Abandon(); }

    // Runs `work` on a thread of its own, which posts its messages to
    // `window`; one work at a time.
    void Start(HWND window, std::function<void(std::stop_token stop)> work);
    bool Running() const { return thread_.joinable(); }

    // Asks the work to stop; it ends before its next step.
    void Cancel() { thread_.request_stop(); }
    bool Cancelled() const { return thread_.get_stop_token().stop_requested(); }

    // After kWorkDoneMessage: waits for the thread, which has returned or is
    // about to, and raises again what the work raised.
    void Finish();
    // Stops the work and waits for it, without raising: the window is going.
    void Abandon();

    // From the work: keeps `progress` as the latest and tells the window, at
    // most every kProgressInterval, so that the window is not flooded with
    // repaints; the first report goes at once.
    void Report(WorkProgress progress);
    // On kWorkProgressMessage, on the window's thread.
    WorkProgress LatestProgress();

    // About seven updates a second: more than the eye follows are no help,
    // and every one costs the window a repaint.
    static constexpr std::chrono::milliseconds kProgressInterval{150};

private:
    HWND window_ = nullptr;
    std::jthread thread_;
    std::exception_ptr error_; // written by the work, read after the join

    std::mutex mutex_; // guards what follows
    WorkProgress latest_;
    std::chrono::steady_clock::time_point lastPost_;
    bool posted_ = false; // a report was posted in this work already
};

} // namespace orvalen

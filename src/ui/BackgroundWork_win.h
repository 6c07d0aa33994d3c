#pragma once
// Long work off the window's thread: the search of Browse, the check of Run
// and carrying a Run out. The window keeps painting and answering while it
// runs; the work hands progress and its end back by posting messages to the
// window, which alone touches its controls and its data. The work's result
// travels in the message that ends it, tagged with the work it answers, so
// that nothing of the window's is ever written from the worker.
#include "RunWork.h"

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace orvalen {

// Posted to the window when newer progress waits in LatestProgress().
inline constexpr UINT kWorkProgressMessage = WM_APP + 1;
// Posted to the window once the work has returned: WPARAM is the work's
// serial number, LPARAM a WorkEnd that the window takes over with
// TakeWorkEnd.
inline constexpr UINT kWorkDoneMessage = WM_APP + 2;

struct WorkProgress {
    std::u16string text;
    std::size_t done = 0;
    std::size_t total = 0; // 0: no count to show on a bar
};

// What a work gives back when it has returned.
struct WorkEnd {
    std::uint64_t serial = 0; // the work it answers
    bool stopped = false;     // a stop was asked before it returned
    std::exception_ptr error; // what it raised
    WorkValue value;          // what it made, when it neither stopped nor raised
};

// Takes over the WorkEnd of a kWorkDoneMessage.
inline std::unique_ptr<WorkEnd> TakeWorkEnd(LPARAM lparam) {
    return std::unique_ptr<WorkEnd>(reinterpret_cast<WorkEnd*>(lparam));
}

// Given to the work: passes its progress on to the window, at most every
// kProgressInterval, so that the window is not flooded with repaints; the
// first report goes at once.
class WorkReporter {
public:
    explicit WorkReporter(HWND window) : window_(window) {}
    void Report(WorkProgress progress);
    WorkProgress Latest();

    // About seven updates a second: more than the eye follows are no help,
    // and every one costs the window a repaint.
    static constexpr std::chrono::milliseconds kProgressInterval{150};

private:
    HWND window_;
    std::mutex mutex_; // guards what follows
    WorkProgress latest_;
    std::chrono::steady_clock::time_point lastPost_;
    bool posted_ = false;
};

// Whether the window may go without waiting for a work to its end.
enum class WorkLeaving {
    // The work writes nothing (a search, a check): a window that closes
    // waits for it at most kLeaveAfter. A read that hangs on a card reader
    // or a share that stopped answering must not keep the program alive.
    MayBeLeft,
    // The work writes: the program waits for it to end.
    AwaitEnd,
};

using Work = std::function<WorkValue(std::stop_token stop, WorkReporter& reporter)>;

class BackgroundWork {
public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    // Stops the work and waits for it as its WorkLeaving says.
    ~BackgroundWork() { Abandon(); }

    // Runs `work` on a thread of its own, which posts its messages to
    // `window`; one work at a time. The work must own what it reads (it
    // may outlive the window): it gets its values by copy or shared owner.
    void Start(HWND window, WorkLeaving leaving, Work work);
    std::uint64_t Serial() const { return serial_; }

    // Asks the work to stop; it ends before its next step.
    void Cancel() { stop_.request_stop(); }

    // On kWorkDoneMessage: waits for the thread, which has returned or is
    // about to.
    void Finish();
    // Stops the work and waits for it, as its WorkLeaving says: a work that
    // may be left is waited for at most kLeaveAfter, then let go.
    void Abandon();

    // On kWorkProgressMessage, on the window's thread.
    WorkProgress LatestProgress();

    static constexpr std::chrono::seconds kLeaveAfter{2};

private:
    std::thread thread_;
    std::stop_source stop_;
    std::future<void> returned_; // ready once the work has returned
    std::shared_ptr<WorkReporter> reporter_;
    WorkLeaving leaving_ = WorkLeaving::AwaitEnd;
    std::uint64_t serial_ = 0;
};

} // namespace orvalen

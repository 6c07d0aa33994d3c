#include "MainRtn.h"

#include "AppError.h"
#include "AppInfo.h"
#include "AppResources.h"
#include "CheckInFlight.h"
#include "ClipCheck.h"
#include "ClipFilter.h"
#include "ClipPath.h"
#include "ConsoleCodePage.h"
#include "Dpi_win.h"
#include "ErrorDisplay_win.h"
#include "ExecutablePath.h"
#include "FindFiles.h"
#include "FolderPicker_win.h"
#include "ListBoxItems_win.h"
#include "MainControlIds.h"
#include "MainLayout_win.h"
#include "MergePlan.h"
#include "PreparedRun.h"
#include "ProcessFolders_win.h"
#include "RefusalTexts.h"
#include "RegionalSettings.h"
#include "RunExecutor.h"
#include "RunFolder.h"
#include "RunTexts.h"
#include "ScriptExecution.h"
#include "ShellOpen_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"
#include "WindowText_win.h"
#include "WorkTexts.h"
#include "rsFileVersion.h"

#include <commctrl.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace orvalen {

TMainFrm* MainFrm = nullptr;

namespace {

// A fixed dialog frame with the system menu and the close box only. The
// pop-up style makes CW_USEDEFAULT place the window at 0, 0.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// WS_EX_DLGMODALFRAME leaves the icon out of the title bar; WS_EX_APPWINDOW
// gives the pop-up window its own taskbar button.
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

constexpr wchar_t kLayoutCaption[] = L"Orvalen";

// Posted to itself while the window lists found clips in slices.
constexpr UINT kListMoreMessage = WM_APP + 3;
// Posted to itself while the window, taken off the screen after a Run,
// empties its list in slices before it closes.
constexpr UINT kUnlistMoreMessage = WM_APP + 4;
// How long one slice of the list may keep the window from answering.
constexpr std::chrono::milliseconds kListSlice{50};

// The works of the window, each on the worker with only what it was given.

// Browse: the clips below `StartDir`.
WorkValue SearchWork(const std::u16string& StartDir, std::stop_token stop, WorkReporter& reporter) {
    const auto progress = [&reporter](const std::u16string& searched, std::size_t found) {
        reporter.Report({SearchProgressText(searched, found)});
    };
    OrStopped<FoundClips> found = SearchClips(StartDir, progress, std::move(stop));
    if (WasStopped(found)) return Stopped{};
    return std::move(std::get<FoundClips>(found));
}

// Run up to its question: the prepared Run, or why it is refused.
WorkValue PrepareWork(const RunRequest& request, const std::shared_ptr<const std::vector<CollectedClip>>& clips,
                      const RunReaders& readers, std::stop_token stop, WorkReporter& reporter) {
    const std::size_t total = clips->size();
    reporter.Report({CheckProgressText(0, total), 0, total});
    const PrepareProgress progress{[&reporter, total](std::size_t done) {
                                       reporter.Report({CheckProgressText(done, total), done, total});
                                   },
                                   [&reporter](std::size_t done, std::size_t damaged) {
                                       reporter.Report({RebuildProgressText(done, damaged), done, damaged});
                                   }};
    RunPreparation prepared = PrepareRun(request, clips, readers, nullptr, progress, std::move(stop));
    if (WasStopped(prepared)) return Stopped{};
    if (auto* refusal = std::get_if<RunRefusal>(&prepared)) return std::move(*refusal);
    return std::move(std::get<std::unique_ptr<PreparedRun>>(prepared));
}

// Run after its question: the run folder, the lists, the script and its
// start.
WorkValue CarryOutWork(const PreparedRun& run, HWND window,
                       const std::function<void(HWND owner, const std::u16string& script)>& startScript,
                       std::stop_token stop, WorkReporter& reporter) {
    reporter.Report({WritingRunText()});
    // The shell may hand the script to an extension that uses COM.
    ComApartment com;
    ScriptExecution execution(
        [window, &startScript](const std::u16string& scriptPath) { startScript(window, scriptPath); });
    if (WasStopped(CarryOutPreparedRun(run, execution, std::move(stop)))) return Stopped{};
    return RunCarriedOut{};
}

} // namespace

std::u16string GetAppVersionStr() {
    TrsFileVersion m_version;
    m_version.GetFileVersion(ExecutablePath());
    return m_version.Version();
}

void TMainFrm::Create() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    if (!::GetClassInfoExW(instance, kMainWindowClass, &windowClass)) {
        windowClass.lpfnWndProc = &TMainFrm::WindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kMainWindowClass;
        if (!::RegisterClassExW(&windowClass))
            throw AppError(ErrorKind::CallFailed, {}, u"RegisterClassExW", ::GetLastError());
    }
    hwnd_ = ::CreateWindowExW(kExStyle, kMainWindowClass, kLayoutCaption, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                              nullptr, nullptr, instance, this);
    if (!hwnd_) throw AppError(ErrorKind::CallFailed, {}, u"CreateWindowExW", ::GetLastError());
    CreateControls(*this, hwnd_);
    // Shown first on the monitor that holds 0, 0: scaled to its DPI.
    UINT dpi = DpiForWindow(hwnd_);
    SizeWindowToLayout(hwnd_, dpi);
    ApplyDpi(dpi);
    focus_ = eSourceDirectory;
    try {
        FormCreate(hwnd_);
    } catch (...) {
        ShowCurrentException(hwnd_);
    }
}

void TMainFrm::Show() {
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd_);
}

void TMainFrm::ApplyDpi(UINT dpi) {
    LayoutFonts fonts = ApplyLayout(*this, dpi);
    // The controls use the new fonts now; the old ones can go.
    font_ = std::move(fonts.text);
    linkFont_ = std::move(fonts.link);
}

LRESULT CALLBACK TMainFrm::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TMainFrm*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        form->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TMainFrm*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The window's last message: the object outlives it and must not
        // keep a handle that the system may give to another window.
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->hwnd_ = nullptr;
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
    // The guard of the message loop sits here: a C++ exception must not
    // unwind through the system's dispatch code, so every error that leaves
    // a handler is shown here, and the loop goes on with the next message.
    try {
        return form->HandleMessage(message, wparam, lparam);
    } catch (...) {
        ShowCurrentException(hwnd);
        return 0;
    }
}

LRESULT TMainFrm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lparam) == Label5) {
            HDC dc = reinterpret_cast<HDC>(wparam);
            ::SetTextColor(dc, RGB(0, 0, 255));
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(hwnd_, focus)) focus_ = focus;
        } else if (focus_ && ::IsWindow(focus_)) {
            ::SetFocus(focus_);
        }
        return 0;
    case WM_SETFOCUS:
        if (focus_ && ::IsWindow(focus_)) ::SetFocus(focus_);
        return 0;
    case 0x02E0: { // WM_DPICHANGED, Windows 8.1 and later
        const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                       suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        ApplyDpi(HIWORD(wparam));
        return 0;
    }
    case kWorkProgressMessage:
        ShowProgress();
        return 0;
    case kWorkDoneMessage:
        WorkDone(TakeWorkEnd(lparam));
        return 0;
    case kListMoreMessage:
        ListMoreClips();
        return 0;
    case kUnlistMoreMessage:
        UnlistAndClose();
        return 0;
    case WM_CLOSE:
        // Closing during work asks it to stop and takes the window away at
        // once: what it found or checked goes unused and nothing is written.
        // The program ends when the work has returned; a search or a check
        // that hangs in a read is waited for only briefly (BackgroundWork).
        if (work_ != Work::None) {
            worker_.Cancel();
            work_ = Work::None;
        }
        break;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wparam, lparam);
}

void TMainFrm::Command(int id, int code, HWND control) {
    switch (id) {
    case kIdButton1:
        if (code == BN_CLICKED) Button1Click(control);
        break;
    case kIdButton2:
        if (code == BN_CLICKED) Button2Click(control);
        break;
    case kIdButton3:
        if (code == BN_CLICKED) Button3Click(control);
        break;
    case kIdLabel5:
        if (code == STN_CLICKED) Label5Click(control);
        break;
    case kIdCancelButton:
        if (code == BN_CLICKED) CancelWork();
        break;
    default:
        break;
    }
}

void TMainFrm::FormCreate(HWND /*Sender*/) {
    m_CurDir = CurrentDirectory();
    if (auto videos = VideosFolder()) SetText(eTargetDirectory, *videos);
    SetText(MainFrm->hwnd_, WindowText(MainFrm->hwnd_) + u" v" + GetAppVersionStr());
}

void TMainFrm::Button1Click(HWND /*Sender*/) {
    std::optional<PickedFolder> folder;
    {
        FolderPicker picker;
        folder = picker.Show(hwnd_);
    } // the picker is freed here, before the search starts
    if (!folder) {
        // Cancelled: the filter still runs over the list as it stands, which
        // holds only clips already, and removes nothing.
        ValidateFileStructures();
        return;
    }
    CollectClips(*folder);
}

void TMainFrm::CollectClips(const PickedFolder& folder) {
    if (!folder.isFileSystemPath) {
        // The search would find nothing there: the name shows in the field,
        // the list empties as after a search, and the user learns why.
        SetText(eSourceDirectory, folder.text);
        ReplaceClips({});
        SetStatus(NotAFolderText(folder.text));
        return;
    }
    // The field and the list change only once the search has ended: a
    // cancelled search leaves both as they were, as a cancelled dialog does.
    searchFolder_ = folder.text;
    StartWork(Work::Search, [StartDir = folder.text](std::stop_token stop, WorkReporter& reporter) {
        return SearchWork(StartDir, stop, reporter);
    });
}

void TMainFrm::Button2Click(HWND /*Sender*/) {
    FolderPicker picker;
    if (auto folder = picker.Show(hwnd_)) SetText(eTargetDirectory, folder->text);
}

void TMainFrm::Button3Click(HWND /*Sender*/) { DoConvert(); }

// A home page that cannot be opened shows nothing of the program's own.
void TMainFrm::Label5Click(HWND /*Sender*/) { ShellOpen(hwnd_, FromWide(kHomePageAddress)); }

std::function<const std::u16string&(std::size_t index)> TMainFrm::ClipPaths() const {
    return [clips = clips_.get()](std::size_t i) -> const std::u16string& { return (*clips)[i].path; };
}

void TMainFrm::ReplaceClips(std::vector<CollectedClip> clips) {
    clips_ = std::make_shared<const std::vector<CollectedClip>>(std::move(clips));
    ListBoxItems(listSourceFiles).Replace(clips_->size(), ClipPaths());
}

// The clips are filtered as one list and shown again only when the filter
// took some away. Deleting items from the list box one by one would move
// every later item each time: 10,000 non-clips in front of 90,000 clips took
// 0.4 s that way, and the time grows with the square of the count.
void TMainFrm::ValidateFileStructures() {
    std::vector<CollectedClip> clips = *clips_;
    const std::size_t before = clips.size();
    std::erase_if(clips, [](const CollectedClip& clip) { return !IsClipPath(clip.path); });
    if (clips.size() != before) ReplaceClips(std::move(clips));
}

void TMainFrm::DoConvert() {
    if (clips_->empty()) {
        ShowErrorMessage(hwnd_, u"There are no clips to merge. Choose the folder that holds the camera's recordings "
                                u"with Browse.");
        return;
    }
    // Read here, while the inputs can still change: the work gets them as
    // values, and asks the disk (ffmpeg, the target) on the worker.
    RunRequest request{SelectedGmtOffset(cbTimezone),
                       SelectedLongestVideo(longestVideo),
                       m_CurDir + u"\\ffmpeg.exe",
                       LeftOutChoice::Ask,
                       WindowText(eTargetDirectory),
                       RunTempFolder(),
                       LocalTimeNow(),
                       ConsoleCodePage(),
                       UserDateTimeSeparators()};
    StartWork(Work::Check, [clips = clips_, readers = readers_, request = std::move(request)](std::stop_token stop,
                                                                                              WorkReporter& reporter) {
        return PrepareWork(request, clips, readers, stop, reporter);
    });
}

void TMainFrm::MergeCheckedClips(std::unique_ptr<PreparedRun> run) {
    // Asked before anything is written: Cancel leaves everything as it was.
    const RunDecision& decision = run->Decision();
    if (run->NeedsQuestion() &&
        ::MessageBoxW(hwnd_,
                      AsWide(RunQuestion(decision.leftOut, decision.cutShort, decision.rebuilt, run->Clips().size())),
                      AsWide(ProgramTitle()), MB_ICONWARNING | MB_OKCANCEL) != IDOK) {
        return;
    }
    StartWork(Work::CarryOut, [run = std::shared_ptr<const PreparedRun>(std::move(run)), window = hwnd_,
                               start = startScript_](std::stop_token stop, WorkReporter& reporter) {
        return CarryOutWork(*run, window, start, stop, reporter);
    });
}

void TMainFrm::StartWork(Work kind, ::orvalen::Work work) {
    work_ = kind;
    SetBusy(true);
    worker_.Start(hwnd_, kind == Work::CarryOut ? WorkLeaving::AwaitEnd : WorkLeaving::MayBeLeft, std::move(work));
}

void TMainFrm::ShowProgress() {
    if (work_ == Work::None) return; // came after the work had ended
    const WorkProgress progress = worker_.LatestProgress();
    SetStatus(progress.text);
    if (progress.total != 0) {
        ::SendMessageW(progressBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(progress.total));
        ::SendMessageW(progressBar, PBM_SETPOS, static_cast<WPARAM>(progress.done), 0);
        ::ShowWindow(progressBar, SW_SHOWNA);
    }
}

void TMainFrm::CancelWork() {
    // Listing ends in a moment: it has no stop.
    if (work_ == Work::None || work_ == Work::Listing) return;
    // The work ends before its next step and posts its end; Cancel stays
    // enabled until then, and a second press changes nothing.
    worker_.Cancel();
}

void TMainFrm::WorkDone(std::unique_ptr<WorkEnd> end) {
    // The end of a work that was left when the window closed, or of one
    // before the present: not this work's.
    if (!end || end->serial != worker_.Serial() || work_ == Work::None) return;
    const Work kind = std::exchange(work_, Work::None);
    worker_.Finish();
    // A Cancel that came after the last step still counts: the user saw the
    // work running when pressing it.
    if (end->error || end->stopped || WasStopped(end->value)) {
        SetBusy(false);
        if (end->error) std::rethrow_exception(end->error);
        return;
    }
    if (kind == Work::Search) {
        if (auto* found = std::get_if<FoundClips>(&end->value)) {
            unread_ = std::move(found->unread);
            ListFoundClips(std::move(found->clips));
            return;
        }
    }
    SetBusy(false);
    if (kind == Work::Check) {
        // A refusal is shown as an error: the same box, before the question.
        if (auto* refusal = std::get_if<RunRefusal>(&end->value)) {
            ShowErrorMessage(hwnd_, RefusalMessage(*refusal));
            return;
        }
        if (auto* run = std::get_if<std::unique_ptr<PreparedRun>>(&end->value)) MergeCheckedClips(std::move(*run));
    } else if (kind == Work::CarryOut) {
        // The main window closing ends the program. It leaves the screen at
        // once; the list box then gives up its items in slices, one per
        // message, and the window closes after the last: destroyed full, a
        // list box frees a hundred thousand items in one message, and the
        // window would not answer meanwhile.
        ::ShowWindow(hwnd_, SW_HIDE);
        ::SendMessageW(listSourceFiles, WM_SETREDRAW, FALSE, 0);
        ::PostMessageW(hwnd_, kUnlistMoreMessage, 0, 0);
    }
}

void TMainFrm::UnlistAndClose() {
    if (ListBoxItems(listSourceFiles).RemoveFromEnd(std::chrono::steady_clock::now() + kListSlice) > 0) {
        ::PostMessageW(hwnd_, kUnlistMoreMessage, 0, 0);
        return;
    }
    ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void TMainFrm::ListFoundClips(std::vector<CollectedClip> clips) {
    work_ = Work::Listing;
    SetText(eSourceDirectory, searchFolder_);
    clips_ = std::make_shared<const std::vector<CollectedClip>>(std::move(clips));
    ::SendMessageW(listSourceFiles, WM_SETREDRAW, FALSE, 0);
    ListBoxItems(listSourceFiles).Clear(clips_->size(), ClipPaths());
    listed_ = 0;
    ListMoreClips();
}

void TMainFrm::ListMoreClips() {
    if (work_ != Work::Listing) return; // the window closed meanwhile
    const auto until = std::chrono::steady_clock::now() + kListSlice;
    listed_ = ListBoxItems(listSourceFiles).Append(listed_, clips_->size(), ClipPaths(), until);
    if (listed_ < clips_->size()) {
        ::PostMessageW(hwnd_, kListMoreMessage, 0, 0);
        return;
    }
    ::SendMessageW(listSourceFiles, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(listSourceFiles, nullptr, TRUE);
    work_ = Work::None;
    SetBusy(false);
    if (!unread_.empty()) {
        // Never an unread folder taken for an empty one without a word: the
        // row keeps saying it after the message has gone.
        const std::u16string text = UnreadFoldersText(std::exchange(unread_, {}));
        SetStatus(text);
        ::MessageBoxW(hwnd_, AsWide(text), AsWide(ProgramTitle()), MB_ICONWARNING | MB_OK);
        return;
    }
    if (clips_->empty()) SetStatus(NoClipsFoundText(searchFolder_));
}

// While work runs, only Cancel takes input: the Browse buttons, Run, the
// offset, the longest video and the link are disabled, and the focus waits
// on Cancel.
void TMainFrm::SetBusy(bool busy) {
    if (busy) {
        HWND focus = ::GetFocus();
        focusBeforeWork_ = focus && ::IsChild(hwnd_, focus) ? focus : focus_;
    }
    for (HWND input : {Button1, Button2, Button3, cbTimezone, longestVideo, Label5})
        ::EnableWindow(input, !busy);
    ::EnableWindow(cancelButton, busy);
    ::ShowWindow(progressBar, SW_HIDE);
    ::SendMessageW(progressBar, PBM_SETPOS, 0, 0);
    SetStatus({});
    focus_ = busy ? cancelButton : focusBeforeWork_;
    if (focus_ && ::GetActiveWindow() == hwnd_) ::SetFocus(focus_);
}

void TMainFrm::SetStatus(const std::u16string& text) { SetText(statusText, text); }

} // namespace orvalen

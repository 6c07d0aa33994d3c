#pragma once
// The program's one window, MainFrm: the inputs of a merge run (the source
// folder and its clips, the camera's offset from GMT, the longest video, the
// target folder),
// the two folder pickers, the home-page link and Run.
#include "BackgroundWork_win.h"
#include "ClipCheck.h"
#include "FileSystemName.h"
#include "FolderPicker_win.h"
#include "PreparedRun.h"
#include "RunPipeline.h"
#include "ShellOpen_win.h"
#include "UiHandles_win.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvalen {

class TMainFrm {
public:
    TMainFrm() = default;
    TMainFrm(const TMainFrm&) = delete;
    TMainFrm& operator=(const TMainFrm&) = delete;

    // Builds the window, hidden, and all its controls from the layout, then
    // runs FormCreate. An error in FormCreate is shown, and the window stays.
    void Create();
    void Show();
    HWND Handle() const { return hwnd_; }

    // The window's own keyboard interface, applied before a message is
    // dispatched: Tab order, access keys, Enter on a focused button. True
    // when the message has been handled.
    bool PreTranslateMessage(const MSG& msg);

    // Controls, in the order in which the window holds them: the labels
    // first, then the focusable controls in tab order.
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Timez = nullptr;
    HWND Label3 = nullptr;
    HWND Label4 = nullptr;
    HWND Label5 = nullptr;
    HWND eSourceDirectory = nullptr;
    HWND Button1 = nullptr;
    HWND listSourceFiles = nullptr;
    HWND cbTimezone = nullptr;
    HWND eTargetDirectory = nullptr;
    HWND Button2 = nullptr;
    HWND Button3 = nullptr;
    // The row under the link: what long work is doing, or what a search
    // found; the check's progress; the button that stops the work.
    HWND statusText = nullptr;
    HWND progressBar = nullptr;
    HWND cancelButton = nullptr;
    // Where runs are cut into videos of their own, and its label, whose
    // access key moves the focus to it.
    HWND longestVideoLabel = nullptr;
    HWND longestVideo = nullptr;

    // The directory that was current when the window was created.
    std::u16string m_CurDir;

    // Event handlers; Sender is the control that raised the event.
    void FormCreate(HWND Sender);
    void Button1Click(HWND Sender);
    void Button2Click(HWND Sender);
    void Button3Click(HWND Sender);
    void Label5Click(HWND Sender);

    // What Button1Click does with a confirmed choice: a folder is searched on
    // the worker, and its clips replace the list once the search has ended;
    // a place without a file-system path shows its name and why nothing can
    // be found there.
    void CollectClips(const PickedFolder& folder);

    // Removes from the clips, and so from listSourceFiles, every item that
    // is not a clip path.
    void ValidateFileStructures();
    // Prepares the Run of the listed clips away from the window's thread
    // (PrepareRun: the checks of ffmpeg and the target, the clips' check,
    // the decision, the plan and the sizes); the question and the carrying
    // out follow in MergeCheckedClips once that has ended.
    void DoConvert();

    // The check of each clip that Run makes; CheckClip unless a test puts a
    // reader of its own in its place.
    void UseClipChecker(ClipChecker check) { readers_.check = std::move(check); }
    // The name of the target folder's file system, which Run reads before it
    // plans (FileSystemName unless a test names one: Wine's drives report
    // a file system of their own).
    void UseFileSystemReader(std::function<std::u16string(const std::u16string& folder)> read) {
        readers_.fileSystemOf = std::move(read);
    }
    // The free space of the target folder's drive, which Run reads before
    // it asks (FreeSpace unless a test gives its own).
    void UseFreeSpaceReader(std::function<std::optional<std::uint64_t>(const std::u16string& folder)> read) {
        readers_.freeSpaceOf = std::move(read);
    }
    // What Run hands the written script to: StartScript unless a test keeps
    // the script from running.
    void UseScriptStarter(std::function<void(HWND owner, const std::u16string& script)> start) {
        startScript_ = std::move(start);
    }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void Command(int id, int code, HWND control);
    void PressButton(HWND button);
    bool PressAccessKey(wchar_t key);
    void ApplyDpi(UINT dpi);

    // Puts `clips` in place of the collected clips and shows them.
    void ReplaceClips(std::vector<CollectedClip> clips);
    // After the Run was prepared on the worker: asks about the clips left
    // out, cut short or rebuilt, and carries the Run out on the worker.
    void MergeCheckedClips(std::unique_ptr<PreparedRun> run);

    // Long work: the search of Browse, the check of Run or carrying the Run
    // out. While it runs the inputs are disabled; Cancel and Esc stop a
    // search or a check.
    enum class Work { None, Search, Listing, Check, CarryOut };
    void StartWork(Work kind, ::orvalen::Work work);
    void ShowProgress();
    void WorkDone(std::unique_ptr<WorkEnd> end);
    // After a search: the found clips become the model at once, and the list
    // box shows them in slices, one per message, so that the window answers
    // between them however many there are; the search ends with the last.
    void ListFoundClips(std::vector<CollectedClip> clips);
    void ListMoreClips();
    // After a Run has been carried out, with the window hidden: removes a
    // slice of the list box's items, and closes the window once none is
    // left.
    void UnlistAndClose();
    // The path of each clip of the model, by index, for the list box.
    std::function<const std::u16string&(std::size_t index)> ClipPaths() const;
    void CancelWork();
    void SetBusy(bool busy);
    void SetStatus(const std::u16string& text);

    // The collected clips, in list order: listSourceFiles only shows their
    // paths, and Run works on them, never on the list box's items. Shared
    // with the work that reads them, which may outlive the window; never
    // changed in place, only replaced.
    std::shared_ptr<const std::vector<CollectedClip>> clips_ = std::make_shared<const std::vector<CollectedClip>>();
    // What Run reads from the disk: the clips, the target's file system and
    // free space.
    RunReaders readers_;
    std::function<void(HWND owner, const std::u16string& script)> startScript_ = StartScript;

    Work work_ = Work::None;
    std::u16string searchFolder_;
    std::size_t listed_ = 0;           // clips in the list box while they are listed
    std::vector<UnreadFolder> unread_; // named once the found clips are listed
    HWND focusBeforeWork_ = nullptr;
    HWND hwnd_ = nullptr;
    UniqueFont font_;
    UniqueFont linkFont_;
    HWND focus_ = nullptr; // the control to give the focus back to on activation
    // Last, so that it stops and is joined before anything it touches goes.
    BackgroundWork worker_;
};

// The one instance of TMainFrm, the application's main window.
extern TMainFrm* MainFrm;

// The version text of the running program, such as "1.0.0"; empty when its
// version resource cannot be read.
std::u16string GetAppVersionStr();

} // namespace orvalen

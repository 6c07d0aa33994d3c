#pragma once
// Drives the real Orvalen.exe from outside, as a user would: starts it, finds
// its window, its controls and its dialogs, reads their texts and rects back
// with messages, and presses keys and buttons.
#include "Handles_win.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace uitest {

// A folder or file of the host (a POSIX path from the environment variable
// `name`) as Wine shows it: Z:\ and backslashes.
std::wstring HostPathFromEnvironment(const char* name);

// The folder in which the tests make their files, one subfolder per test.
std::wstring WorkFolder();

// A fresh, empty folder below WorkFolder().
std::wstring FreshFolder(const std::wstring& name);

// Creates an empty file and the folders above it; throws when it cannot.
void MakeFile(const std::wstring& path);

std::string ReadFileBytes(const std::wstring& path);
// The text as bytes a test prints: its ASCII as it is.
std::string Narrow(const std::wstring& text);
bool FileExists(const std::wstring& path);

// The smallest file that reads as an intact clip (a "moov" box with one track
// that has a sample description), for
// runs whose script runs a stand-in ffmpeg.exe.
void MakeClip(const std::wstring& path);

// The names of the entries directly in `folder`, sorted.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// The one folder a Run made in `temp` ("Orvalen_..."); empty when there is
// none or more than one.
std::wstring OnlyRunFolder(const std::wstring& temp);

// Polls `condition` until it holds. The limit only keeps a broken program
// from hanging the run; it is no measure of speed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60));

// One running Orvalen.exe, started in `currentDir` with TEMP set to `tempDir`.
class OrvalenProcess {
public:
    OrvalenProcess(const std::wstring& currentDir, const std::wstring& tempDir);
    OrvalenProcess(const OrvalenProcess&) = delete;
    OrvalenProcess& operator=(const OrvalenProcess&) = delete;
    // Closes a window that a test left open. A message box or folder dialog
    // still open, or a process that does not end when its window closes, is
    // a failure of the test: the test closes what it expects.
    ~OrvalenProcess();

    HWND Main() const { return main_; }
    HWND Control(int id) const;
    DWORD ProcessId() const { return processId_; }
    DWORD ThreadId() const { return threadId_; }

    // Waits until the process has ended and gives its exit code.
    bool WaitForExit(DWORD& exitCode);
    bool HasExited() const;

    // Waits until the window's thread has handled everything sent before.
    void Sync() const;

    // True while the window runs long work (a search or a check): then its
    // Cancel button is enabled, and only then.
    bool Working() const;
    // Waits until no work runs, and the window has handled what the work's
    // end brought.
    void WaitUntilIdle() const;

    // The control that has the keyboard focus in the window's thread.
    HWND Focus() const;

    // Brings the window to the front, so that keys go to it.
    void Activate() const;

    // A visible top-level "#32770" window of this process: the folder picker
    // (with its file name edit) or a message box (with its text).
    HWND FindFolderDialog() const;
    HWND FindMessageBox() const;
    HWND WaitForFolderDialog() const;
    HWND WaitForMessageBox() const;

private:
    orvalen::UniqueHandle process_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
    HWND main_ = nullptr;
};

std::wstring Text(HWND hwnd);
std::vector<std::wstring> ListItems(HWND list_box);
std::vector<std::wstring> ComboItems(HWND combo);
std::wstring ComboSelectedText(HWND combo);

// The control's rect relative to its parent's client area.
RECT RectInParent(HWND control);

// Enters `folder` into the folder picker's name field and confirms it.
void ConfirmFolder(HWND dialog, const std::wstring& folder);
void CancelDialog(HWND dialog);
// Presses OK in a message box.
void CloseMessageBox(HWND box);
std::wstring MessageBoxText(HWND box);

// Clicks a button by message; posted, because the click may open a modal
// dialog and a sent message would wait for it to close.
void ClickButton(HWND button);

// Presses Run and waits until the program has ended with exit code 0,
// having asked nothing; gives the one run folder it made in `temp`. Throws
// when it does not end, ends otherwise or made no single run folder.
std::wstring RunWithoutQuestion(OrvalenProcess& orvalen, const std::wstring& temp);

// Presses OK in Run's question and waits until the program has ended,
// giving its exit code; when the window stays, closes the message it shows
// instead and gives that message's text ("nothing" when it shows none).
std::optional<std::wstring> AnswerOkAndWaitForExit(OrvalenProcess& orvalen, HWND question, DWORD& exitCode);

// Presses a key with the given modifier keys held down (VK_MENU, VK_SHIFT);
// throws when the system does not take the key events.
void PressKey(WORD key, std::vector<WORD> modifiers = {});

// Source Browse through the real dialog: click Button1, confirm `folder`, and
// wait until the window has collected and filtered the clips.
void BrowseSource(const OrvalenProcess& orvalen, const std::wstring& folder);

// A fresh start folder (the folder that is current when Orvalen starts)
// whose ffmpeg.exe is the stand-in, which joins nothing and succeeds.
std::wstring StartFolderWithStandIn(const std::wstring& name);

// Target Browse through the real dialog: click Button2, confirm `target`,
// and wait until the target field shows it.
void ChooseTarget(const OrvalenProcess& orvalen, const std::wstring& target);

// Whether `folder` holds a concat list (qv_*.txt).
bool HasConcatLists(const std::wstring& folder);

// Clicks Button1 and confirms `folder`, then returns while the search may
// still run.
void StartBrowse(const OrvalenProcess& orvalen, const std::wstring& folder);

// The status text under the link: the progress of long work, or what a
// search found.
std::wstring StatusText(const OrvalenProcess& orvalen);

} // namespace uitest

/*
 * Finds another process's windows by process id, class and child control, then drives them with
 * window messages and synthetic keys. Requests that need an answer go through one time-limited
 * send, while clicks and dialog answers are posted, so the caller must then poll for their effect.
 * That polling, with a limit, underlies process start, dialog waits and the end of work. A process
 * object owns the process handle and the main window found at start, and the free functions for
 * browsing and running build on it. Helpers prepare folders, clips and environment paths
 * beforehand. Failures mostly surface as exceptions, which end the test.
 */
#include "UiDriver.h"

#include "MainControlIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace uitest {
namespace {

// A child with this id marks a dialog as the folder picker, and ConfirmFolder writes the path into
// that same child.
constexpr int kFolderNameEdit = 0x480;
constexpr int kMessageBoxText = 0xFFFF;
// Upper bound for one message sent through Send, so a hung window fails the test rather than
// blocking it.
constexpr UINT kSendLimitMs = 60000;

std::wstring ClassName(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

// The first visible top-level window of the process, of the given class,
// that passes `accept`.
HWND FindTopLevel(DWORD process_id, const std::wstring& class_name, const std::function<bool(HWND)>& accept) {
    struct Search {
        DWORD process_id;
        const std::wstring& class_name;
        const std::function<bool(HWND)>& accept;
        HWND found;
    } search{process_id, class_name, accept, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            // The cheap checks come first, so `accept` sees only visible windows of the right
            // process and class.
            if (pid != search.process_id || !::IsWindowVisible(hwnd) || ClassName(hwnd) != search.class_name)
                return TRUE;
            if (!search.accept(hwnd)) return TRUE;
            search.found = hwnd;
            // Returning FALSE ends the enumeration at the first match. EnumWindows then reports
            // FALSE as well, so the outcome is read from `found`, which stays null when nothing
            // matched.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Folder pickers and message boxes share the class "#32770", so the class alone cannot tell them
// apart; the presence of the child `child_id` does.
HWND FindDialog(DWORD process_id, int child_id) {
    return FindTopLevel(process_id, L"#32770",
                        [child_id](HWND hwnd) { return ::GetDlgItem(hwnd, child_id) != nullptr; });
}

// The first conversion only measures and the second fills. The length is passed explicitly, so no
// terminator is counted, and empty text gives an empty string.
std::string Utf8(const std::wstring& text) {
    int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    // The return value tells only whether the message was answered; the window's own answer
    // arrives in `result`. A legitimate answer of 0 is therefore not mistaken for a timeout.
    if (!::SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_NORMAL, kSendLimitMs, &result)) {
        throw std::runtime_error("the window does not answer");
    }
    return static_cast<LRESULT>(result);
}

} // namespace

std::wstring HostPathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set; otherwise the path would be the bare
    // drive "Z:".
    if (!value || !*value) throw std::runtime_error(std::string(name) + " is not set");
    std::wstring path = L"Z:";
    for (const char* c = value; *c; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return path;
}

std::wstring WorkFolder() { return HostPathFromEnvironment("ORVALEN_UI_WORK"); }

std::wstring FreshFolder(const std::wstring& name) {
    std::filesystem::path folder = std::filesystem::path(WorkFolder()) / name;
    // Clears what an earlier run left under the same name; a folder that does not exist is no
    // error here. Two tests sharing a name would delete each other's files.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.wstring();
}

void MakeFile(const std::wstring& path) {
    std::filesystem::path file(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // Closing before the check lets a failure to open or to close show in the stream's state.
    out.close();
    if (!out || !std::filesystem::is_regular_file(file)) throw std::runtime_error("cannot create " + Utf8(path));
}

// A file that cannot be opened gives an empty string, just like an empty file, so use FileExists
// where the difference matters. Binary mode keeps line endings as they are on disk.
std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::wstring& path) { return std::filesystem::exists(std::filesystem::path(path)); }

namespace {

// An MP4 box with a 32-bit size.
std::string Box(const char* type, const std::string& contents) {
    // The size counts the 8 header bytes too and is written with the highest byte first. The
    // "avc1" box below has 28 bytes of contents, so its size is 36, stored as 00 00 00 24 in hex.
    const std::size_t size = 8 + contents.size();
    std::string box{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
    return box + type + contents;
}

} // namespace

void MakeClip(const std::wstring& path) {
    std::filesystem::path file(path);
    std::filesystem::create_directories(file.parent_path());
    // One video track whose sample description has every field zero but its
    // entry count.
    const std::string descriptions = Box("stsd", std::string(7, '\0') + '\1' + Box("avc1", std::string(28, '\0')));
    // "vide" has to follow exactly 8 bytes, since that is where a handler box keeps its type; this
    // is what makes the track a video track.
    const std::string handler = Box("hdlr", std::string(8, '\0') + "vide");
    // Each level adds its own 8-byte header: "stbl" 60, "minf" 68, "mdia" 96 with the 20-byte
    // handler, "trak" 104, and "moov" 112, which is the whole file.
    const std::string track = Box("trak", Box("mdia", handler + Box("minf", Box("stbl", descriptions))));
    std::ofstream(file, std::ios::binary) << Box("moov", track);
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
        names.push_back(entry.path().filename().wstring());
    // Directory iteration has no specified order, so sorting is what lets tests compare the result
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring OnlyRunFolder(const std::wstring& temp) {
    std::wstring found;
    for (const std::wstring& name : FolderEntries(temp)) {
        if (!name.starts_with(L"Orvalen_")) continue;
        // A second match makes the answer ambiguous, so none is given: "Orvalen_1" beside
        // "Orvalen_2" yields an empty string, as no match does.
        if (!found.empty()) return {};
        found = temp + L"\\" + name;
    }
    return found;
}

std::wstring RunWithoutQuestion(OrvalenProcess& orvalen, const std::wstring& temp) {
    ClickButton(orvalen.Control(orvalen::kIdButton3));
    DWORD exitCode = 1;
    // The click was only posted, so this wait covers the whole run. An open question would keep
    // the process alive until the wait gives up.
    if (!orvalen.WaitForExit(exitCode)) throw std::runtime_error("the window did not close: was something asked?");
    if (exitCode != 0) throw std::runtime_error("the program ended with " + std::to_string(exitCode));
    std::wstring run = OnlyRunFolder(temp);
    if (run.empty()) throw std::runtime_error("no single run folder in TEMP");
    return run;
}

// No value means that the process ended and `exitCode` is set; a text means that it stayed. The
// wait must run out before an error is looked for, so a refused answer costs the full minute of
// WaitForExit.
std::optional<std::wstring> AnswerOkAndWaitForExit(OrvalenProcess& orvalen, HWND question, DWORD& exitCode) {
    ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(question, IDOK)));
    if (orvalen.WaitForExit(exitCode)) return std::nullopt;
    // The window stayed: it shows why.
    HWND error = orvalen.FindMessageBox();
    if (!error) return L"nothing";
    // The text has to be read first, because closing destroys the box.
    std::wstring said = MessageBoxText(error);
    CloseMessageBox(error);
    return said;
}

// Each character is cut to one byte, so only ASCII survives; Utf8 is the one that converts other
// text.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The condition is tested before the clock, so it runs at least once even with a limit of zero,
// and one that already holds returns without sleeping. An exception thrown by the condition passes
// through to the caller.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The variables are set in the test process itself and inherited by the child, because
// CreateProcessW gets no environment block. They stay set afterwards, until the next object
// replaces them.
OrvalenProcess::OrvalenProcess(const std::wstring& currentDir, const std::wstring& tempDir) {
    ::SetEnvironmentVariableW(L"TEMP", tempDir.c_str());
    ::SetEnvironmentVariableW(L"TMP", tempDir.c_str());
    std::wstring exe = HostPathFromEnvironment("ORVALEN_EXE");
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write into
    // the command line, so it needs this modifiable string.
    std::wstring command_line = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, currentDir.c_str(),
                          &startup, &info)) {
        throw std::runtime_error("Orvalen.exe does not start");
    }
    process_.reset(info.hProcess);
    // The thread handle is not needed, and this local owner closes it when the constructor ends.
    orvalen::UniqueHandle thread(info.hThread);
    processId_ = info.dwProcessId;
    HWND found = nullptr;
    bool shown = WaitUntil([&] {
        found = FindTopLevel(processId_, orvalen::kMainWindowClass, [](HWND) { return true; });
        // An early exit also ends the wait, so a crash at start is reported at once instead of
        // after the limit. In that case `shown` is true while `found` is null, which selects the
        // first error text below.
        return found != nullptr || HasExited();
    });
    if (!shown || !found) {
        // No destructor runs for a constructor that throws: the process is
        // ended here, so that it does not stay on the shared display.
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 30000);
        throw std::runtime_error(shown ? "Orvalen.exe ended before its window appeared"
                                       : "Orvalen's window does not appear");
    }
    main_ = found;
    threadId_ = ::GetWindowThreadProcessId(main_, nullptr);
}

OrvalenProcess::~OrvalenProcess() {
    // The normal case for a test that ran the program to its end: nothing is left to close.
    if (HasExited()) return;
    // Close any dialog first, then the window; the last resort ends it.
    try {
        // Closing one box may bring up another, so the search repeats until none is found.
        // CancelDialog throws when a box stays, which keeps this loop from spinning forever.
        for (HWND box; (box = FindMessageBox()) != nullptr;) {
            ADD_FAILURE() << "a message box was left open: \"" << Utf8(MessageBoxText(box)) << "\"";
            CloseMessageBox(box);
        }
        if (HWND dialog = FindFolderDialog()) {
            ADD_FAILURE() << "a folder dialog was left open";
            CancelDialog(dialog);
        }
    } catch (const std::exception& error) {
        // Exceptions must not leave a destructor, so the error is recorded as a test failure, and
        // closing the main window is still attempted.
        ADD_FAILURE() << "closing the dialogs: " << error.what();
    }
    ::PostMessageW(main_, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process_.get(), 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "Orvalen.exe did not end when its window was closed, and was ended by force";
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 30000);
    }
}

HWND OrvalenProcess::Control(int id) const { return ::GetDlgItem(main_, id); }

// `exitCode` is written only when the process has ended, so callers must check the result before
// using it.
bool OrvalenProcess::WaitForExit(DWORD& exitCode) {
    if (::WaitForSingleObject(process_.get(), 60000) != WAIT_OBJECT_0) return false;
    return ::GetExitCodeProcess(process_.get(), &exitCode) != FALSE;
}

bool OrvalenProcess::HasExited() const { return ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }

// WM_NULL does nothing, so its answer only shows that the window's thread is handling messages.
// Throws when no answer comes in time.
void OrvalenProcess::Sync() const { Send(main_, WM_NULL, 0, 0); }

bool OrvalenProcess::Working() const { return ::IsWindowEnabled(Control(orvalen::kIdCancelButton)) != FALSE; }

void OrvalenProcess::WaitUntilIdle() const {
    // Work is started inside a handler, so once the window has handled what
    // came before, a disabled Cancel means the work has ended and its end
    // has been handled too.
    Sync();
    // Long work gets five minutes here instead of the default one.
    if (!WaitUntil([&] { return !Working(); }, std::chrono::seconds(300))) {
        throw std::runtime_error("the window's work does not end");
    }
    // Cancel may be seen disabled while the handler that disabled it is still running; this second
    // round trip waits for that handler to return.
    Sync();
}

// GetFocus sees only the calling thread's focus, so the other thread is asked by its id. Null
// means that nothing has the focus or that the query failed.
HWND OrvalenProcess::Focus() const {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    if (!::GetGUIThreadInfo(threadId_, &gui)) return nullptr;
    return gui.hwndFocus;
}

void OrvalenProcess::Activate() const {
    ::SetForegroundWindow(main_);
    // The system may refuse or delay the change, so the actual foreground window is polled. Call
    // this before PressKey, whose events go to whichever window is in front.
    if (!WaitUntil([&] { return ::GetForegroundWindow() == main_; })) {
        throw std::runtime_error("Orvalen's window does not come to the front");
    }
}

HWND OrvalenProcess::FindFolderDialog() const { return FindDialog(processId_, kFolderNameEdit); }
HWND OrvalenProcess::FindMessageBox() const { return FindDialog(processId_, kMessageBoxText); }

HWND OrvalenProcess::WaitForFolderDialog() const {
    HWND dialog = nullptr;
    // The condition also stores the handle, so the window returned is the very one that ended the
    // wait.
    if (!WaitUntil([&] { return (dialog = FindFolderDialog()) != nullptr; })) {
        throw std::runtime_error("the folder dialog does not appear");
    }
    return dialog;
}

HWND OrvalenProcess::WaitForMessageBox() const {
    HWND box = nullptr;
    if (!WaitUntil([&] { return (box = FindMessageBox()) != nullptr; })) {
        throw std::runtime_error("no message box appears");
    }
    return box;
}

std::wstring Text(HWND hwnd) {
    auto length = static_cast<std::size_t>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
    // One extra character makes room for the terminator. The reported length may exceed the real
    // one, so the text is cut to the number actually copied.
    std::wstring text(length + 1, L'\0');
    auto copied = static_cast<std::size_t>(Send(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied);
    return text;
}

namespace {

// The items of a list box or a combo box, which answer the same questions
// under different message numbers.
std::vector<std::wstring> Items(HWND control, UINT get_count, UINT get_length, UINT get_text) {
    std::vector<std::wstring> items;
    auto count = Send(control, get_count, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The messages that fetch an item take no buffer size, so the buffer must be sized from
        // the item's length beforehand.
        auto length = static_cast<std::size_t>(Send(control, get_length, i, 0));
        std::wstring text(length + 1, L'\0');
        auto copied = static_cast<std::size_t>(Send(control, get_text, i, reinterpret_cast<LPARAM>(text.data())));
        text.resize(copied);
        items.push_back(text);
    }
    return items;
}

} // namespace

std::vector<std::wstring> ListItems(HWND list_box) { return Items(list_box, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT); }

std::vector<std::wstring> ComboItems(HWND combo) { return Items(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT); }

std::wstring ComboSelectedText(HWND combo) {
    auto index = Send(combo, CB_GETCURSEL, 0, 0);
    // No selection gives an empty string, which an item with empty text would give too.
    if (index == CB_ERR) return {};
    auto items = ComboItems(combo);
    return items.at(static_cast<std::size_t>(index));
}

// A RECT is laid out as two points, so mapping 2 points converts both corners from screen to
// parent coordinates at once.
RECT RectInParent(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void ConfirmFolder(HWND dialog, const std::wstring& folder) {
    HWND name = ::GetDlgItem(dialog, kFolderNameEdit);
    // The text is sent, not posted, so it is in place before the posted OK is handled.
    Send(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    // Waiting for the window to vanish keeps a later search from finding this same dialog again.
    if (!WaitUntil([&] { return !::IsWindow(dialog); })) throw std::runtime_error("the folder dialog stays open");
}

void CancelDialog(HWND dialog) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
    if (!WaitUntil([&] { return !::IsWindow(dialog); })) throw std::runtime_error("the dialog stays open");
}

// The box receives IDCANCEL, so one that asks a question is answered with Cancel, not OK.
void CloseMessageBox(HWND box) { CancelDialog(box); }

std::wstring MessageBoxText(HWND box) { return Text(::GetDlgItem(box, kMessageBoxText)); }

void ClickButton(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

// Modifiers go down in order and come up in reverse. With VK_MENU and VK_SHIFT that makes six
// events: Alt down, Shift down, key down, key up, Shift up, Alt up. A single SendInput call keeps
// other input from slipping in between.
void PressKey(WORD key, std::vector<WORD> modifiers) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD modifier : modifiers)
        add(modifier, false);
    add(key, false);
    add(key, true);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        add(*it, true);
    UINT sent = ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) {
        throw std::runtime_error("SendInput took " + std::to_string(sent) + " of " + std::to_string(inputs.size()) +
                                 " key events, error " + std::to_string(::GetLastError()));
    }
}

void StartBrowse(const OrvalenProcess& orvalen, const std::wstring& folder) {
    ClickButton(orvalen.Control(orvalen::kIdButton1));
    ConfirmFolder(orvalen.WaitForFolderDialog(), folder);
}

void BrowseSource(const OrvalenProcess& orvalen, const std::wstring& folder) {
    StartBrowse(orvalen, folder);
    // The search runs on the window's worker; the field and the list change
    // together when it has ended.
    orvalen.WaitUntilIdle();
    // The comparison is exact, so `folder` must be spelled just as the window shows it, without a
    // trailing backslash that the field lacks, for instance.
    if (!WaitUntil([&] { return Text(orvalen.Control(orvalen::kIdSourceDirectory)) == folder; })) {
        throw std::runtime_error("the source field does not show the chosen folder");
    }
    orvalen.Sync();
}

// Read in one message: the text changes while work runs, and a length asked
// for first may already be too short for the text that follows it.
std::wstring StatusText(const OrvalenProcess& orvalen) {
    // The buffer includes the terminator, so at most 4095 characters are read and longer text is
    // cut.
    std::wstring text(4096, L'\0');
    auto copied = static_cast<std::size_t>(
        Send(orvalen.Control(orvalen::kIdStatusText), WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied);
    return text;
}

std::wstring StartFolderWithStandIn(const std::wstring& name) {
    std::wstring cwd = FreshFolder(name);
    // copy_file fails when the destination exists, so it relies on the folder having just been
    // emptied.
    std::filesystem::copy_file(HostPathFromEnvironment("ORVALEN_FFMPEG_STANDIN"), cwd + L"\\ffmpeg.exe");
    return cwd;
}

void ChooseTarget(const OrvalenProcess& orvalen, const std::wstring& target) {
    ClickButton(orvalen.Control(orvalen::kIdButton2));
    ConfirmFolder(orvalen.WaitForFolderDialog(), target);
    // ASSERT_TRUE leaves only this function, and needs it to return void. The calling test goes on
    // unless it checks for a fatal failure itself.
    ASSERT_TRUE(WaitUntil([&] { return Text(orvalen.Control(orvalen::kIdTargetDirectory)) == target; }));
}

bool HasConcatLists(const std::wstring& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
        std::wstring name = entry.path().filename().wstring();
        // Only direct entries count and case matters: "qv_1.txt" matches, "QV_1.TXT" does not.
        if (name.starts_with(L"qv_") && name.ends_with(L".txt")) return true;
    }
    return false;
}

} // namespace uitest

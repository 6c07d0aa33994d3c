// Keeps one Windows program alive while the window tests run. Wine's system
// processes shut down shortly after the last Windows program ends, and a
// program started in that gap waits seconds for its window.
//   orvalen_ui_keeper          waits until told to stop (at most an hour),
//                              answering the pauses of merge scripts
//   orvalen_ui_keeper stop     tells the waiting one to stop
// It also stands in for the web browser of the link test:
//   orvalen_ui_keeper record <file> <address>   writes the address into the file
#include <windows.h>

#include <tlhelp32.h>

#include <cwchar>
#include <fstream>
#include <string>

namespace {

// Wine's cmd (8.0) runs the command after "||" also when the one before it
// succeeded, so under Wine every group command of a merge script ends in
// "pause". Like a user at the console, the keeper answers each pause with
// Enter: it puts the key into the console of every running cmd.exe.
void PressEnterInScriptConsoles() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W process{};
    process.dwSize = sizeof(process);
    for (BOOL more = ::Process32FirstW(snapshot, &process); more; more = ::Process32NextW(snapshot, &process)) {
        if (::lstrcmpiW(process.szExeFile, L"cmd.exe") != 0) continue;
        ::FreeConsole();
        if (!::AttachConsole(process.th32ProcessID)) continue;
        HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (input != INVALID_HANDLE_VALUE) {
            INPUT_RECORD keys[2]{};
            for (int i = 0; i < 2; ++i) {
                keys[i].EventType = KEY_EVENT;
                keys[i].Event.KeyEvent.bKeyDown = i == 0;
                keys[i].Event.KeyEvent.wRepeatCount = 1;
                keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
                keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
            }
            DWORD written = 0;
            ::WriteConsoleInputW(input, keys, 2, &written);
            ::CloseHandle(input);
        }
        ::FreeConsole();
    }
    ::CloseHandle(snapshot);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* name = L"OrvalenUiTestKeeper";
    if (argc > 1 && std::wcscmp(argv[1], L"stop") == 0) {
        HANDLE stop = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
        if (stop) {
            ::SetEvent(stop);
            ::CloseHandle(stop);
        }
        return 0;
    }
    if (argc > 3 && std::wcscmp(argv[1], L"record") == 0) {
        std::wstring address = argv[3];
        std::ofstream(argv[2], std::ios::binary) << std::string(address.begin(), address.end());
        return 0;
    }
    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, name);
    if (!stop) return 1;
    // Twice a second, until told to stop (at most an hour).
    for (int i = 0; i < 2 * 60 * 60 && ::WaitForSingleObject(stop, 500) == WAIT_TIMEOUT; ++i)
        PressEnterInScriptConsoles();
    ::CloseHandle(stop);
    return 0;
}

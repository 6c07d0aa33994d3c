// Keeps one Windows program alive while the window tests run. Wine's system
// processes shut down shortly after the last Windows program ends, and a
// program started in that gap waits seconds for its window.
//   orvalen_ui_keeper          waits until told to stop (at most an hour)
//   orvalen_ui_keeper stop     tells the waiting one to stop
// It also stands in for the web browser of the link test:
//   orvalen_ui_keeper record <file> <address>   writes the address into the file
#include <windows.h>

#include <cwchar>
#include <fstream>
#include <string>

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
    ::WaitForSingleObject(stop, 60 * 60 * 1000);
    ::CloseHandle(stop);
    return 0;
}

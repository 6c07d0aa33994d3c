// A program that imports version.dll at load time, the way Orvalen.exe once
// did. The planting test runs it first, to show that the host would load a
// version.dll found beside a program that asks for it by name.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    DWORD handle = 0;
    ::GetFileVersionInfoSizeW(L"kernel32.dll", &handle);
    return 0;
}

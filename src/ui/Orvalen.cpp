// Start-up: the program's entry point.
#include "Application_win.h"
#include "SystemLibrary_win.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First of all: COM, the folder picker and the shell load DLLs by name,
    // and none of them may come from the folder the program was started from.
    orvalen::RestrictDllSearchToSystemFolder();
    return orvalen::RunApplication();
}

// A small program with the executable's resources, used by the tests in place
// of Orvalen.exe and built the same way. It exits with 0 when it reads its own
// version as the program's version text.
#include "ExecutablePath.h"
#include "rsFileVersion.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    orvalen::TrsFileVersion reader;
    reader.GetFileVersion(orvalen::ExecutablePath());
    return reader.Version() == u"1.0.0" ? 0 : 1;
}

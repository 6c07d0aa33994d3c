#pragma once
// Resource ids shared by Orvalen.rc and the program's code. The resource
// compiler reads only the preprocessor, so the ids are macros.

// The application icon: the window class's large and small icon, and the
// icon the shell shows for the executable.
#define IDI_APP 1

#pragma once
// The application object's steps, in order: initialise, create the main
// window, run the message loop until it closes.

namespace orvalen {

// Gives the exit code of the program. An error while the main window is
// built is shown, and the program then ends: a window without all its
// controls is never run.
int RunApplication();

} // namespace orvalen

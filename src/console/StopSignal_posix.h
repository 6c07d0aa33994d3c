#pragma once
// POSIX only: which signal asked the program's stop (InterruptStop), so
// that the program can end with the status a shell and systemd expect.
namespace orvalen {

// SIGINT, SIGTERM or SIGHUP; 0 while none has come.
int StopSignal();

} // namespace orvalen

#!/usr/bin/env python3
"""Runs a command on a terminal of its own and types Ctrl+C once its output
holds the given text, as a user at the console would; prints its output
and exits with its exit status (99 when the text never came within 60 s).
   send_ctrl_c.py <text> <command> [arguments...]"""
import os
import pty
import select
import sys
import time

wanted = sys.argv[1].encode()
pid, terminal = pty.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
output = b''
sent = False
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    ready, _, _ = select.select([terminal], [], [], 0.1)
    if ready:
        try:
            data = os.read(terminal, 4096)
        except OSError:  # the command has ended and closed the terminal
            break
        if not data:
            break
        output += data
    if not sent and wanted in output:
        os.write(terminal, b'\x03')
        sent = True
if not sent:
    os.kill(pid, 9)
_, status = os.waitpid(pid, 0)
sys.stdout.write(output.decode(errors='replace'))
sys.exit(os.waitstatus_to_exitcode(status) if sent else 99)

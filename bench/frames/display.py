"""The benches' X display: a private Xvfb when DISPLAY is unset. Imported by
the bench scripts; it reads no arguments of its own."""

import os
import subprocess
import sys


def start_display():
    """A private Xvfb when DISPLAY is unset; the server picks a free number
    itself (seeing through the lock files a killed server leaves) and says
    which once it listens."""
    if os.environ.get("DISPLAY"):
        return None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                               "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as said:
        number = said.readline().strip()  # empty when the server ended first
    if not number.isdigit():
        server.kill()
        sys.exit("Xvfb did not start")
    os.environ["DISPLAY"] = f":{number}"
    return server

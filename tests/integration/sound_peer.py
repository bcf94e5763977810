#!/usr/bin/env python3
"""A script host stand-in for the sound tests, started by the engine as
"dotnet" (from DOTNET_ROOT). It answers the protocol offer with
SOUND_PEER_PROTOCOL (none when unset), then sends the lines of
SOUND_PEER_SCRIPT, a JSON list of [seconds after START, [lines]], with the
first frame answered at or after each time. Each time it sends a group it
writes to SOUND_PEER_LOG one JSON line: the group's index, the monotonic time
and the size of the file SOUND_PEER_WATCH (the engine's sound output) then.
At SHUTDOWN it writes SOUND_PEER_LAST, when set, as its last line."""

import json
import os
import sys
import time


def main():
    script = json.loads(os.environ.get("SOUND_PEER_SCRIPT", "[]"))
    watch = os.environ.get("SOUND_PEER_WATCH", "")
    log = open(os.environ["SOUND_PEER_LOG"], "a", buffering=1)
    out = sys.stdout
    answer = os.environ.get("SOUND_PEER_PROTOCOL")
    if answer:
        out.write(answer + "\n")
    out.write("READY\n")
    out.flush()
    started = None
    next_group = 0
    frames = 0
    for line in sys.stdin:
        line = line.rstrip("\r\n")
        if line == "START":
            started = time.monotonic()
            out.write("STARTED\n")
            out.flush()
        elif line.startswith("FRAME|"):
            frames += 1
            lines = []
            while started is not None and next_group < len(script) and \
                    time.monotonic() - started >= script[next_group][0]:
                lines.extend(script[next_group][1])
                size = os.path.getsize(watch) if watch and os.path.exists(watch) else -1
                out.write("".join(l + "\n" for l in script[next_group][1]))
                out.flush()
                log.write(json.dumps({"group": next_group, "time": time.monotonic(), "bytes": size,
                                      "frame": frames}) + "\n")
                next_group += 1
            out.write("END_FRAME\n")
            out.flush()
            # About 120 frames a second: the engine does not pace this project.
            time.sleep(0.008)
        elif line == "SHUTDOWN":
            log.write(json.dumps({"frames": frames}) + "\n")
            if os.environ.get("SOUND_PEER_LAST"):
                out.write(os.environ["SOUND_PEER_LAST"] + "\n")
                out.flush()
            return


if __name__ == "__main__":
    main()

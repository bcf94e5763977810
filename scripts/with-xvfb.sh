#!/usr/bin/env bash
# Usage: scripts/with-xvfb.sh <command> [arguments...]
# Runs the command on an X server of its own, a private Xvfb (scripts/xvfb.sh)
# that ends with it, and exits with the command's status. Window tests run
# under it side by side: none covers another's windows in a screenshot or takes
# another's keyboard focus, so they need not run one at a time.
set -uo pipefail
source "$(dirname "$0")/xvfb.sh"
start_xvfb || exit 1
"$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit "$status"

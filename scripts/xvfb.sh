# Sourced by the scripts that need an X display. start_private_xvfb starts an
# Xvfb on a free display number when DISPLAY is unset, exports DISPLAY and
# leaves the server's pid in xvfb_pid (empty when the caller's display is
# used); the caller kills it at exit. start_xvfb does the same whether or not
# DISPLAY is set (scripts/with-xvfb.sh: a server for one test).
xvfb_pid=
start_private_xvfb() {
  [[ -z "${DISPLAY:-}" ]] || return 0
  start_xvfb
}

start_xvfb() {
  local said number deadline
  said=$(mktemp)
  # The server picks the number itself and writes it once it listens: it sees
  # through the lock files that a killed server leaves behind, which a test of
  # /tmp/.X<n>-lock here would take for displays in use, and servers started
  # at the same moment never pick the same number.
  # -noreset: when its last client goes, the server would reset and drop
  # the connections arriving meanwhile (a window failing to open now and then).
  # --pdeathsig: the server ends with the shell that started it, also when
  # that shell is killed (a test run past its time limit).
  setpriv --pdeathsig TERM \
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$said" >/dev/null 2>&1 &
  xvfb_pid=$!
  number=
  # Until the server has said its number or has ended; the bound is for a
  # server that hangs, and is generous for a machine busy with other tests.
  deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    # Whole once the newline is there.
    read -r number <"$said" && [[ $number =~ ^[0-9]+$ ]] && break
    number=
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.02
  done
  rm -f "$said"
  if [[ -z "$number" ]]; then
    echo "Xvfb did not start" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    return 1
  fi
  export DISPLAY=":$number"
}

# Sourced by the scripts that need an X display. start_private_xvfb FIRST
# starts an Xvfb on the first free display number from FIRST on when DISPLAY is
# unset, exports DISPLAY and leaves the server's pid in xvfb_pid (empty when the
# caller's display is used); the caller kills it at exit.
xvfb_pid=
start_private_xvfb() {
  [[ -z "${DISPLAY:-}" ]] || return 0
  local n
  for n in $(seq "${1:-90}" $(( ${1:-90} + 40 ))); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
      # -noreset: when its last client goes, the server would reset and drop
      # the connections arriving meanwhile (a window failing to open now and then).
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
      return 0
    fi
  done
  echo "no free X display number from :$1 on" >&2
  return 1
}

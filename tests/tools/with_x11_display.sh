#!/usr/bin/env bash
# Runs a command on a private virtual X display: Xvfb on a free display number with openbox
# (or, with --no-window-manager, without one). Both are stopped by PID on every way out, and
# the command's exit code is passed through. The screen is FOLIVEX_TEST_SCREEN (1280x1024x24);
# FOLIVEX_TEST_XVFB_ARGS adds Xvfb options (such as "-extension MIT-SHM").
#   with_x11_display.sh [--no-window-manager] command [arguments...]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
window_manager=openbox
if [ "${1:-}" = "--no-window-manager" ]; then
  window_manager=none
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--no-window-manager] command [arguments...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/folivex-x11.XXXXXX")
xvfb_pid=""
wm_pid=""
command_pid=""

stop() {
  local pid
  for pid in "$command_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

fail() {
  echo "with_x11_display: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# Waits up to 30 s for a condition given as a command.
wait_for() {
  local tries=300
  until "$@"; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.1
  done
}

# Xvfb picks a free display number itself and writes it to the descriptor once it is ready.
mkfifo "$work/displayfd"
# shellcheck disable=SC2086 # the extra options are meant to be split into words
Xvfb -displayfd 3 -screen 0 "${FOLIVEX_TEST_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
  ${FOLIVEX_TEST_XVFB_ARGS:-} \
  3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 display_number <"$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$display_number"

if [ "$window_manager" = openbox ]; then
  openbox --sm-disable --config-file "$here/openbox-test-rc.xml" >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Ready once _NET_SUPPORTING_WM_CHECK names a window that carries _NET_WM_NAME.
  wm_ready() {
    local check
    kill -0 "$wm_pid" 2>/dev/null || return 1
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '='
  }
  wait_for wm_ready || fail "openbox did not start"
fi

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
export FOLIVEX_TEST_WINDOW_MANAGER="$window_manager"
unset WAYLAND_DISPLAY

"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"

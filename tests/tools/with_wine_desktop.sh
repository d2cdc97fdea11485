#!/usr/bin/env bash
# Runs a command with a private Wine prefix whose virtual desktop (1920x1080, no window manager
# needed) is shown on the X display in DISPLAY. The prefix lives in a temporary folder; Wine's
# server and the desktop are ended on every way out, and the command's exit code is passed through.
#   with_wine_desktop.sh command [arguments...]
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: $0 command [arguments...]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "with_wine_desktop: no X display in DISPLAY" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/folivex-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# Wine converts file names and the environment with the Unix locale's character set: UTF-8, so
# that Japanese folder names and texts pass both ways.
export LC_ALL=C.UTF-8
# No Mono or Gecko installer dialogs, no menu entries in the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
desktop_pid=""
command_pid=""

stop() {
  [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null && wait "$command_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "$desktop_pid" ] && wait "$desktop_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

fail() {
  echo "with_wine_desktop: $*" >&2
  [ -s "$work/boot.log" ] && cat "$work/boot.log" >&2
  exit 1
}

started=$SECONDS
wineboot -i >"$work/boot.log" 2>&1 || fail "wineboot failed"
# A virtual desktop, so that no window manager is needed, and no crash dialog that would hang.
cat >"$work/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1920x1080"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
wine regedit /S "$work/settings.reg" >>"$work/boot.log" 2>&1 || fail "the registry settings failed"
# The server stays up between the command's processes, and the desktop is started first and
# kept, so no test pays for either. Its output goes nowhere: an inherited pipe would keep ctest
# waiting for it.
wineserver -p
wine explorer.exe /desktop=Default,1920x1080 >/dev/null 2>&1 </dev/null &
desktop_pid=$!
echo "with_wine_desktop: Wine ready in $((SECONDS - started)) s"

"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"

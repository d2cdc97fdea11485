#!/usr/bin/env bash
# The installer under Wine, as a user meets it: a silent install into the prefix's
# %LOCALAPPDATA%\Programs\Folivex with its Start-menu entry and its entry under "Apps"; the
# installed program starts (its pdfOutput beside it) and, through the console companion
# folivex.com, makes a searchable PDF with its exit status; an upgrade over it keeps the user's
# config.csv, folivex.log and pdfOutput byte for byte; a silent uninstall removes the program
# and keeps those. Runs under with_wine_desktop.sh.
#   installer_test.sh SETUP_EXE
set -euo pipefail
setup=$1
[ -f "$setup" ] || { echo "installer_test: $setup is missing; scripts/build-windows makes it" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folivex-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Folivex'
faults=0
fault() {
  echo "installer_test: $*" >&2
  faults=$((faults + 1))
}

# The prefix's own folders, as Unix paths.
windows_folder() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
local_appdata=$(winepath -u "$(windows_folder LOCALAPPDATA)")
start_menu=$(winepath -u "$(windows_folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")
program=$local_appdata/Programs/Folivex
[ ! -e "$program" ] || { echo "installer_test: $program exists before the install" >&2; exit 1; }

echo "installer_test: silent install"
wine "$setup" /S
for file in folivex.exe folivex.com folivex-ocr.exe folivex_images.dll tessdata/eng.traineddata \
  uninstall.exe; do
  [ -f "$program/$file" ] || fault "not installed: $file"
done
[ -f "$start_menu/Folivex.lnk" ] || fault "no Start-menu entry in $start_menu"
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
for value in "DisplayName    REG_SZ    Folivex" "Publisher    REG_SZ    The Folivex developers" \
  "DisplayVersion    REG_SZ    " "UninstallString    REG_SZ    " "EstimatedSize    REG_DWORD    " \
  "DisplayIcon    REG_SZ    "; do
  grep -qF "$value" <<<"$entry" || fault "the Apps entry lacks \"$value\": $entry"
done

echo "installer_test: the installed program starts"
wine "$program/folivex.exe" >/dev/null 2>&1 &
started=$!
# Its output folder beside it: the installed program runs, and keeps its files in its own folder.
for _ in $(seq 1 60); do
  [ -d "$program/pdfOutput" ] && break
  sleep 0.5
done
[ -d "$program/pdfOutput" ] || fault "the installed program made no pdfOutput beside itself"
wine taskkill /IM folivex.exe /F >/dev/null 2>&1 || true
wait "$started" 2>/dev/null || true

echo "installer_test: --make-pdf with recognition through folivex.com"
pages=$work/pages
/usr/bin/python3 - "$here/../../recognition" "$pages" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import fixtures
os.makedirs(sys.argv[2])
image, _ = fixtures.english_page(" ".join(fixtures.ENGLISH).split(), 640, 360)
image.save(os.path.join(sys.argv[2], "cap_0001.png"))
PY
status=0
output=$(cd "$work" && wine cmd /c "$(winepath -w "$program/folivex.com")" --make-pdf \
  "$(winepath -w "$pages")" --ocr eng 2>&1) || status=$?
[ "$status" = 0 ] || fault "folivex.com --make-pdf gave $status: $output"
text=$(pdftotext "$work/cap_output.pdf" - 2>/dev/null || true)
grep -q "universally" <<<"$text" || fault "the PDF of folivex.com has no text: $text"
status=0
output=$(wine cmd /c "$(winepath -w "$program/folivex.com")" --make-pdf \
  "$(winepath -w "$work/no such folder")" 2>&1) || status=$?
[ "$status" != 0 ] || fault "folivex.com --make-pdf of a missing folder gave 0"
grep -q "no such folder" <<<"$output" || fault "the failure's message did not reach the console: $output"

echo "installer_test: an upgrade keeps the user's files"
printf 'upgrade check,\xe6\x97\xa5\xe6\x9c\xac\r\n' >"$program/config.csv"
printf 'a run\r\n' >"$program/folivex.log"
mkdir -p "$program/pdfOutput/captures_1"
printf 'a page' >"$program/pdfOutput/captures_1/cap_0001.png"
cp "$program/config.csv" "$work/config.before"
wine "$setup" /S
cmp -s "$program/config.csv" "$work/config.before" || fault "the upgrade changed config.csv"
[ "$(cat "$program/folivex.log")" = $'a run\r' ] || fault "the upgrade changed folivex.log"
[ -f "$program/pdfOutput/captures_1/cap_0001.png" ] || fault "the upgrade lost pdfOutput"
[ -f "$program/folivex.exe" ] || fault "the upgrade left no folivex.exe"

echo "installer_test: silent uninstall"
wine "$program/uninstall.exe" /S
# The uninstaller runs on from a copy of itself and returns at once.
for _ in $(seq 1 120); do
  [ ! -e "$program/folivex.exe" ] && [ ! -e "$program/uninstall.exe" ] && break
  sleep 0.5
done
sleep 1
for file in folivex.exe folivex.com folivex-ocr.exe folivex_images.dll uninstall.exe tessdata \
  platforms; do
  [ ! -e "$program/$file" ] || fault "left after the uninstall: $file"
done
cmp -s "$program/config.csv" "$work/config.before" || fault "the uninstall changed config.csv"
[ -f "$program/folivex.log" ] || fault "the uninstall removed folivex.log"
[ -f "$program/pdfOutput/captures_1/cap_0001.png" ] || fault "the uninstall removed pdfOutput"
[ ! -e "$start_menu/Folivex.lnk" ] || fault "the Start-menu entry stays"
! wine reg query "$key" >/dev/null 2>&1 || fault "the Apps entry stays"

echo "installer_test: $(du -k "$setup" | cut -f1) KiB setup; $faults fault(s)"
[ "$faults" = 0 ]

#!/usr/bin/env bash
# Unpacks the Windows zip into a folder with Japanese characters in its path, runs the Wine
# end-to-end tests against its folivex.exe, then checks every PDF they made against the page
# files of its run, and the text of the searchable ones against the text of their pages. Runs
# under with_wine_desktop.sh.
#   wine_e2e.sh ZIP TEST_EXECUTABLE [GOOGLETEST_OPTIONS...]
set -euo pipefail
zip=$1
tests=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$zip" ] || { echo "wine_e2e: $zip is missing; scripts/build-windows makes it" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/folivex-wine-e2e.XXXXXX")
# FOLIVEX_E2E_KEEP=1 keeps the folder, to look at what the runs left.
[ -n "${FOLIVEX_E2E_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
program_folder="$work/フォリベックス 試験/Folivex"
mkdir -p "$program_folder"
unzip -q "$zip" -d "$program_folder"

FOLIVEX_E2E_PROGRAM=$(winepath -w "$program_folder/folivex.exe")
FOLIVEX_E2E_WORK=$(winepath -w "$work")
export FOLIVEX_E2E_PROGRAM FOLIVEX_E2E_WORK
# The pages of known text that the searchable-PDF cases show in the viewer.
/usr/bin/python3 "$here/text_book.py" pages "$work/text pages"
started=$SECONDS
wine "$tests" "$@"
/usr/bin/python3 "$here/check_pdfs.py" "$work"
/usr/bin/python3 "$here/text_book.py" check "$work"
echo "wine_e2e: $((SECONDS - started)) s"
[ -z "${FOLIVEX_E2E_KEEP:-}" ] || echo "wine_e2e: the output of the runs is in $work"

#!/usr/bin/env bash
# Runs the wine tests of edbridge.dll in a wine prefix of its own, made in a
# temporary folder and removed afterwards; no display is used.
#   run_wine_tests.sh BUILD_DIR
# BUILD_DIR holds edbridge.dll and edbridge_wine_tests.exe. The DLL is
# registered with regsvr32, the tests run, the DLL is unregistered, and the
# tests of the unregistered state run last.
set -euo pipefail
build=$(cd "$1" && pwd)

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ]; then
  echo "wine64 is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/edbridge-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

to_windows() { printf 'Z:%s' "${1//\//\\}"; }
dll=$(to_windows "$build/edbridge.dll")
export EDBRIDGE_DLL="$dll"
tests="$build/edbridge_wine_tests.exe"

timeout 180 "$wine" wineboot -i >/dev/null 2>&1
echo "regsvr32 $dll"
timeout 60 "$wine" regsvr32 /s "$dll"
timeout 120 "$wine" "$tests" --gtest_filter=-Unregistered.*
echo "regsvr32 /u $dll"
timeout 60 "$wine" regsvr32 /u /s "$dll"
timeout 120 "$wine" "$tests" --gtest_filter=Unregistered.*

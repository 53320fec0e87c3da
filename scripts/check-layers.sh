#!/usr/bin/env bash
# Checks that every engine folder includes only folders below it. The layers,
# bottom up:
#   0  base, platform
#   1  data
#   2  script
#   3  gfx, audio
#   4  world
#   5  ui
#   6  core
# A file in engine/<folder>/ may include its own folder and any folder on a
# lower layer; an include of a higher layer, or of another folder on the same
# layer (gfx <-> audio, base <-> platform), is an error. So is an engine folder
# that has no layer here, whether it holds the file or is included.
#
# Usage: scripts/check-layers.sh [ENGINE_DIR]   (default: engine/ of this tree)
#        scripts/check-layers.sh --self-test
# Prints every offending include as "file:line: ..." and exits 1 when there is
# one, 0 when there is none.
set -euo pipefail

check() {
  python3 - "$1" <<'PY'
import os
import re
import sys

LAYERS = {"base": 0, "platform": 0, "data": 1, "script": 2, "gfx": 3, "audio": 3,
          "world": 4, "ui": 5, "core": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^/">]+)/[^">]*[">]')
SUFFIXES = (".h", ".cpp", ".inc")

engine = sys.argv[1]
if not os.path.isdir(engine):
    print(f"check-layers: {engine} is not a folder", file=sys.stderr)
    sys.exit(2)
# Paths are shown from the folder that holds the engine folder.
base = os.path.dirname(os.path.abspath(engine))
folders = sorted(d for d in os.listdir(engine) if os.path.isdir(os.path.join(engine, d)))
# An include names an engine folder when the folder exists or has a layer;
# anything else (sys/, allegro/, ...) is not ours to check.
engine_folders = set(folders) | set(LAYERS)

problems = []
for folder in folders:
    top = os.path.join(engine, folder)
    if folder not in LAYERS:
        problems.append(f"{os.path.relpath(top, base)}: the folder '{folder}' has no layer")
    for root, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SUFFIXES):
                continue
            path = os.path.join(root, name)
            shown = os.path.relpath(path, base)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target == folder or target not in engine_folders:
                        continue
                    what = line.strip()
                    if target not in LAYERS:
                        problems.append(
                            f"{shown}:{number}: {folder} includes '{target}', a folder with no layer: {what}")
                        continue
                    if folder not in LAYERS:
                        continue  # reported once for the folder above
                    mine, theirs = LAYERS[folder], LAYERS[target]
                    if theirs > mine:
                        problems.append(f"{shown}:{number}: {folder} (layer {mine}) includes {target} "
                                        f"(layer {theirs}) above it: {what}")
                    elif theirs == mine:
                        problems.append(f"{shown}:{number}: {folder} (layer {mine}) includes {target} "
                                        f"on its own layer: {what}")

for p in problems:
    print(p)
if problems:
    print(f"check-layers: {len(problems)} problem(s)")
    sys.exit(1)
print(f"check-layers: {len(folders)} folders, every include goes down")
PY
}

# The checker's own cases: a small engine tree each, the exit code it must
# give and the lines it must print.
self_test() {
  local tmp failures=0
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  # case name | files (path=line ...) | exit code | expected output lines (grep -F, ";" between)
  run_case() {
    local name=$1 files=$2 want_rc=$3 want_lines=$4 dir="$tmp/$1/engine" out rc
    mkdir -p "$dir"
    local IFS=$'\n'
    for f in $files; do
      mkdir -p "$dir/$(dirname "${f%%=*}")"
      printf '%s\n' "${f#*=}" >>"$dir/${f%%=*}"
    done
    unset IFS
    set +e
    out=$(check "$dir" 2>&1)
    rc=$?
    set -e
    if [ "$rc" -ne "$want_rc" ]; then
      echo "self-test $name: exit $rc, expected $want_rc"$'\n'"$out"
      failures=$((failures + 1))
      return
    fi
    local IFS=';'
    for want in $want_lines; do
      if ! grep -qF -- "$want" <<<"$out"; then
        echo "self-test $name: no line with '$want' in"$'\n'"$out"
        failures=$((failures + 1))
      fi
    done
  }
  run_case downward $'core/a.cpp=#include "ui/b.h"\ncore/a.cpp=#include <world/c.h>\nui/b.h=#include "data/d.h"'$'\n'\
$'data/d.h=#include "platform/e.h"\nplatform/e.h=#include <sys/stat.h>' \
    0 "every include goes down"
  run_case own_folder $'gfx/a.cpp=#include "gfx/a.h"\ngfx/a.h=#include <allegro.h>' 0 "every include goes down"
  run_case upward $'data/a.cpp=// first\ndata/a.cpp=#include "core/fatal.h"\nscript/b.h=  #  include <ui/input.h>' \
    1 "a.cpp:2: data (layer 1) includes core (layer 6) above it;"\
"b.h:1: script (layer 2) includes ui (layer 5) above it;2 problem(s)"
  run_case same_layer $'gfx/a.cpp=#include "audio/mixer.h"\nplatform/b.inc=#include "base/log.h"' \
    1 "a.cpp:1: gfx (layer 3) includes audio on its own layer;"\
"b.inc:1: platform (layer 0) includes base on its own layer"
  run_case unknown_folder $'net/a.cpp=#include "net/a.h"\nui/b.cpp=#include "net/a.h"' \
    1 "the folder 'net' has no layer;b.cpp:1: ui includes 'net', a folder with no layer"
  run_case other_files $'core/notes.txt=#include "core/x.h"\ndata/CMakeLists.txt=#include "core/x.h"' \
    0 "every include goes down"
  if [ "$failures" -ne 0 ]; then
    echo "check-layers self-test: $failures failure(s)"
    return 1
  fi
  echo "check-layers self-test: every case passed"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
else
  check "${1:-$(cd "$(dirname "$0")/.." && pwd)/engine}"
fi

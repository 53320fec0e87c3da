#!/bin/sh
# Runs the engine in GAME_DIR on a private virtual X display (the caller's
# environment goes with it) and, once the game has written the file MARKER
# (its script is about to open a loop that waits on its own), waits SECONDS
# more and sends the engine SIGTERM. Prints "rc=N ms=M", M being the
# milliseconds from the signal to the end, or "hung" when it has not ended
# within 5 seconds (it is killed then). The engine's output is left in
# GAME_DIR/engine.out.
engine=$1
dir=$2
marker=$3
seconds=$4
if [ -z "$XVFB_PID" ]; then
  exec sh "$(dirname "$0")/with-xvfb.sh" sh "$0" "$@"
fi
cd "$dir" || exit 1
rm -f "$marker"
"$engine" </dev/null >engine.out 2>&1 &
pid=$!
n=0
until [ -e "$marker" ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ $n -ge 400 ]; then
    echo "no $marker"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
  fi
  n=$((n + 1))
  sleep 0.05
done
sleep "$seconds"
start=$(date +%s%N)
kill -TERM "$pid"
n=0
state=
while [ $n -lt 500 ]; do
  # A finished engine stays a zombie until waited for: look at its state.
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = "Z" ] && break
  n=$((n + 1))
  sleep 0.01
done
end=$(date +%s%N)
if [ -n "$state" ] && [ "$state" != "Z" ]; then
  echo "hung"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  exit 0
fi
wait "$pid"
rc=$?
echo "rc=$rc ms=$(( (end - start) / 1000000 ))"

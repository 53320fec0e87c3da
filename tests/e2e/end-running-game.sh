#!/bin/sh
# Runs the engine in GAME_DIR on a private virtual X display and, once its
# main loop runs, ends it from outside: "lose-display" kills the X server,
# "INT" or "TERM" sends that signal to the engine. Prints "rc=N" when the
# engine then ends within 10 seconds, else "hung" (and kills it). The
# engine's output is left in GAME_DIR/engine.out.
engine=$1
dir=$2
how=$3
# Under the private display of with-xvfb.sh, which names its server.
if [ -z "$XVFB_PID" ]; then
  exec sh "$(dirname "$0")/with-xvfb.sh" sh "$0" "$@"
fi
server=$XVFB_PID
tmp=$(mktemp -d) || exit 1
cd "$dir" || exit 1
QAV_TRACE="$tmp/trace" "$engine" </dev/null >engine.out 2>&1 &
pid=$!
n=0
until grep -q "^main loop" "$tmp/trace" 2>/dev/null; do
  if ! kill -0 "$pid" 2>/dev/null || [ $n -ge 200 ]; then
    echo "no main loop"
    kill -9 "$pid" 2>/dev/null
    exit 1
  fi
  n=$((n + 1))
  sleep 0.05
done
sleep 0.3
case "$how" in
  lose-display) kill -TERM "$server" ;;
  *) kill -"$how" "$pid" ;;
esac
n=0
while kill -0 "$pid" 2>/dev/null && [ $n -lt 100 ]; do
  # A finished engine stays a zombie until waited for: look at its state.
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
  [ "$state" = "Z" ] && break
  n=$((n + 1))
  sleep 0.1
done
if [ "$state" != "Z" ] && kill -0 "$pid" 2>/dev/null; then
  echo "hung"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
else
  wait "$pid"
  echo "rc=$?"
fi
cp "$tmp/trace" "$dir/trace.txt" 2>/dev/null
rm -rf "$tmp"

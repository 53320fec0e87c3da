#!/bin/sh
# Runs a command on a private virtual X display. The server picks a free
# display number itself (-displayfd), so parallel tests never race for one.
# The command finds the server's process in XVFB_PID.
tmp=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" 2>"$tmp/log" &
server=$!
n=0
while [ ! -s "$tmp/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ $n -ge 200 ]; then
    echo "with-xvfb: the virtual display did not start" >&2
    cat "$tmp/log" >&2
    rm -rf "$tmp"
    exit 1
  fi
  n=$((n + 1))
  sleep 0.05
done
XVFB_PID=$server DISPLAY=:$(tr -d '\n' < "$tmp/display") "$@"
rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$tmp"
exit $rc

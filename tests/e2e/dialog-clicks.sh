#!/bin/sh
# Plays the dialogs of the game in GAME_DIR as a person would, on a private
# virtual X display: keys typed and plain clicks (press and release at once)
# sent with xdotool at the engine's window. The game's script saves on "s",
# opens the restore dialog on "r", writes what it holds on "w", writes
# after_cancel.txt on "x" and asks whether to quit on "q" (writing stayed.txt
# when the answer is no). Positions are game pixels of the 320 x 200 screen,
# scaled to the window. Prints one line per step and "rc=N" at the end.
engine=$1
dir=$2
if [ -z "$XVFB_PID" ]; then
  exec sh "$(dirname "$0")/with-xvfb.sh" sh "$0" "$@"
fi
cd "$dir" || exit 1
"$engine" </dev/null >engine.out 2>&1 &
pid=$!

fail() {
  echo "failed: $1"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
}
wait_for() {
  n=0
  until [ -e "$1" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the engine ended before $1"
    [ $n -ge 200 ] && fail "no $1"
    n=$((n + 1))
    sleep 0.05
  done
}
press() {
  xdotool key "$1"
  sleep 0.3
}
click_at() {
  xdotool mousemove $((ox + $1 * scale)) $((oy + $2 * scale))
  sleep 0.3
  xdotool click 1
  sleep 0.5
}

window=
n=0
while [ -z "$window" ]; do
  window=$(xdotool search --name "Clicks" 2>/dev/null | head -1)
  [ $n -ge 200 ] && fail "no window"
  n=$((n + 1))
  sleep 0.05
done
sleep 1
# The library shows the picture in a window of its own size inside one that
# covers the screen (or, windowed, in the named window): its corner on the
# screen.
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
width=${geometry%x*}
scale=$((width / 320))
[ "$scale" -ge 1 ] || scale=1
corner=$(xwininfo -root -tree | grep "(has no name)" | grep " ${geometry}+" | head -1 | awk '{print $NF}')
if [ -z "$corner" ]; then
  corner=$(xdotool getwindowgeometry "$window" | awk '/Position/ {split($2, a, ","); print "+" a[1] "+" a[2]}')
fi
ox=$(echo "$corner" | cut -d+ -f2)
oy=$(echo "$corner" | cut -d+ -f3)
# Without a window manager the keyboard goes to the window under the pointer.
xdotool mousemove $((ox + 160 * scale)) $((oy + 100 * scale))
sleep 0.3

press s
wait_for saved.txt
echo "saved"

# RESTORE: the save in the list, then the button.
rm -f open.txt
press r
wait_for open.txt
sleep 0.5
click_at 100 75
click_at 225 50
# The restore reads the save and enters its room; keys typed meanwhile are
# dropped with it.
sleep 1.5
press w
wait_for value.dat
echo "restored"

# CANCEL: the dialog closes, and the next key reaches the script.
rm -f open.txt
press r
wait_for open.txt
sleep 0.5
click_at 225 63
press x
wait_for after_cancel.txt
echo "cancelled"

# The quit question: no, and the game goes on; then yes.
rm -f open.txt
press q
wait_for open.txt
sleep 0.5
click_at 195 110
wait_for stayed.txt
echo "stayed"
rm -f open.txt
press q
wait_for open.txt
sleep 0.5
click_at 120 110
n=0
while kill -0 "$pid" 2>/dev/null; do
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
  [ "$state" = "Z" ] && break
  [ $n -ge 100 ] && fail "the yes button did not quit"
  n=$((n + 1))
  sleep 0.05
done
wait "$pid"
echo "rc=$?"

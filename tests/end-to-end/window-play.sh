#!/bin/sh
# Plays a new game in the player's window with real pointer events (xdotool
# on the X display xvfb-run gives): the window resized round the title (the
# picture keeps its shape, tests/end-to-end/window-shot.py reads it back),
# the title's Play, a press on level 1's
# launcher, a drag and the release with the pull of the level's hint, which
# wins it; the result panel's Next and level 2 won with a hint bought from
# its hud's menu; then the result panel's way back to the level select, its
# Settings and the Russian language. The player runs in real time; every
# step waits for what the player writes (its verbose console, its captured
# frames, its saved settings), each wait bounded, so a slow machine is only
# slower. Exits 0 with the player ended normally by SIGTERM, else 1 with the
# step that failed.
#   window-play.sh PLAYER DATA WORK   (saves in WORK/config, output in WORK/player.log)
set -u
player=$1 data=$2 work=$3
log=$work/player.log frames=$work/frames prefs=$work/config/velto3d/PlayerPrefs.txt
mkdir -p "$work/config" "$work/documents" "$frames"

XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/documents "$player" --window --verbose --data "$data" \
  -screenWidth 640 -screenHeight 960 --capture "$frames" --capture-every 2 >"$log" 2>&1 &
pid=$!

fail() {
  echo "window-play: $*"
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  exit 1
}

# The number of the last frame captured; 0 before the first.
last_frame() {
  newest=$(ls "$frames" 2>/dev/null | grep '^frame_[0-9]*\.png$' | tail -1)
  newest=${newest#frame_}
  newest=${newest%.png}
  echo $((1${newest:-00000} - 100000))
}

# until_true SECONDS COMMAND...: runs the command every 50 ms until it
# succeeds (0) or the seconds pass (1); the player's end fails the run.
until_true() {
  limit=$(($1 * 20))
  shift
  tries=0
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || fail "the player ended early; its output:
$(cat "$log")"
    [ "$tries" -ge "$limit" ] && return 1
    sleep 0.05
    tries=$((tries + 1))
  done
  return 0
}

frame_reached() { [ "$(last_frame)" -ge "$1" ]; }
# after_frames N: waits until N more frames (captured every second one) were drawn.
after_frames() {
  target=$(($(last_frame) + $1))
  until_true 120 frame_reached "$target" || fail "no frame $target within 120 s"
}
lines_reached() { [ "$(grep -c "$1" "$log")" -ge "$2" ]; }
line_or_frame() { lines_reached "$1" "$2" || frame_reached "$3"; }
# seen PATTERN COUNT FRAMES: waits until the console holds COUNT lines
# matching PATTERN (0) or FRAMES more frames were drawn without them (1).
seen() {
  target=$(($(last_frame) + $3))
  until_true 120 line_or_frame "$1" "$2" "$target" || fail "no frame $target within 120 s"
  lines_reached "$1" "$2"
}
language_saved() { grep -q "^i language $1\$" "$prefs" 2>/dev/null; }

# at X Y: the pointer to a point of the window (its points, 320 x 480).
at() { xdotool mousemove --window "$window" "$1" "$2" || fail "xdotool could not move the pointer"; }
click() {
  at "$1" "$2"
  after_frames 2
  xdotool mousedown 1
  after_frames 4
  xdotool mouseup 1
  after_frames 4
}

window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Velto$' | head -1)
[ -n "$window" ] || fail "no window named Velto within 120 s"

# The picture keeps its shape in a window of another shape: the title's
# logo circle (its orange, above the Play button) measured in the window's
# pixels at 320 x 480, then at 480 x 480 (black bars beside it, the circle
# as big and round, 80 points to the right) and 320 x 600 (60 points down).
shot() { python3 "$(dirname "$0")/window-shot.py" "$window" 247 160 42 0.57 || fail "no picture of the window"; }
until_true 120 frame_reached 150 || fail "no frame 150 within 120 s"
set -- $(shot)
[ "$1 $2" = "320 480" ] && [ "$3" -ge 0 ] || fail "no logo circle in the window: $*"
left=$3 top=$4 width=$(($5 - $3)) height=$(($6 - $4))
near() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }
near "$width" "$height" || fail "the logo circle is not round: $*"
xdotool windowsize "$window" 480 480 || fail "xdotool could not resize the window"
after_frames 10
set -- $(shot)
near $(($5 - $3)) "$width" && near $(($6 - $4)) "$height" && near "$3" $((left + 80)) && near "$4" "$top" ||
  fail "in a wider window the circle is $*, not $width x $height at $((left + 80)), $top"
awk -v l="$8" -v r="$9" 'BEGIN { exit !(l > 0.95 && r > 0.95) }' || fail "the bars beside the picture are not black: $*"
xdotool windowsize "$window" 320 600 || fail "xdotool could not resize the window"
after_frames 10
set -- $(shot)
near $(($5 - $3)) "$width" && near $(($6 - $4)) "$height" && near "$3" "$left" && near "$4" $((top + 60)) ||
  fail "in a taller window the circle is $*, not $width x $height at $left, $((top + 60))"
xdotool windowsize "$window" 480 480 || fail "xdotool could not resize the window"
after_frames 10

# The title's Play (it answers once the splash has handed over) starts level
# 1, clicked through the bars: 80 points right of its place in the picture.
started=0
for try in 1 2 3 4 5 6 7 8 9 10; do
  click 240 325
  if seen "^Level started" 1 60; then started=1; break; fi
done
[ "$started" = 1 ] || fail "Play did not start a level"
xdotool windowsize "$window" 320 480 || fail "xdotool could not resize the window"
after_frames 30

# The throw: a press on the launcher, where the body appears at (-3, -7.1),
# the drag to the body's place minus the pull (0.408, 1.726), the release
# (the camera shows about 19.98 points per world unit, world (0, -0.063) at
# the window's middle).
at 100.08 380.57
after_frames 2
xdotool mousedown 1
after_frames 4
for point in "98.04 389.19" "96.00 397.81" "93.96 406.43" "91.93 415.05"; do
  at $point
  after_frames 2
done
after_frames 2
xdotool mouseup 1
until_true 120 lines_reached "^Level won" 1 || fail "level 1 was not won within 120 s"
after_frames 40

# The won panel's Next starts level 2; its hud's Menu, then Hint: the hint
# bought with one of the player's hints throws the level's hint, which wins it.
started=0
for try in 1 2 3 4 5; do
  click 160 340
  if seen "^Level started" 2 60; then started=1; break; fi
done
[ "$started" = 1 ] || fail "the won panel's Next did not start level 2"
after_frames 30
bought=0
for try in 1 2 3; do
  click 290 20
  after_frames 20
  click 47 85
  if seen "^Level won" 2 240; then bought=1; break; fi
done
[ "$bought" = 1 ] || fail "level 2 was not won with its hint"
after_frames 40

# The result panel's Levels goes to the menu's level select.
menus=$(grep -c "^Unloading .* Unused Serialized files" "$log")
back=0
for try in 1 2 3 4 5; do
  click 222.5 395
  if seen "^Unloading .* Unused Serialized files" $((menus + 1)) 60; then back=1; break; fi
done
[ "$back" = 1 ] || fail "the result panel's Levels did not leave the level"
after_frames 40

# Its Settings, then Russian: the settings store the language at once.
changed=0
for try in 1 2 3 4 5; do
  click 264.5 23
  after_frames 20
  click 160 274
  if until_true 10 language_saved 30; then changed=1; break; fi
done
[ "$changed" = 1 ] || fail "the language was not changed"
after_frames 10

kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "window-play: the player ended with $status"; exit 1; }
exit 0

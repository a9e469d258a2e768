#!/bin/bash
# The editor's acceptance run in a real window: "velmora --editor --track
# quarnridge" in a fresh Xvfb screen of 1024 x 768 with a home folder of its
# own, driven with xdotool (the panel's rows are 18 pixels apart at this
# size), a screenshot at each step into OUT (default build/editor_acceptance):
# the top view, a Raise stroke held and released, undo and the stroke again,
# grass painted across the start straight, a hay bale picked, copied and the
# copy dragged, a decal placed, "Saved!", "Pov!", the exit code after
# SIGTERM; then the race on the edited track from its home copy.
# Usage: tools/editor_acceptance.sh [OUT]. Needs xvfb, xdotool, x11-apps and
# imagemagick. The pointer is moved relatively as well, which is what SDL's
# global pointer state follows under Xvfb.
set -u
cd "$(dirname "$0")/.."
if [ -z "${ACCEPT_INNER:-}" ]; then
  out=${1:-build/editor_acceptance}
  mkdir -p "$out"
  export OUT=$(cd "$out" && pwd) XDG_DATA_HOME=$(mktemp -d) SDL_AUDIODRIVER=dummy ACCEPT_INNER=1
  xvfb-run -a -s "-screen 0 1024x768x24" "$0"
  echo "home copy of the track:"; ls -l "$XDG_DATA_HOME/Velmora/quarnridge"
  ACCEPT_INNER=2 xvfb-run -a -s "-screen 0 1024x768x24" "$0"
  exit 0
fi
out=$OUT
if [ "$ACCEPT_INNER" = 2 ]; then
  ./build/velmora --track quarnridge > "$out/race.log" 2>&1 & pid=$!
  sleep 10; xdotool key Escape; sleep 3
  xwd -root -silent | convert xwd:- "$out/8-race.png" && echo "saved 8-race"
  kill -TERM $pid; wait $pid; echo "exit code $?"
  exit 0
fi
shot() { sleep 0.4; xwd -root -silent | convert xwd:- "$out/$1.png" && echo "saved $1"; }
mv() { xdotool mousemove $1 $2; sleep 0.1; xdotool mousemove_relative 1 1; sleep 0.3; }
click() { mv $1 $2; xdotool click 1; sleep 0.4; }
drag() {  # x0 y0 x1 y1 steps, left held at the end
  mv $1 $2; xdotool mousedown 1; sleep 0.2
  for i in $(seq 1 "$5"); do
    xdotool mousemove_relative -- $(( ($3 - $1) / $5 )) $(( ($4 - $2) / $5 )); sleep 0.08
  done
}
./build/velmora --editor --track quarnridge > $out/game.log 2>&1 & pid=$!
sleep 8
xdotool key Escape; sleep 1; xdotool key Tab; sleep 2
mv 600 600; shot 1-top-view
click 140 382                       # Radius about 16 pixels
drag 429 329 499 329 15; shot 2a-raise-held
xdotool mouseup 1; shot 2b-raise-released
mv 600 600; xdotool key BackSpace; sleep 2; shot 2c-undo
drag 429 329 499 329 15; xdotool mouseup 1; shot 2d-raise-again
click 119 257                       # Tilemap Edit
mv 200 436; xdotool key Right Right; sleep 0.3
drag 469 214 469 312 25; sleep 1; xdotool mouseup 1; shot 3-tiles
click 119 239                       # Statues
click 513 231; shot 4a-picked
mv 559 359; xdotool key d; sleep 0.3; shot 4b-copied
drag 559 359 589 369 10; xdotool mouseup 1; shot 4c-dragged
click 119 275                       # Decals
click 419 261; shot 5-decal
mv 700 600; xdotool key s; shot 6a-saved
xdotool key p; shot 6b-pov
xdotool key Tab; sleep 1; shot 7-out
kill -TERM $pid; wait $pid; echo "exit code $?"

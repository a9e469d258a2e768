#!/bin/bash
# The editor's acceptance run in a real window: "velmora --editor --track
# quarnridge" in a fresh Xvfb screen of 1024 x 768 with a home folder of its
# own, driven with xdotool (the panel's rows are 18 pixels apart at this
# size), a screenshot at each step into OUT (default build/editor_acceptance):
# the top view, a Raise stroke held and released, undo and the stroke again,
# grass painted across the start straight, a hay bale picked, copied and the
# copy dragged, a decal placed (all where the chase camera at the start
# looks: the first rider lines up at the top of the start straight), "Saved!", "Pov!", the exit code after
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
  echo "home copy of the track: $XDG_DATA_HOME/Velmora/quarnridge"; ls -l "$XDG_DATA_HOME/Velmora/quarnridge"
  ACCEPT_INNER=2 xvfb-run -a -s "-screen 0 1024x768x24" "$0"
  exit 0
fi
out=$OUT
if [ "$ACCEPT_INNER" = 2 ]; then
  ./build/velmora --track quarnridge > "$out/race.log" 2>&1 & pid=$!
  sleep 10; xdotool key Escape; sleep 3
  xwd -root -silent | convert xwd:- "$out/8a-race-bike.png" && echo "saved 8a-race-bike"
  xdotool key Tab; sleep 2
  xwd -root -silent | convert xwd:- "$out/8b-race-chase.png" && echo "saved 8b-race-chase"
  kill -TERM $pid; wait $pid; echo "exit code $?"
  # With --warp the robot riding for the player laps the edited track.
  ./build/velmora --track quarnridge --warp > "$out/warp.log" 2>&1 & pid=$!
  sleep 10; xdotool key Escape; sleep 20
  xwd -root -silent | convert xwd:- "$out/9-warp.png" && echo "saved 9-warp"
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
drag 329 199 379 199 15; shot 2a-raise-held
xdotool mouseup 1; shot 2b-raise-released
mv 600 600; xdotool key BackSpace; sleep 2; shot 2c-undo
drag 329 199 379 199 15; xdotool mouseup 1; shot 2d-raise-again
click 119 257                       # Tilemap Edit
mv 200 436; xdotool key Right Right; sleep 0.3
drag 364 214 364 312 25; sleep 1; xdotool mouseup 1; shot 3-tiles
click 119 239                       # Statues
click 513 231; shot 4a-picked
mv 364 212; xdotool key d; sleep 0.3; shot 4b-copied
drag 364 212 367 215 3; xdotool mouseup 1; shot 4c-dragged
click 119 275                       # Decals
click 359 235; shot 5-decal
mv 700 600; xdotool key s; shot 6a-saved
xdotool key p; shot 6b-pov
xdotool key Tab; sleep 1; shot 7-out
kill -TERM $pid; wait $pid; echo "exit code $?"

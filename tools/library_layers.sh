#!/bin/sh
# The render folder is two libraries: its base (the capability probe, the
# shader switch and programs, the counters, the listener), which the
# assets, the ground and the physics call, and the drawing above them,
# which calls those folders. This check fails when a lower library uses a
# symbol the drawing defines: the two would then call each other, a cycle.
# Usage: library_layers.sh BUILD_DIR
set -e
build="$1"
drawing="$build/render/libvelmora_render.a"
[ -f "$drawing" ] || { echo "no $drawing" >&2; exit 1; }
defined=$(mktemp)
used=$(mktemp)
trap 'rm -f "$defined" "$used"' EXIT
nm --defined-only --format=posix "$drawing" 2>/dev/null | awk '$2 ~ /^[TDBRVWGS]$/ {print $1}' | sort -u >"$defined"
status=0
for lower in platform files assets terrain physics render_base; do
  folder=${lower%_base}
  library="$build/$folder/libvelmora_$lower.a"
  [ -f "$library" ] || continue
  nm -u --format=posix "$library" 2>/dev/null | awk '{print $1}' | sort -u >"$used"
  calls=$(comm -12 "$used" "$defined")
  if [ -n "$calls" ]; then
    echo "velmora_$lower calls the drawing:" >&2
    echo "$calls" | c++filt >&2
    status=1
  fi
done
exit $status

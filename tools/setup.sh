#!/bin/sh
# Installs the Debian packages the build needs when any are missing.
# Sourced by tools/play.sh and tools/test.sh.
velmora_packages="cmake ninja-build g++ pkg-config libsdl2-dev libode-dev libpng-dev zlib1g-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0 libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool clang-14 libclang-rt-14-dev libfreetype-dev fonts-dejavu-core"
velmora_missing=""
for p in $velmora_packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || velmora_missing="$velmora_missing $p"
done
if [ -n "$velmora_missing" ]; then
  echo "Installing:$velmora_missing"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq || exit 1
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq $velmora_missing || exit 1
fi
velmora_jobs=${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 4)}

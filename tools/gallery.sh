#!/usr/bin/env bash
# Builds the gallery and writes the pictures of every framework window, at 96 and 144 dpi under each
# stock skin, into a folder (default: build/gallery/<dpi>/<skin>/NAME.png). On the current display;
# without DISPLAY an Xvfb of its own is started (with the pinned fonts of the test suite).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TEMBROLA_BUILD_DIR:-$root/build}
out=${1:-$build/gallery}
jobs=${TEMBROLA_JOBS:-$(nproc)}
cmake -S "$root" -B "$build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTEMBROLA_SANITIZE=ON -DTEMBROLA_TESTS=ON >/dev/null
cmake --build "$build/test" -j "$jobs" --target gallery
scratch=$(mktemp -d /tmp/tembrola-gallery.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  sed "s|@CACHE@|$scratch/fontconfig|" "$root/tools/fonts.conf.in" > "$scratch/fonts.conf"
  export FONTCONFIG_FILE="$scratch/fonts.conf"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$scratch/display")"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
status=0
for dpi in 96 144; do
  for skin in Hyperborean Linen Nocturne; do
    "$build/test/tools/gallery/gallery" --out "$out/$dpi/$skin" --dpi "$dpi" --skin "$skin" >/dev/null || status=1
  done
done
echo "gallery: pictures in $out"
exit $status

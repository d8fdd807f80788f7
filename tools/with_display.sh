#!/usr/bin/env bash
# Runs one test on an X server of its own (Xvfb, the screen tools/test.sh gives the rest), with a HOME,
# XDG folders and runtime folder of its own: tests that move the pointer, the focus and the clipboard,
# or start the program, then run side by side instead of taking turns on one display. The fonts and
# their cache stay those of the caller. Usage: with_display.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tembrola-display.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb writes its display number to the pipe once it accepts clients.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 60 number <"$scratch/display" || [ -z "$number" ]; then
  echo "with_display: Xvfb did not start" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

"$@"

#!/usr/bin/env bash
# Runs one test on an X server of its own (Xvfb, the screen tools/test.sh gives the rest), with a HOME,
# XDG folders and runtime folder of its own: tests that move the pointer, the focus and the clipboard,
# or start the program, then run side by side instead of taking turns on one display. The fonts and
# their cache stay those of the caller. Usage: with_display.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/test_env.sh"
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

xvfb_start "$scratch" || exit 1
home_make "$scratch"
"$@"

# Sourced by tools/test.sh and tools/with_display.sh: the pieces of the tests' pinned environment.

# A fresh HOME with its XDG folders and a private runtime folder, all under the folder $1.
home_make() {
  export HOME="$1/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
  export XDG_RUNTIME_DIR="$1/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
}

# Starts an Xvfb on a display number of its own, its log in the folder $1, and exports DISPLAY once it
# accepts clients (it writes its number to a pipe then); sets xvfb_pid. False when it does not start.
# The server has no GLX: nothing of ours draws with OpenGL, and GLX's software renderer (Mesa's, on
# LLVM) is set up at each start, which made a start cost twice the CPU (one server per x11 test).
xvfb_start() {
  mkfifo "$1/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset -extension GLX 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb_pid=$!
  local number=""
  if ! read -r -t 60 number <"$1/display" || [ -z "$number" ]; then
    echo "test: Xvfb did not start" >&2
    cat "$1/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on its seed corpus and fresh inputs.
# usage: run_fuzz.sh BINARY SEED_DIR SECONDS
set -euo pipefail
binary=$1 seeds=$2 seconds=$3
[ -x "$binary" ] || { echo "fuzz: $binary was not built (run the fuzz build first)" >&2; exit 1; }
work=$(mktemp -d /tmp/tembrola-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
dirs=("$work")
[ -d "$seeds" ] && dirs+=("$seeds")
# Run as a child (not exec) so that the trap removes the corpus folder when the run ends.
status=0
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dirs[@]}" || status=$?
exit "$status"

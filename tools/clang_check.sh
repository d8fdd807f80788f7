#!/usr/bin/env bash
# Compiles every source of a configured clang tree with the compiler's front end alone (-fsyntax-only):
# code that clang refuses and g++ accepts is found in a minute or two, without objects (but the tree's
# precompiled headers), links or a warm compiler cache. The tree must have been configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON.
# usage: clang_check.sh TREE JOBS
set -euo pipefail
tree=$1 jobs=$2
[ -f "$tree/compile_commands.json" ] || { echo "clang check: $tree has no compile_commands.json" >&2; exit 1; }
# The precompiled headers that the compile commands name are the only outputs the check builds.
pch=$(ninja -C "$tree" -t targets all | sed -n 's/^\([^:]*\.pch\): .*/\1/p')
if [ -n "$pch" ]; then
  ninja -C "$tree" -j "$jobs" $pch >/dev/null
fi
commands=$(mktemp /tmp/tembrola-clang-check.XXXXXX)
trap 'rm -f "$commands"' EXIT
# Each compile command without its outputs (-o, the dependency file) and with -fsyntax-only, NUL-separated.
python3 - "$tree/compile_commands.json" >"$commands" <<'EOF'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    words = shlex.split(entry["command"])
    if "-emit-pch" in words:
        continue  # a precompiled header, built above
    kept, skip = [words[0], "-fsyntax-only"], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD"):
            kept.append(word)
    sys.stdout.write("cd %s && %s\0" % (shlex.quote(entry["directory"]), " ".join(map(shlex.quote, kept))))
EOF
count=$(tr -cd '\0' <"$commands" | wc -c)
echo "clang check: $count sources"
xargs -0 -P "$jobs" -n 1 bash -c <"$commands"

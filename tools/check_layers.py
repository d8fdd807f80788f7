#!/usr/bin/env python3
"""Each source folder is a layer and may include only itself and the layers below it; a lower layer that
must reach up declares a hook that the higher layer installs. Lists every include that runs upward and
exits non-zero when there is one."""
import pathlib
import re
import sys

# The layers from the bottom up. Folders in one entry are one layer: the core types and the container
# templates hold each other (strings in vectors, vectors of strings). Networking needs nothing of the
# window system, so it sits below the drawing layer, and the dialogs, which hold the network layer's
# windows, stand on it.
LAYERS = [
    ["framework/os"],
    ["framework/core", "framework/containers"],
    ["framework/platform"],
    ["framework/persistence"],
    ["framework/net"],
    ["framework/drawing"],
    ["framework/skins"],
    ["framework/window"],
    ["framework/controls"],
    ["framework/dialogs"],
    ["framework/interface_editor"],
    ["framework/help"],
    ["app/audio"],
    ["app"],
]
INCLUDE = re.compile(r'^#include "((?:framework|app)/[^"]+)"', re.M)


def rank(path):
    best, length = -1, -1
    for index, folders in enumerate(LAYERS):
        for folder in folders:
            if path.startswith(folder + "/") and len(folder) > length:
                best, length = index, len(folder)
    return best


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    problems = []
    for folders in LAYERS:
        for folder in folders:
            for source in sorted((root / folder).rglob("*")):
                if source.suffix not in (".h", ".cpp"):
                    continue
                name = source.relative_to(root).as_posix()
                own = rank(name)
                text = source.read_text(encoding="utf-8", errors="replace")
                for match in INCLUDE.finditer(text):
                    target = rank(match.group(1))
                    if target > own:
                        line = text.count("\n", 0, match.start()) + 1
                        problems.append(f"{name}:{line} includes {match.group(1)} "
                                        f"({' '.join(LAYERS[target])} is above {' '.join(LAYERS[own])})")
    for problem in sorted(set(problems)):
        print(problem)
    if problems:
        return 1
    print("layers: no include runs upward")
    return 0


if __name__ == "__main__":
    sys.exit(main())

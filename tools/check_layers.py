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
    ["framework/desktop"],
    ["framework/skins"],
    ["framework/window"],
    ["framework/controls"],
    ["framework/dialogs"],
    ["framework/interface_editor"],
    ["framework/help"],
    ["app/audio/tags"],
    ["app/audio/codecs"],
    ["app/audio/cd"],
    ["app/audio/windows"],
    # The application: what runs without a window (tb_app_core) below the windows (tb_app).
    ["app/library"],
    ["app/playlist"],
    ["app/library_tools"],
    ["app/commands"],
    ["app/remote"],
    ["app/tools"],
    ["app/main_window"],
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


def circles(edges):
    """The include circles between folders: each as a list of folders, the first repeated at the end."""
    found, state = [], {}

    def visit(folder, path):
        state[folder] = "open"
        for target in sorted(edges.get(folder, ())):
            if state.get(target) == "open":
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                visit(target, path + [target])
        state[folder] = "done"

    for folder in sorted(edges):
        if folder not in state:
            visit(folder, [folder])
    return found


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    problems = []
    # Folder-to-folder includes of the application, for the circle check: no two of its folders may
    # include each other, directly or through others. (The folders of one framework library, such as
    # framework/dialogs/builder and framework/dialogs/pickers, are parts of one layer and may.)
    edges = {}
    for folders in LAYERS:
        for folder in folders:
            for source in sorted((root / folder).rglob("*")):
                if source.suffix not in (".h", ".cpp"):
                    continue
                name = source.relative_to(root).as_posix()
                own = rank(name)
                text = source.read_text(encoding="utf-8", errors="replace")
                for match in INCLUDE.finditer(text):
                    here, there = name.rsplit("/", 1)[0], match.group(1).rsplit("/", 1)[0]
                    if here != there and here.startswith("app/") and there.startswith("app/"):
                        edges.setdefault(here, set()).add(there)
                    target = rank(match.group(1))
                    if target > own:
                        line = text.count("\n", 0, match.start()) + 1
                        problems.append(f"{name}:{line} includes {match.group(1)} "
                                        f"({' '.join(LAYERS[target])} is above {' '.join(LAYERS[own])})")
    for circle in circles(edges):
        problems.append("include circle: " + " -> ".join(circle))
    for problem in sorted(set(problems)):
        print(problem)
    if problems:
        return 1
    print("layers: no include runs upward and no folders include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main())

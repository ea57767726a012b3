#!/usr/bin/env python3
"""Checks that every folder of the program's sources includes only itself and the folders below
it. The folders, lowest first (the README's layout section says why):

    common, platform, game, features, update, updater, ui, app

A folder may include any folder lower in the list, never a higher one, and no folder outside it.
Usage: include_layers.py SOURCE_ROOT   (prints each upward include; exit code 1 when there is one)
"""
import re
import sys
from pathlib import Path

LAYERS = ["common", "platform", "game", "features", "update", "updater", "ui", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def upward_includes(root: Path) -> list[str]:
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".in"} or not path.is_file():
            continue
        folder = path.relative_to(root).parts[0]
        if folder not in LAYERS:
            faults.append(f"{path.relative_to(root)}: the folder {folder!r} has no place in the layers")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if target not in LAYERS:
                continue  # a file of a library, such as "pugixml.hpp" with a folder
            if LAYERS.index(target) > LAYERS.index(folder):
                faults.append(f"{path.relative_to(root)}: {folder}/ includes {target}/, which is above it")
    return faults


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(sys.argv[1])
    if not root.is_dir():
        print(f"no such folder: {root}", file=sys.stderr)
        return 2
    faults = upward_includes(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

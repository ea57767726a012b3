#!/usr/bin/env python3
"""Checks that every folder of the program's sources includes only itself and the folders it
builds on, the same graph as the folders' libraries link (src/*/CMakeLists.txt), which makes an
upward include fail to compile as well. This check names the file and the folder at once.

    common                       both programs
    platform -> common           both programs
    install  -> platform         both programs: the install as it lies on disk
    updater  -> install          the Updater (top)
    base     -> platform         Ravkit's texts, periods, program services, binding table
    game     -> base
    features -> game
    update   -> base, install
    ui       -> features, update
    app      -> ui, install      Ravkit (top)

A folder may include what it builds on and, through it, everything below that; nothing else.
Usage: include_layers.py SOURCE_ROOT   (prints each include out of place; exit code 1 when there is one)
"""
import re
import sys
from pathlib import Path

BUILDS_ON = {
    "common": [],
    "platform": ["common"],
    "install": ["platform"],
    "updater": ["install"],
    "base": ["platform"],
    "game": ["base"],
    "features": ["game"],
    "update": ["base", "install"],
    "ui": ["features", "update"],
    "app": ["ui", "install"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def reachable(folder: str) -> set[str]:
    seen = {folder}
    todo = [folder]
    while todo:
        for below in BUILDS_ON[todo.pop()]:
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen


def misplaced_includes(root: Path) -> list[str]:
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".in"} or not path.is_file():
            continue
        folder = path.relative_to(root).parts[0]
        if folder not in BUILDS_ON:
            faults.append(f"{path.relative_to(root)}: the folder {folder!r} has no place in the layers")
            continue
        allowed = reachable(folder)
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if target not in BUILDS_ON:
                continue  # a file of a library, such as "pugixml.hpp" with a folder
            if target not in allowed:
                faults.append(f"{path.relative_to(root)}: {folder}/ includes {target}/, which it does not build on")
    return faults


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(sys.argv[1])
    if not root.is_dir():
        print(f"no such folder: {root}", file=sys.stderr)
        return 2
    faults = misplaced_includes(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

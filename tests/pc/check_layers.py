#!/usr/bin/env python3
"""The simulated PC's folders in layers: a file under src/pc/FOLDER/ includes
only headers of its own folder and of the folders below it. A folder not in
the order fails too, so a new one has to take its place in it.

Usage: check_layers.py SRC_PC_DIRECTORY
"""
import pathlib
import re
import sys

# From the bottom up.
LAYERS = ["ground", "adapters", "board", "bios", "dos", "machine", "cpu"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"pc/([^/"]+)/[^"]*"', re.MULTILINE)


def faults(root: pathlib.Path) -> list[str]:
    found = []
    folders = sorted(p for p in root.iterdir() if p.is_dir())
    if not folders:
        return [f"{root}: no folders to check"]
    for folder in folders:
        if folder.name not in LAYERS:
            found.append(f"{folder.name}/: a folder with no place in the layer order")
            continue
        rank = LAYERS.index(folder.name)
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            for included in INCLUDE.findall(source.read_text()):
                if included not in LAYERS or LAYERS.index(included) > rank:
                    found.append(f"{source.relative_to(root)} includes pc/{included}/, above {folder.name}/")
    return found


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = faults(pathlib.Path(sys.argv[1]))
    for fault in found:
        print(fault)
    if not found:
        print("layers, bottom up: " + " < ".join(LAYERS))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

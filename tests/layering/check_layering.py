#!/usr/bin/env python3
"""Checks the include layering of src/: every folder includes only from itself and the folders
below it (above all, nothing below src/driver includes it), and the core never includes Qt.

Usage: check_layering.py <src directory>. Prints one line per offence and exits with 1 when
there is any, else 0."""

import pathlib
import re
import sys

# The folders each folder may include from besides itself, lowest first. The core is every
# folder but the toolkit layer, the dialog engine and the windows; the windows sit on top.
ALLOWED = {
    "platform": set(),
    "run": set(),
    "sources": {"run", "platform"},
    "compiler": {"platform"},
    "execution": {"run", "platform"},
    "report": {"run", "sources", "platform"},
    "driver": {"report", "execution", "compiler", "sources", "run", "platform"},
    "toolkit": set(),
    "dialog": {"toolkit"},
    "gui": {"dialog", "toolkit", "driver", "report", "compiler", "sources", "run", "platform"},
}
CORE = {"platform", "run", "sources", "compiler", "execution", "report", "driver"}

# Single headers a folder may reach sideways, with the reason. The framework text is data of
# the execution subsystem, built as a library of its own, that the generated program embeds.
SIDEWAYS = {("sources", "execution/framework_text.h")}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(include, own_folder, src):
    """The src folder an include names: its first component, or for a bare name the folder
    that holds that file (the own folder first). None for anything outside src."""
    first, _, rest = include.partition("/")
    if rest and first in ALLOWED:
        return first
    if (src / own_folder / include).exists():
        return own_folder
    for folder in ALLOWED:
        if (src / folder / include).exists():
            return folder
    return None


def offences(path, src):
    own = path.relative_to(src).parts[0]
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quote, include = match.groups()
        where = f"{path.relative_to(src.parent)}:{number}"
        if quote == "<":
            if own in CORE and include.startswith("Q"):
                yield f"{where}: the core includes Qt <{include}>"
            continue
        folder = folder_of(include, own, src)
        if folder is None or folder == own or (own, include) in SIDEWAYS:
            continue
        if folder not in ALLOWED[own]:
            yield f"{where}: {own}/ includes \"{include}\" from {folder}/, which lies above it"


def main():
    src = pathlib.Path(sys.argv[1]).resolve()
    unknown = sorted(p.name for p in src.iterdir() if p.is_dir() and p.name not in ALLOWED)
    found = [f"src/{name}/: a folder without a place in the layering" for name in unknown]
    for path in sorted(src.rglob("*")):
        if path.suffix in (".h", ".cpp") and path.parts[len(src.parts)] in ALLOWED:
            found.extend(offences(path, src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

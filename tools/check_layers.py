#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every include between the folders of src/ points down the layers.

Each folder of src/ is one library. A file may include headers of its own folder and
of the folders listed for it below, nothing else. Exits 1 and lists the offending
lines when an include runs the wrong way, or when a folder appears that the table
does not know (add it to the table, with the folders it may use).
"""
import pathlib
import re
import sys

# Bottom to top. The comment after each entry says why it sits where it does.
ALLOWED = {
    "runtime": set(),                         # window-and-event services, code pages
    "kit": set(),                             # skinned controls: Qt only
    "document": {"runtime"},                  # the composition and its renderer: Qt GUI, no widgets
    "cutout": {"runtime", "document"},        # a picture's subject cut out as a mask: OpenCV, no widgets
    "core": {"runtime", "kit"},               # the settings file, which several subsystems share
    "material": {"runtime", "kit", "core"},
    "canvas": {"runtime", "kit", "core", "document", "cutout"},
    "export": {"runtime", "kit", "core", "document"},
    "online": {"runtime", "core"},            # no widgets: figures and pages only
    "windows": {"runtime", "kit", "core", "online"},
    "app": {"runtime", "kit", "core", "document", "cutout", "material", "canvas", "export", "online", "windows"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"')


def check(src: pathlib.Path) -> list[str]:
    problems = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in ALLOWED:
            problems.append(f"src/{folder.name}/: a folder the layer table does not know")
            continue
        allowed = ALLOWED[folder.name] | {folder.name}
        for path in sorted(folder.rglob("*")):
            if path.suffix not in {".h", ".cpp"}:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) not in allowed:
                    rel = path.relative_to(src.parent)
                    problems.append(f"{rel}:{number}: {folder.name} may not include {match.group(1)}/ ({line.strip()})")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    problems = check(root / "src")
    for problem in problems:
        print(problem)
    if problems:
        print(f"layer check: {len(problems)} include(s) point the wrong way")
        return 1
    print("layer check: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())

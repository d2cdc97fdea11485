#!/usr/bin/env python3
"""Fails when a folder of src/ includes a header of a folder it must not depend on.

Dependencies point one way: core <- images, recognition <- pdf <- run <- cli, ui; store and
windows_desktop build on core alone, pickers on windows_desktop, and ui on everything.
Usage: check_rooms.py <source root>   or   check_rooms.py --self-test
"""

import os
import re
import sys
import tempfile

# What each room may include besides itself.
ALLOWED = {
    "core": set(),
    "images": {"core"},
    "recognition": {"core"},
    "pdf": {"core", "images", "recognition"},
    "run": {"core", "images", "recognition", "pdf"},
    "cli": {"core", "images", "recognition", "pdf", "run"},
    "store": {"core"},
    "windows_desktop": {"core"},
    "pickers": {"core", "windows_desktop"},
    "ui": {"core", "images", "recognition", "pdf", "run", "cli", "store", "windows_desktop",
           "pickers"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.MULTILINE)
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def violations(root):
    """Every forbidden include under `root`/src as "file: room". Unknown rooms are faults too."""
    found = []
    src = os.path.join(root, "src")
    for room in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, room)):
            continue
        if room not in ALLOWED:
            found.append(f"src/{room}: a room the table does not know")
            continue
        may = ALLOWED[room] | {room}
        for folder, _, files in os.walk(os.path.join(src, room)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as source:
                    for target in INCLUDE.findall(source.read()):
                        if target in ALLOWED and target not in may:
                            found.append(f"{os.path.relpath(path, root)}: includes {target}/")
    return found


def self_test():
    """The check finds a PDF file that reaches into the run, and passes what the table allows."""
    with tempfile.TemporaryDirectory() as root:
        for room, text in {
            "core": '#include "core/errors.h"\n',
            "pdf": '#include "core/errors.h"\n#include "recognition/page_text.h"\n',
            "run": '#include "pdf/pdf_builder.h"\n',
        }.items():
            os.makedirs(os.path.join(root, "src", room))
            with open(os.path.join(root, "src", room, "a.cpp"), "w", encoding="utf-8") as f:
                f.write(text)
        if violations(root):
            print("self-test: allowed includes were reported:", violations(root))
            return 1
        with open(os.path.join(root, "src", "pdf", "b.h"), "w", encoding="utf-8") as f:
            f.write('#pragma once\n#include "run/capture_service.h"\n')
        if violations(root) != ["src/pdf/b.h: includes run/"]:
            print("self-test: the forbidden include was not reported:", violations(root))
            return 1
    print("self-test: passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the direction of the rooms' dependencies")
        return 1
    print("every room includes only the rooms below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())

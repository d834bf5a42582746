#!/usr/bin/env python3
"""Every slot is spelled one way. Service<const T> and Service<T> are two
different slots: a provider that fills one and a caller that reads the other
compile and never meet. Tables of functions are spelled Service<const T>,
interfaces Service<I>; this test fails when a type is spelled both ways
anywhere in the tree (engine, tests, tools, benchmarks, fuzz targets), and on
a planted tree that does so.

Usage: test_slot_spellings.py ROOT
"""
import os
import re
import sys
import tempfile

TOPS = ("core", "Runtime", "Platform", "managed", "Classes", "tests", "tools", "bench", "fuzz")
SUFFIXES = (".h", ".hpp", ".cpp", ".inl")
SPELLING = re.compile(r"\bService\s*<\s*(const\s+)?([A-Za-z_][\w:]*)\s*>")
# Template parameters of the test helpers name no slot.
PARAMETERS = {"I", "T"}


def spellings(root):
    """{type: {"const" | "plain": first (file, line)}}"""
    found = {}
    for top in TOPS:
        for dirpath, dirnames, files in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        for m in SPELLING.finditer(line):
                            if m.group(2) in PARAMETERS:
                                continue
                            kind = "const" if m.group(1) else "plain"
                            found.setdefault(m.group(2), {}).setdefault(
                                kind, (os.path.relpath(path, root), number))
    return found


def mixed(root):
    return {t: kinds for t, kinds in spellings(root).items() if len(kinds) > 1}


def planted_case_fails():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "Runtime", "a"))
        os.makedirs(os.path.join(root, "tests", "a"))
        with open(os.path.join(root, "Runtime", "a", "A.cpp"), "w") as f:
            f.write("Service<const ClockTable>::Set(&kClock);\nService<IThing>::Set(&thing);\n")
        with open(os.path.join(root, "tests", "a", "ATests.cpp"), "w") as f:
            f.write("auto* c = Service<ClockTable>::Get();\nService<IThing>::Get();\n")
        found = mixed(root)
        return set(found) == {"ClockTable"}


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
    if not planted_case_fails():
        print("slot spellings: the planted tree with a slot spelled two ways passed")
        return 1
    found = mixed(root)
    for name, kinds in sorted(found.items()):
        print(f"slot spellings: Service<{name}> is spelled both ways: "
              f"const at {kinds['const'][0]}:{kinds['const'][1]}, plain at {kinds['plain'][0]}:{kinds['plain'][1]}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

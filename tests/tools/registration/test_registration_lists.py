#!/usr/bin/env python3
"""Every class block and every bindings table of the tree is in its list.

A managed file's classes are an AMBREL_CLASSES(Id) block, and its assembly
registers the blocks named in one X-macro list (VELTO_..._BLOCKS in the
assembly's registration file); a block left out of the list links and
builds, but its classes never exist at run time. The same holds for a
bindings file's Register<X>Bindings() and VELTO_SCRIPTING_BINDINGS. The
check reads the tree's text: each block or table must be listed once, in the
list of the folder it lies in.

Usage: test_registration_lists.py [ROOT]
"""
import os
import re
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", "..", ".."))

# Folder -> (file holding its list, list macro). The kits' blocks go into the
# game's assembly list.
CLASS_LISTS = {
    "managed/engine-api": ("managed/engine-api/EngineApiRegistration.cpp", "VELTO_ENGINE_API_BLOCKS"),
    "managed/ui": ("managed/ui/UIRegistration.cpp", "VELTO_UI_BLOCKS"),
    "managed/game-support": ("managed/game-support/GameSupportRegistration.cpp", "VELTO_GAME_SUPPORT_BLOCKS"),
    "managed/game": ("managed/game/GameRegistration.cpp", "VELTO_GAME_BLOCKS"),
    "managed/kits": ("managed/game/GameRegistration.cpp", "VELTO_GAME_BLOCKS"),
    "managed/analytics": ("managed/analytics/AnalyticsRegistration.cpp", "VELTO_ANALYTICS_BLOCKS"),
}
BINDINGS_FOLDER = "Runtime/bindings"
BINDINGS_LIST = ("Runtime/bindings/ScriptingBindingsRegistration.h", "VELTO_SCRIPTING_BINDINGS")

BLOCK = re.compile(r"^\s*AMBREL_CLASSES\((\w+)\)", re.M)
BINDINGS = re.compile(r"^void Register(\w+)Bindings\(\)\s*$", re.M)


def read(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8") as f:
        return f.read()


def listed(root, rel, macro):
    """The rows X(Name) of an X-macro list, in order; None when the file has
    no such list."""
    path = os.path.join(root, rel)
    if not os.path.isfile(path):
        return None
    m = re.search(r"^#define " + macro + r"\(X\)((?:.*\\\n)*.*)$", read(root, rel), re.M)
    return re.findall(r"\bX\((\w+)\)", m.group(1)) if m else None


def defined(root, folder, pattern, skip=()):
    """(name, file:line) of every match of pattern in the folder's sources."""
    found = []
    for dirpath, dirnames, files in os.walk(os.path.join(root, folder)):
        dirnames.sort()
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
            if rel in skip:
                continue
            text = read(root, rel)
            for m in pattern.finditer(text):
                found.append((m.group(1), f"{rel}:{text.count(chr(10), 0, m.start()) + 1}"))
    return found


def compare(names, rows, where):
    """Faults between what is defined and what one list names."""
    faults = []
    if rows is None:
        return [f"{where[0]}: no list {where[1]}"]
    for name, at in names:
        if rows.count(name) == 0:
            faults.append(f"{at}: {name} is not in {where[1]} ({where[0]})")
    for name in sorted({n for n in rows if rows.count(n) > 1}):
        faults.append(f"{where[0]}: {name} is listed {rows.count(name)} times in {where[1]}")
    return faults


def faults(root):
    found = []
    by_list = {}
    for folder, where in CLASS_LISTS.items():
        by_list.setdefault(where, []).extend(defined(root, folder, BLOCK))
    for where, names in sorted(by_list.items()):
        found.extend(compare(names, listed(root, *where), where))
    tables = defined(root, BINDINGS_FOLDER, BINDINGS)
    tables = [(n, at) for n, at in tables if n != "Scripting"]
    found.extend(compare(tables, listed(root, *BINDINGS_LIST), BINDINGS_LIST))
    return found


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from planted_tree import write_tree  # noqa: E402


def x_list(macro, names):
    return f"#define {macro}(X) \\\n" + " \\\n".join(f"    X({n})" for n in names) + "\n"


# A small tree with every list and one entry in each; cases change it.
PLANTED = {
    "managed/engine-api/EngineApiRegistration.cpp": x_list("VELTO_ENGINE_API_BLOCKS", ["VeltoEngineObjects"]),
    "managed/engine-api/Objects.cpp": "AMBREL_CLASSES(VeltoEngineObjects)\n{\n}\n",
    "managed/ui/UIRegistration.cpp": x_list("VELTO_UI_BLOCKS", ["VeltoUIText"]),
    "managed/ui/Text.cpp": "AMBREL_CLASSES(VeltoUIText)\n{\n}\n",
    "managed/game-support/GameSupportRegistration.cpp": x_list("VELTO_GAME_SUPPORT_BLOCKS", ["TweenEasing"]),
    "managed/game-support/Easing.cpp": "AMBREL_CLASSES(TweenEasing)\n{\n}\n",
    "managed/game/GameRegistration.cpp": x_list("VELTO_GAME_BLOCKS", ["GameHud", "CurvyKit"]),
    "managed/game/play/Hud.cpp": "AMBREL_CLASSES(GameHud)\n{\n}\n",
    "managed/kits/curvy/CurvyRegistration.cpp": "AMBREL_CLASSES(CurvyKit)\n{\n}\n",
    "managed/analytics/AnalyticsRegistration.cpp": x_list("VELTO_ANALYTICS_BLOCKS", ["AnalyticsClient"]),
    "managed/analytics/Client.cpp": "AMBREL_CLASSES(AnalyticsClient)\n{\n}\n",
    "Runtime/bindings/ScriptingBindingsRegistration.h": x_list("VELTO_SCRIPTING_BINDINGS", ["Time"]),
    "Runtime/bindings/ScriptingBindingsRegistration.cpp": "void RegisterScriptingBindings()\n{\n}\n",
    "Runtime/bindings/TimeBindings.cpp": "void RegisterTimeBindings()\n{\n}\n",
}


class RegistrationLists(unittest.TestCase):
    def planted(self, changes):
        files = dict(PLANTED)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            return faults(root)

    def test_tree_lists_every_block_and_table(self):
        self.assertEqual(faults(ROOT), [])

    def test_planted_tree_passes(self):
        self.assertEqual(self.planted({}), [])

    def test_fails_on_each_planted_fault(self):
        cases = [
            ("a block its assembly does not list",
             {"managed/ui/Image.cpp": "// Images.\nAMBREL_CLASSES(VeltoUIImage)\n{\n}\n"},
             ["managed/ui/Image.cpp:2: VeltoUIImage is not in VELTO_UI_BLOCKS "
              "(managed/ui/UIRegistration.cpp)"]),
            ("a block listed by another assembly only",
             {"managed/ui/UIRegistration.cpp": x_list("VELTO_UI_BLOCKS", ["VeltoUIText", "GameMenu"]),
              "managed/game/Menu.cpp": "AMBREL_CLASSES(GameMenu)\n{\n}\n"},
             ["managed/game/Menu.cpp:1: GameMenu is not in VELTO_GAME_BLOCKS"]),
            ("a kit's block the game does not list",
             {"managed/kits/lines/LinesRegistration.cpp": "AMBREL_CLASSES(LinesKit)\n{\n}\n"},
             ["managed/kits/lines/LinesRegistration.cpp:1: LinesKit is not in VELTO_GAME_BLOCKS"]),
            ("a block listed twice",
             {"managed/engine-api/EngineApiRegistration.cpp":
              x_list("VELTO_ENGINE_API_BLOCKS", ["VeltoEngineObjects", "VeltoEngineObjects"])},
             ["VeltoEngineObjects is listed 2 times in VELTO_ENGINE_API_BLOCKS"]),
            ("a bindings table the bindings list leaves out",
             {"Runtime/bindings/AudioBindings.cpp": "static void Play() {}\n\nvoid RegisterAudioBindings()\n{\n}\n"},
             ["Runtime/bindings/AudioBindings.cpp:3: Audio is not in VELTO_SCRIPTING_BINDINGS"]),
            ("an assembly without its list",
             {"managed/game-support/GameSupportRegistration.cpp": "void RegisterGameSupportClasses() {}\n"},
             ["managed/game-support/GameSupportRegistration.cpp: no list VELTO_GAME_SUPPORT_BLOCKS"]),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                found = "\n".join(self.planted(changes))
                for text in expected:
                    self.assertIn(text, found)


if __name__ == "__main__":
    unittest.main()

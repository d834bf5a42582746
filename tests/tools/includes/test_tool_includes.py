#!/usr/bin/env python3
"""scripts/check-tool-includes on planted trees: a tool that includes a test
header fails it, and so does a known include that is gone; the includes the
tools may have pass.

Usage: test_tool_includes.py [SCRIPTS_DIR]
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts"))

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from planted_tree import write_tree  # noqa: E402

KNOWN = "scripts/tool-includes-known.txt"


def check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, os.path.join(SCRIPTS, "check-tool-includes"), root],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class ToolIncludes(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("a tool's own, the engine's and the system's headers",
             {"tools/a/A.cpp": '#include "tools/a/A.h"\n#include "core/log/Assert.h"\n#include <vector>\n',
              "tools/a/A.h": "#pragma once\n",
              "tests/t/T.cpp": '#include "tools/a/A.h"\n'},
             0, []),
            ("a tool source including a test header",
             {"tools/a/A.cpp": '#include "tests/support/Helper.h"\n'},
             1, ["tools/a/A.cpp includes tests/support/Helper.h"]),
            ("a tool header including one, spaced out",
             {"tools/a/A.h": '#pragma once\n  #  include "tests/x/World.h"\n'},
             1, ["tools/a/A.h includes tests/x/World.h"]),
            ("a known include",
             {"tools/a/A.cpp": '#include "tests/x/World.h"\n',
              KNOWN: "# why\ntools/a/A.cpp: tests/x/World.h\n"},
             0, []),
            ("a known include that is gone",
             {"tools/a/A.cpp": '#include "tools/a/A.h"\n',
              KNOWN: "tools/a/A.cpp: tests/x/World.h\n"},
             1, ["tools/a/A.cpp: tests/x/World.h is listed"]),
            ("a test header of another tool source than the known one",
             {"tools/a/A.cpp": '#include "tests/x/World.h"\n',
              "tools/b/B.cpp": '#include "tests/x/World.h"\n',
              KNOWN: "tools/a/A.cpp: tests/x/World.h\n"},
             1, ["tools/b/B.cpp includes tests/x/World.h"]),
        ]
        for name, files, code, texts in cases:
            with self.subTest(name):
                rc, out = check(files)
                self.assertEqual(rc, code, out)
                for text in texts:
                    self.assertIn(text, out)


if __name__ == "__main__":
    unittest.main()

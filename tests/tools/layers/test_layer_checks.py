#!/usr/bin/env python3
"""The layer checks on small planted trees: each fault they exist for fails
them, and the shapes the layer order allows pass.

scripts/check-layers reads a tree of sources; scripts/check-link-layers reads
the objects of a build folder laid out as CMake lays out the engine's object
libraries (CMakeFiles/velto_<path>.dir/<source>.o), so its cases compile two
or three one-line sources with the C++ compiler.

Usage: test_layer_checks.py [SCRIPTS_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts"))
CXX = os.environ.get("CXX") or shutil.which("c++") or "g++"


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from planted_tree import write_tree  # noqa: E402


def run(*command):
    done = subprocess.run([sys.executable] + list(command), capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


class IncludeCheck(unittest.TestCase):
    """scripts/check-layers on planted trees."""

    def check(self, files):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            return run(os.path.join(SCRIPTS, "check-layers"), root)

    def test_fails_on_each_planted_fault(self):
        cases = [
            ("an upward include",
             {"Runtime/objects/Thing.cpp": '#include "Runtime/player/PlayerLoop.h"\n',
              "Runtime/player/PlayerLoop.h": ""},
             ["Runtime/objects/Thing.cpp:1: includes Runtime/player/PlayerLoop.h "
              "(Runtime/player is above Runtime/objects)"]),
            ("a relative include that goes up",
             {"Runtime/gfx/gles/DeviceGLES.cpp": '#include <vector>\n#include "../../player/PlayerLoop.h"\n',
              "Runtime/player/PlayerLoop.h": ""},
             ["Runtime/gfx/gles/DeviceGLES.cpp:2: includes ../../player/PlayerLoop.h "
              "(= Runtime/player/PlayerLoop.h) (Runtime/player is above Runtime/gfx)"]),
            ("an angle-bracket include of the tree that goes up",
             {"core/math/Vector3.h": "#include <Runtime/objects/Transform.h>\n",
              "Runtime/objects/Transform.h": ""},
             ["core/math/Vector3.h:1: includes Runtime/objects/Transform.h "
              "(Runtime/objects is above core)"]),
            ("a platform stand-in that includes managed code",
             {"Platform/uikit/View.h": '#include "managed/engine-api/Objects.h"\n',
              "managed/engine-api/Objects.h": ""},
             ["Platform/uikit/View.h:1: includes managed/engine-api/Objects.h "
              "(managed/engine-api is above Platform)"]),
            ("a cycle over three feature peers",
             {"Runtime/gfx/GfxDevice.h": '#include "Runtime/physics/Physics2D.h"\n',
              "Runtime/physics/Physics2D.h": '#include "Runtime/meshes/Mesh.h"\n',
              "Runtime/meshes/Mesh.h": '#include "Runtime/gfx/GfxDevice.h"\n'},
             ["include cycle of 3 units over 3 modules (Runtime/gfx, Runtime/meshes, Runtime/physics)",
              "Runtime/gfx/GfxDevice.h:1: includes Runtime/physics/Physics2D.h",
              "Runtime/physics/Physics2D.h:1: includes Runtime/meshes/Mesh.h",
              "Runtime/meshes/Mesh.h:1: includes Runtime/gfx/GfxDevice.h",
              "the peers include each other round (Runtime/gfx -> Runtime/physics -> Runtime/meshes -> "
              "Runtime/gfx; 3 peers in the cycle)"]),
            # Core's libraries share one layer, so only the unit cycle catches
            # this one; the header includes its neighbour through its source.
            ("a unit cycle over three of core's libraries",
             {"core/log/Log.h": "",
              "core/log/Log.cpp": '#include "core/log/Log.h"\n'
                                          '#include "core/memory/Memory.h"\n',
              "core/memory/Memory.h": '#include "core/threads/Mutex.h"\n',
              "core/threads/Mutex.h": "",
              "core/threads/Mutex.cpp": '#include "../log/Log.h"\n'},
             ["include cycle of 3 units over 3 modules "
              "(core/log, core/memory, core/threads)",
              "core/threads/Mutex.cpp:1: includes ../log/Log.h (= core/log/Log.h)"]),
            # No unit cycle: each peer includes a different header of the next.
            ("peers that include each other through different headers",
             {"Runtime/gfx/A.h": '#include "Runtime/physics/B.h"\n',
              "Runtime/physics/B.h": "",
              "Runtime/physics/C.h": '#include "Runtime/meshes/D.h"\n',
              "Runtime/meshes/D.h": "",
              "Runtime/meshes/E.h": '#include "Runtime/gfx/F.h"\n',
              "Runtime/gfx/F.h": ""},
             ["Runtime/gfx/A.h:1: includes Runtime/physics/B.h, and the peers include each other round "
              "(Runtime/gfx -> Runtime/physics -> Runtime/meshes -> Runtime/gfx; 3 peers in the cycle)",
              "Runtime/meshes/E.h:1: includes Runtime/gfx/F.h"]),
            ("an upward include in an X-macro row list",
             {"Runtime/gfx/threaded/GfxCommands.def": '#include "Runtime/player/PlayerLoop.h"\n',
              "Runtime/player/PlayerLoop.h": ""},
             ["Runtime/gfx/threaded/GfxCommands.def:1: includes Runtime/player/PlayerLoop.h "
              "(Runtime/player is above Runtime/gfx)"]),
            ("an upward include in the grammar's prologue",
             {"Runtime/shaders/ShaderGrammar.y": '%{\n#include "Runtime/player/PlayerLoop.h"\n%}\n',
              "Runtime/player/PlayerLoop.h": ""},
             ["Runtime/shaders/ShaderGrammar.y:2: includes Runtime/player/PlayerLoop.h "
              "(Runtime/player is above Runtime/shaders)"]),
            ("another subsystem's internal/ header",
             {"Runtime/camera/Camera.cpp": '#include "Runtime/physics/internal/Body.h"\n',
              "Runtime/physics/internal/Body.h": ""},
             ["Runtime/camera/Camera.cpp:1: includes Runtime/physics/internal/Body.h, "
              "an internal header of Runtime/physics"]),
            ("a header of a folder internal by use, from another subsystem",
             {"Runtime/shaders/Shader.cpp": '#include "../gfx/threaded/GfxDeviceClient.h"\n',
              "Runtime/gfx/threaded/GfxDeviceClient.h": ""},
             ["Runtime/shaders/Shader.cpp:1: includes ../gfx/threaded/GfxDeviceClient.h "
              "(= Runtime/gfx/threaded/GfxDeviceClient.h), an internal header of Runtime/gfx"]),
            ("an open GL seam, from a folder it is not open to",
             {"Runtime/player/PlayerLoop.cpp": '#include "Runtime/gfx/gles/EntryPointsGLES.h"\n'
                                               '#include "Runtime/gfx/gles/ContextGlueGLES.h"\n',
              "Runtime/gfx/gles/EntryPointsGLES.h": "",
              "Runtime/gfx/gles/ContextGlueGLES.h": ""},
             ["Runtime/player/PlayerLoop.cpp:1: includes Runtime/gfx/gles/EntryPointsGLES.h, "
              "an internal header of Runtime/gfx",
              "Runtime/player/PlayerLoop.cpp:2: includes Runtime/gfx/gles/ContextGlueGLES.h, "
              "an internal header of Runtime/gfx"]),
            ("a stand-in's internal header, from another stand-in",
             {"Platform/uikit/View.cpp": '#include "Platform/fmod/internal/Core.h"\n',
              "Platform/fmod/internal/Core.h": ""},
             ["Platform/uikit/View.cpp:1: includes Platform/fmod/internal/Core.h, "
              "an internal header of Platform/fmod"]),
            ("an engine include of the data builder and of the tests",
             {"Runtime/objects/Thing.cpp": '#include "tools/databuild/Builder.h"\n',
              "Classes/Shell.cpp": '#include "tests/support/ScopedLogCapture.h"\n',
              "tools/databuild/Builder.h": "",
              "tests/support/ScopedLogCapture.h": ""},
             ["Runtime/objects/Thing.cpp:1: includes tools/databuild/Builder.h "
              "(the engine includes nothing of tools/)",
              "Classes/Shell.cpp:1: includes tests/support/ScopedLogCapture.h "
              "(the engine includes nothing of tests/)"]),
            ("a cycle inside one module, across its subfolders",
             {"Runtime/camera/Camera.cpp": '#include "Runtime/camera/renderloops/RenderLoop.h"\n',
              "Runtime/camera/Camera.h": "",
              "Runtime/camera/renderloops/RenderLoop.h": "",
              "Runtime/camera/renderloops/RenderLoop.cpp": '#include "Runtime/camera/Camera.h"\n'},
             ["Runtime/camera/Camera.cpp:1: includes Runtime/camera/renderloops/RenderLoop.h, which closes "
              "an include cycle of 2 units over 2 folders of Runtime/camera "
              "(Runtime/camera, Runtime/camera/renderloops)",
              "Runtime/camera/renderloops/RenderLoop.cpp:1: includes Runtime/camera/Camera.h"]),
            ("an internal header that includes its own face back",
             {"Runtime/physics/Physics2D.h": '#include "Runtime/physics/internal/Body.h"\n',
              "Runtime/physics/internal/Body.h": '#include "../Physics2D.h"\n'},
             ["Runtime/physics/Physics2D.h:1: includes Runtime/physics/internal/Body.h, which closes "
              "an include cycle of 2 units over 2 folders of Runtime/physics",
              "Runtime/physics/internal/Body.h:1: includes ../Physics2D.h (= Runtime/physics/Physics2D.h)"]),
            ("a known cycle's line once the cycle is gone, and a cycle that outgrew its line",
             {"scripts/layers-known-cycles.txt": "# still there\nRuntime/Audio Runtime/Audio/sound\n"
                                                 "Runtime/camera Runtime/camera/renderloops\n",
              "Runtime/camera/Camera.h": '#include "Runtime/camera/shadows/Shadows.h"\n',
              "Runtime/camera/shadows/Shadows.h": '#include "Runtime/camera/renderloops/RenderLoop.h"\n',
              "Runtime/camera/renderloops/RenderLoop.h": '#include "Runtime/camera/Camera.h"\n'},
             ["scripts/layers-known-cycles.txt:2: no include cycle runs over exactly "
              "Runtime/Audio Runtime/Audio/sound any more; remove its line",
              "Runtime/camera/Camera.h:1: includes Runtime/camera/shadows/Shadows.h, which closes an include "
              "cycle of 3 units over 3 folders of Runtime/camera"]),
            # No unit cycle: the libraries meet through different headers.
            ("core's libraries that include each other both ways",
             {"core/log/Log.h": '#include "core/memory/Label.h"\n',
              "core/memory/Label.h": "",
              "core/memory/Allocator.cpp": '#include "core/log/Assert.h"\n',
              "core/log/Assert.h": "",
              "core/math/Vector3.h": '#include "core/log/Assert.h"\n',
              "core/files/File.h": '#include "core/math/Vector3.h"\n'},
             ["core/log/Log.h:1: includes core/memory/Label.h, and core's libraries include "
              "each other round (core/log -> core/memory -> core/log; 2 peers",
              "core/memory/Allocator.cpp:1: includes core/log/Assert.h",
              "core's libraries in include order, lowest first (braces: a cycle): "
              "{log, memory} < math < files"]),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                code, out = self.check(files)
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)

    def test_fails_on_a_folder_in_no_layer_row(self):
        cases = [
            # Without a row the include upward would pass unseen.
            ("a new feature folder that includes the player",
             {"Runtime/wind/WindGust.cpp": '#include "Runtime/player/TimeManager.h"\n',
              "Runtime/wind/internal/Gusts.h": "",
              "Runtime/player/TimeManager.h": ""},
             ['Runtime/wind/: sources in no layer row, so no include of theirs is checked; add "Runtime/wind" '
              "to its layer's row of LAYERS and of docs/layers.md (a feature subsystem goes in the row of "
              '"Runtime/gfx")'],
             ["Runtime/wind/internal"]),
            ("a new managed assembly",
             {"managed/store/Store.cpp": '#include "managed/engine-api/Objects.h"\n',
              "managed/engine-api/Objects.h": ""},
             ['managed/store/: sources in no layer row', '(a managed assembly goes in the row of '
              '"managed/engine-api")'], []),
            ("sources beside the layer folders",
             {"Runtime/Loose.cpp": "", "core/log/Log.h": ""},
             ["Runtime/: sources in no layer row, so no include of theirs is checked; move them into the "
              "folder of their layer"], ["core"]),
        ]
        for name, files, expected, unnamed in cases:
            with self.subTest(name):
                code, out = self.check(files)
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)
                for folder in unnamed:
                    self.assertNotIn(folder + "/:", out)

    DOC = os.path.join(SCRIPTS, "..", "docs", "layers.md")

    def planted_doc(self, old, new):
        """The doc with old replaced by new, or with the line that starts with
        old left out when new is None."""
        with open(self.DOC, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        if new is None:
            return "".join(l for l in text.splitlines(True) if not l.startswith(old))
        return text.replace(old, new)

    def test_fails_where_the_docs_table_and_the_order_disagree(self):
        cases = [
            ("a folder missing from its row",
             ("`Runtime/{gfx,shaders,", "`Runtime/{shaders,"),
             ['row "6 features" does not name Runtime/gfx, which LAYERS puts in its row 7']),
            ("a folder in another layer's row",
             ("`Runtime/player/` |", "`Runtime/player/`, `Runtime/loop/` |"),
             ['row "7 player" names Runtime/loop, which LAYERS puts in its row 6 (Runtime/loop)']),
            ("a folder in no row at all",
             ("`Runtime/ios/` |", "`Runtime/ios/`, `Runtime/wind/` |"),
             ['row "8 platform layer" names Runtime/wind, which is in no row of LAYERS']),
            ("a row missing",
             ("| 5½ loop stages |", None),
             ["its layer table has 10 rows, LAYERS in scripts/check-layers 11",
              'row "6 features" names Runtime/gfx, which LAYERS puts in its row 7']),
        ]
        for name, (old, new), expected in cases:
            with self.subTest(name):
                code, out = self.check({"docs/layers.md": self.planted_doc(old, new)})
                self.assertEqual(code, 1, out)
                for line in expected:
                    self.assertIn("docs/layers.md", out)
                    self.assertIn(line, out)

    def test_the_docs_table_as_it_stands_agrees(self):
        with open(self.DOC, encoding="utf-8") as f:
            code, out = self.check({"docs/layers.md": f.read()})
        self.assertEqual(code, 0, out)

    def test_passes_what_the_order_allows(self):
        cases = [
            ("downward includes, quoted, beside the file and angle-bracket",
             {"Runtime/player/PlayerLoop.cpp": '#include "PlayerLoop.h"\n#include "../objects/Thing.h"\n'
                                               "#include <core/log/Log.h>\n#include <vector>\n",
              "Runtime/player/PlayerLoop.h": "",
              "Runtime/objects/Thing.h": "",
              "core/log/Log.h": ""}),
            ("a cycle inside one folder",
             {"core/log/A.h": '#include "core/log/B.h"\n',
              "core/log/B.h": '#include "A.h"\n'}),
            ("internal headers from their own subsystem, and the GL seams from the folders they are open to",
             {"Runtime/physics/Physics2D.cpp": '#include "internal/Body.h"\n',
              "Runtime/physics/internal/Body.h": '#include "Runtime/physics/internal/Shape.h"\n',
              "Runtime/physics/internal/Shape.h": "",
              "Runtime/gfx/GfxDevice.cpp": '#include "Runtime/gfx/threaded/GfxDeviceClient.h"\n',
              "Runtime/gfx/threaded/GfxDeviceClient.h": '#include "../gles/DeviceGLES.h"\n',
              "Runtime/gfx/gles/DeviceGLES.h": "",
              "Classes/GLESSurface.cpp": '#include "Runtime/gfx/gles/EntryPointsGLES.h"\n',
              "Runtime/ios/GLESContextGlue.cpp": '#include "Runtime/gfx/gles/ContextGlueGLES.h"\n',
              "Runtime/gfx/gles/EntryPointsGLES.h": "",
              "Runtime/gfx/gles/ContextGlueGLES.h": ""}),
            ("a cycle the known list names by its folders",
             {"scripts/layers-known-cycles.txt": "Runtime/camera/renderloops Runtime/camera\n",
              "Runtime/camera/Camera.cpp": '#include "Runtime/camera/renderloops/RenderLoop.h"\n',
              "Runtime/camera/Camera.h": "",
              "Runtime/camera/renderloops/RenderLoop.h": "",
              "Runtime/camera/renderloops/RenderLoop.cpp": '#include "Runtime/camera/Camera.h"\n'}),
            ("core's libraries one way",
             {"core/log/Log.h": '#include "core/memory/Label.h"\n',
              "core/memory/Label.h": "",
              "core/threads/Mutex.cpp": '#include "core/log/Log.h"\n'
                                                '#include "core/memory/Label.h"\n'}),
            ("a managed-side kit between the engine API and the game",
             {"managed/game/Level.cpp": '#include "managed/kits/curvy/Spline.h"\n',
              "managed/kits/curvy/Spline.h": '#include "managed/engine-api/Objects.h"\n',
              "managed/engine-api/Objects.h": '#include "Platform/ambrel/ClassLibrary.h"\n',
              "Platform/ambrel/ClassLibrary.h": ""}),
            ("peers used one way",
             {"Runtime/gfx/A.h": '#include "Runtime/physics/B.h"\n',
              "Runtime/physics/B.h": '#include "Runtime/meshes/C.h"\n',
              "Runtime/meshes/C.h": ""}),
        ]
        for name, files in cases:
            with self.subTest(name):
                code, out = self.check(files)
                self.assertEqual(code, 0, out)
                self.assertEqual(out, "")


class IncludeGraph(unittest.TestCase):
    """scripts/check-layers --graph: the module graph as arrows."""

    def test_prints_arrows_and_marks_those_up(self):
        files = {"Runtime/player/PlayerLoop.cpp": '#include "Runtime/objects/Thing.h"\n'
                                                  '#include "core/log/Log.h"\n',
                 "Runtime/objects/Thing.h": '#include "Runtime/player/Settings.h"\n',
                 "Runtime/player/Settings.h": "",
                 "core/log/Log.h": '#include "core/memory/Label.h"\n',
                 "core/memory/Label.h": ""}
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            code, out = run(os.path.join(SCRIPTS, "check-layers"), "--graph", root)
        self.assertEqual(code, 0, out)
        self.assertEqual(out.splitlines(), [
            "core/log -> core/memory",
            "Runtime/objects -> Runtime/player  (up)",
            "Runtime/player -> Runtime/objects",
            "Runtime/player -> core/log",
            "4 arrows between 4 modules, 1 running up the layer order",
        ])


class LinkCheck(unittest.TestCase):
    """scripts/check-link-layers on the objects of tiny planted trees."""

    def check(self, sources, known=None):
        with tempfile.TemporaryDirectory() as root:
            build = os.path.join(root, "build")
            write_tree(root, sources)
            for path in sources:
                if not path.endswith(".cpp"):
                    continue
                library = "velto_" + os.path.dirname(path).replace("/", "_")
                obj = os.path.join(build, "CMakeFiles", library + ".dir", path + ".o")
                os.makedirs(os.path.dirname(obj), exist_ok=True)
                subprocess.run([CXX, "-c", "-I", root, os.path.join(root, path), "-o", obj], check=True)
            known_path = os.path.join(root, "known.txt")
            with open(known_path, "w", encoding="utf-8") as f:
                f.write("# the upward calls still allowed\n" + "".join(s + "\n" for s in known or []))
            return run(os.path.join(SCRIPTS, "check-link-layers"), "--known", known_path, build, root)

    LOW_CALLS_PLAYER = {
        "core/memory/Low.cpp": "int PlayerValue(); int LowValue() { return PlayerValue(); }\n",
        "Runtime/player/Player.cpp": "int PlayerValue() { return 1; }\n",
    }
    SHELL_HEADER = "// The shell's functions.\nvoid ShellPing(int times);\n"

    def test_fails_on_each_planted_fault(self):
        cases = [
            ("a planted upward call", self.LOW_CALLS_PLAYER, [],
             ["CMakeFiles/velto_core_memory.dir/core/memory/Low.cpp.o: uses PlayerValue(), "
              "defined only above core/memory, in Runtime/player"]),
            ("a shell function defined outside the shell",
             {"Runtime/ios/ShellFunctions.h": self.SHELL_HEADER,
              "Runtime/objects/Use.cpp": '#include "Runtime/ios/ShellFunctions.h"\n'
                                         "void Use() { ShellPing(2); }\n",
              "Runtime/player/Shell.cpp": "void ShellPing(int) {}\n"},
             [], ["Use.cpp.o: uses ShellPing(int), defined only above Runtime/objects, in Runtime/player"]),
            ("an allow-list line whose call no longer goes up",
             {"Runtime/player/Player.cpp": "int LowValue(); int PlayerValue() { return LowValue(); }\n",
              "core/memory/Low.cpp": "int LowValue() { return 1; }\n"},
             ["LowValue()"], ["known.txt:2: LowValue() is no longer an upward call; remove its line"]),
        ]
        for name, sources, known, expected in cases:
            with self.subTest(name):
                code, out = self.check(sources, known)
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)

    def test_names_a_folder_in_no_layer_row(self):
        sources = {"Runtime/wind/WindGust.cpp": "int PlayerValue(); int Gust() { return PlayerValue(); }\n",
                   "Runtime/player/Player.cpp": "int PlayerValue() { return 1; }\n"}
        code, out = self.check(sources)
        self.assertEqual(code, 1, out)
        self.assertIn("Runtime/wind/: objects of a folder in no layer row; add it to its layer's row of LAYERS", out)
        self.assertNotIn("Traceback", out)

    def test_passes_what_the_order_allows(self):
        cases = [
            ("downward and outside calls",
             {"core/memory/Low.cpp": "int LowValue() { return 1; }\n",
              "Runtime/player/Player.cpp": "#include <cstdlib>\nint LowValue();\n"
                                           "int PlayerValue() { return LowValue() + std::abs(-1); }\n"},
             []),
            ("the shell's functions, defined by the shell",
             {"Runtime/ios/ShellFunctions.h": self.SHELL_HEADER,
              "Runtime/objects/Use.cpp": '#include "Runtime/ios/ShellFunctions.h"\n'
                                         "void Use() { ShellPing(2); }\n",
              "Classes/UI/Shell.cpp": "void ShellPing(int) {}\n"},
             []),
            ("a listed upward call", self.LOW_CALLS_PLAYER, ["PlayerValue()"]),
        ]
        for name, sources, known in cases:
            with self.subTest(name):
                code, out = self.check(sources, known)
                self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()

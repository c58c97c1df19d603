# SPDX-License-Identifier: GPL-3.0-or-later
"""The layer check passes on the tree and catches an include that points up."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "tools" / "check_layers.py"


def run(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def test_tree_points_down(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_catches_wrong_way_and_unknown_folders(self):
        cases = {
            "upward include": ("kit/skin.cpp", '#include "canvas/canvas_ids.h"\n', "kit may not include canvas/"),
            "sideways include": ("online/page.cpp", '#include "kit/skin.h"\n', "online may not include kit/"),
            "unknown folder": ("gadgets/thing.h", "#pragma once\n", "src/gadgets/"),
        }
        for name, (file, text, message) in cases.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                path = pathlib.Path(tmp, "src", file)
                path.parent.mkdir(parents=True)
                path.write_text(text, encoding="utf-8")
                result = run(tmp)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(message, result.stdout)

    def test_own_folder_and_lower_layers_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = pathlib.Path(tmp, "src", "windows", "w.cpp")
            path.parent.mkdir(parents=True)
            path.write_text('#include "windows/w.h"\n#include "online/x.h"\n#include "runtime/y.h"\n', encoding="utf-8")
            self.assertEqual(run(tmp).returncode, 0)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The layer check on small trees of its own: a table of four layers and a group of two sibling
front ends, and a few files whose includes follow it or break it."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parents[2] / "tools" / "check_layers.py"

TABLE = """# How it is built

## The layers

Some words before the table.

```
src/main.cpp              the program
src/fronts/
  text/           lib_text           the text front end,
                                     described on two lines
  image/          lib_image          the image front end
src/fronts/shared/ lib_shared        what both front ends draw with
src/rules/        lib_rules          the rules
src/core/         lib_core           the model
```

## Another section

```
src/core/ is not read here
```
"""

# Each file includes only what the table lets it.
GOOD = {
    "src/main.cpp": '#include "fronts/text/Text.h"\n#include "rules/Rules.h"\n',
    "src/fronts/text/Text.h": '#include "fronts/shared/Draw.h"\n#include "core/Model.h"\n',
    "src/fronts/text/Text.cpp": '#include "fronts/text/Text.h"\n#include <vector>\n',
    "src/fronts/image/Image.h": '#include "fronts/shared/Draw.h"\n#include "rules/Rules.h"\n',
    "src/fronts/shared/Draw.h": '#include "core/Model.h"\n',
    "src/rules/Rules.h": '#  include "core/Model.h"\n',
    "src/core/Model.h": "#pragma once\n",
}


def run(root: Path) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, str(CHECKER), "--root", str(root)],
        capture_output=True,
        text=True,
        timeout=60,
    )


class LayerCheck(unittest.TestCase):
    def tree(self, table=TABLE, changes=None) -> Path:
        root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        files = dict(GOOD, **(changes or {}))
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(table)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return root

    def test_a_tree_that_follows_the_table_passes(self):
        result = run(self.tree())
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("9 includes", result.stdout)

    def test_each_wrong_include_is_named_with_its_line(self):
        cases = [
            # (file, its text, what the message must say)
            ("src/core/Model.h", '#pragma once\n#include "rules/Rules.h"\n',
             'src/core/Model.h:2: core includes "rules/Rules.h" of rules, a layer above it'),
            ("src/rules/Rules.h", '#include "fronts/shared/Draw.h"\n',
             'src/rules/Rules.h:1: rules includes "fronts/shared/Draw.h" of fronts/shared'),
            ("src/fronts/shared/Draw.h", '#include "fronts/image/Image.h"\n',
             "src/fronts/shared/Draw.h:1: fronts/shared includes"),
            ("src/fronts/image/Image.cpp", '#include "fronts/text/Text.h"\n',
             "fronts/image includes \"fronts/text/Text.h\" of fronts/text, a sibling"),
            ("src/fronts/text/Text.cpp", '#include "main.cpp"\n',
             'fronts/text includes "main.cpp" of main.cpp, a layer above it'),
            ("src/rules/Rules.cpp", '#include "core/Missing.h"\n',
             'src/rules/Rules.cpp:1: includes "core/Missing.h", which is no file of src/'),
            ("src/tools/Tool.cpp", '#include "core/Model.h"\n',
             "src/tools/Tool.cpp: in no layer"),
        ]
        for name, text, message in cases:
            with self.subTest(name=name, text=text):
                result = run(self.tree(changes={name: text}))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(message, result.stdout)
                self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)

    def test_a_new_line_in_the_table_is_a_new_layer(self):
        # The middle layer goes between rules and core: rules may use it, it may not use rules.
        table = TABLE.replace(
            "src/core/         lib_core",
            "src/middle/       lib_middle         between\nsrc/core/         lib_core",
        )
        good = run(self.tree(table, {"src/middle/Mid.h": '#include "core/Model.h"\n',
                                     "src/rules/Rules.cpp": '#include "middle/Mid.h"\n'}))
        self.assertEqual(good.returncode, 0, good.stdout + good.stderr)
        bad = run(self.tree(table, {"src/middle/Mid.h": '#include "rules/Rules.h"\n'}))
        self.assertEqual(bad.returncode, 1)
        self.assertIn('middle includes "rules/Rules.h" of rules, a layer above it', bad.stdout)
        # Without its line, the folder is in no layer.
        missing = run(self.tree(changes={"src/middle/Mid.h": '#include "core/Model.h"\n'}))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("src/middle/Mid.h: in no layer", missing.stdout)

    def test_a_table_it_cannot_read_fails(self):
        cases = [
            TABLE.replace("## The layers", "## Layers"),
            TABLE.replace("src/rules/        lib_rules", "rules/            lib_rules"),
            TABLE.replace("src/fronts/\n", ""),
        ]
        for table in cases:
            with self.subTest(table=table):
                result = run(self.tree(table))
                self.assertEqual(result.returncode, 1)
                self.assertIn("check_layers: ", result.stderr)


if __name__ == "__main__":
    unittest.main()

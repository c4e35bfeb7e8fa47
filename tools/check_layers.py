#!/usr/bin/env python3
"""Checks every #include "..." in src/ against the layer table of docs/architecture.md.

The table is the code block under "## The layers": one line a layer, from the top down, its
folder first (src/cli/, or src/main.cpp for the one file). A layer may include its own headers
and those of every layer listed below it. Lines indented under a folder that holds no library of
its own (src/frontends/) are siblings: they may include what lies below the group, not one
another. Lines indented further go on describing the layer above them.

    python3 tools/check_layers.py [--root DIR]

prints each wrong include as FILE:LINE and ends with status 1; with none, one line and status 0.
A file of src/ that is in no layer, an include that names no file, and a table line it cannot
read are wrong too, so that the table and the tree cannot drift apart unseen.
"""

import argparse
import re
import sys
from dataclasses import dataclass
from pathlib import Path

DOC = Path("docs") / "architecture.md"
HEADING = "## The layers"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TOP = re.compile(r"^(src/\S+)(\s+(.*))?$")
MEMBER = re.compile(r"^  ([A-Za-z0-9_.-]+/)\s+\S")


class TableError(Exception):
    pass


@dataclass
class Layer:
    path: str  # under the root: "src/game/", or "src/main.cpp"
    rank: int  # 0 at the top of the table
    group: str | None  # the folder of its siblings, for a line indented under one

    def holds(self, file: str) -> bool:
        return file == self.path if not self.path.endswith("/") else file.startswith(self.path)

    @property
    def name(self) -> str:
        return self.path.removeprefix("src/").rstrip("/")


def read_table(doc_text: str) -> list[Layer]:
    lines = doc_text.splitlines()
    try:
        start = lines.index(HEADING)
    except ValueError:
        raise TableError(f'{DOC} has no "{HEADING}" section') from None
    fences = [i for i in range(start + 1, len(lines)) if lines[i].startswith("```")]
    if len(fences) < 2:
        raise TableError(f'{DOC}: no code block under "{HEADING}"')
    layers: list[Layer] = []
    group = None
    for number in range(fences[0] + 1, fences[1]):
        line = lines[number].rstrip()
        where = f"{DOC}:{number + 1}"
        if not line.strip() or line.startswith("   "):
            continue  # a blank line, or the description of the line above going on
        if top := TOP.match(line):
            path, rest = top.group(1), top.group(3)
            if path.endswith("/") and not rest:
                group = path  # a folder of siblings; its lines follow, indented
                continue
            group = None
            layers.append(Layer(path, len(layers), None))
        elif member := MEMBER.match(line):
            if group is None:
                raise TableError(f"{where}: an indented layer with no folder above it: {line!r}")
            layers.append(Layer(group + member.group(1), len(layers), group))
        else:
            raise TableError(f"{where}: not a layer's line (src/FOLDER/ first): {line!r}")
    if not layers:
        raise TableError(f'{DOC}: the table under "{HEADING}" names no layer')
    return layers


def layer_of(layers: list[Layer], file: str) -> Layer | None:
    holding = [layer for layer in layers if layer.holds(file)]
    return max(holding, key=lambda layer: len(layer.path)) if holding else None


def may_include(source: Layer, target: Layer) -> bool:
    if source is target:
        return True
    if source.group is not None and source.group == target.group:
        return False
    return target.rank > source.rank


def check(root: Path) -> tuple[list[str], int]:
    """The wrong includes under root (messages), and how many includes were read."""
    layers = read_table((root / DOC).read_text(encoding="utf-8"))
    problems: list[str] = []
    count = 0
    src = root / "src"
    for path in sorted(p for p in src.rglob("*") if p.suffix in (".cpp", ".h")):
        file = path.relative_to(root).as_posix()
        source = layer_of(layers, file)
        if source is None:
            problems.append(f"{file}: in no layer of the table in {DOC}")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            count += 1
            name = match.group(1)
            where = f"{file}:{number}"
            if (path.parent / name).is_file() and not (src / name).is_file():
                target_file = (path.parent / name).resolve().relative_to(root.resolve()).as_posix()
            elif (src / name).is_file():
                target_file = f"src/{name}"
            else:
                problems.append(f'{where}: includes "{name}", which is no file of src/')
                continue
            target = layer_of(layers, target_file)
            if target is None:
                problems.append(f'{where}: includes "{name}", which is in no layer of {DOC}')
            elif not may_include(source, target):
                why = (
                    "a sibling of the same group"
                    if source.group is not None and source.group == target.group
                    else "a layer above it"
                )
                problems.append(
                    f'{where}: {source.name} includes "{name}" of {target.name}, {why} '
                    f"(the layer table in {DOC})"
                )
    return problems, count


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    args = parser.parse_args()
    try:
        problems, count = check(args.root)
    except TableError as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 1
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} wrong of {count} includes", file=sys.stderr)
        return 1
    print(f"check_layers: {count} includes of src/ follow the layer table of {DOC}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

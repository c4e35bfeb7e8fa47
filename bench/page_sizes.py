#!/usr/bin/env python3
"""The page's files with their sizes, as a Markdown table for docs/performance.md.

    python3 bench/page_sizes.py [FOLDER]      (build/web-page/page by default)

Every file under the folder, its folders included (the page's script may come as modules), in
bytes and gzipped at level 9 (what a server that compresses sends), largest first, then the
whole page.
"""

import gzip
import sys
from pathlib import Path


def kilobytes(n: int) -> str:
    return f"{n / 1000:.1f} kB"


def main() -> int:
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "build/web-page/page")
    if not folder.is_dir():
        print(f"page_sizes: no page in {folder} (build it: make web, or make test)", file=sys.stderr)
        return 1
    rows = []
    for path in sorted(p for p in folder.rglob("*") if p.is_file()):
        data = path.read_bytes()
        rows.append((path.relative_to(folder).as_posix(), len(data),
                     len(gzip.compress(data, compresslevel=9, mtime=0))))
    rows.sort(key=lambda row: (-row[1], row[0]))
    print("| File | Bytes | Gzipped |")
    print("|---|---|---|")
    for name, size, packed in rows:
        print(f"| `{name}` | {size} ({kilobytes(size)}) | {packed} ({kilobytes(packed)}) |")
    size = sum(row[1] for row in rows)
    packed = sum(row[2] for row in rows)
    print(f"| the whole page, {len(rows)} files | {size} ({kilobytes(size)}) "
          f"| {packed} ({kilobytes(packed)}) |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

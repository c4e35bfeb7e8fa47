#!/usr/bin/env python3
"""ctest names its tests after what each program lists, parameters included: two listings of
every test program must be the same, or the names change from build to build (and run to run).

    stable_names.py PROGRAM..."""

import subprocess
import sys


def listing(program):
    return subprocess.run([program, "--gtest_list_tests"], check=True, capture_output=True,
                          text=True, timeout=60).stdout


def main():
    failed = []
    for program in sys.argv[1:]:
        first, second = listing(program), listing(program)
        if first != second:
            changed = [a for a, b in zip(first.splitlines(), second.splitlines()) if a != b]
            failed.append(f"{program}: {len(changed)} names differ, e.g. {changed[0].strip()}")
    print("\n".join(failed) if failed else f"{len(sys.argv) - 1} programs list the same names twice")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

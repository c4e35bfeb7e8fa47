#!/usr/bin/env python3
"""After a ctest run: one line for each skipped test with the reason it gave, read from ctest's
JUnit report (ctest --output-junit FILE). Prints nothing when no test was skipped.

    python3 tests/skipped.py build/junit.xml"""

import sys
import xml.etree.ElementTree as ET


def reason(output):
    lines = [line.strip() for line in output.split("\n") if line.strip()]
    # GoogleTest: "file.cpp:12: Skipped" and the message on the lines below.
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1]
    for line in lines:
        if "skip" in line.lower():
            return line
    return lines[-1] if lines else "(no reason given)"


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} JUNIT.xml", file=sys.stderr)
        return 2
    try:
        cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"skipped.py: {sys.argv[1]}: {e}", file=sys.stderr)
        return 1
    skipped = []
    for case in cases:
        if case.get("status") in ("skipped", "notrun", "disabled") or case.find("skipped") is not None:
            out = case.find("system-out")
            skipped.append((case.get("name"), reason(out.text or "" if out is not None else "")))
    if skipped:
        print(f"Skipped {len(skipped)} test{'s' if len(skipped) != 1 else ''}:")
        for name, why in skipped:
            print(f"  {name}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

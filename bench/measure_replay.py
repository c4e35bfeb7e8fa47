#!/usr/bin/env python3
"""What a replay costs outside the game: --verify of a 10-level game as a whole process (min and
median of 10 runs), and the size of that replay as a file and as the page's link (the file
deflated raw, as CompressionStream('deflate-raw') does, then base64url without padding).

Usage: measure_replay.py <path of the zendrak binary> [replay, default tests/replays/ten-levels.zr]
"""

import base64
import os
import statistics
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    binary = sys.argv[1]
    replay = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "tests", "replays",
                                                                 "ten-levels.zr")
    times = []
    line = ""
    for _ in range(10):
        start = time.perf_counter()
        done = subprocess.run([binary, "--verify", replay], capture_output=True, text=True)
        times.append(time.perf_counter() - start)
        if done.returncode != 0:
            sys.exit(f"--verify failed ({done.returncode}): {done.stderr}")
        line = done.stdout.strip()
    with open(replay, "rb") as f:
        data = f.read()
    packer = zlib.compressobj(6, zlib.DEFLATED, -15)  # raw deflate, the browser's default level
    packed = packer.compress(data) + packer.flush()
    link = base64.urlsafe_b64encode(packed).rstrip(b"=")
    print(f"replay: {os.path.basename(replay)}: {line}")
    print(f"--verify, whole process: min {min(times) * 1000:.1f} ms, "
          f"median {statistics.median(times) * 1000:.1f} ms over 10 runs")
    print(f"size: file {len(data)} bytes, deflate-raw {len(packed)} bytes, "
          f"link fragment '#replay=' + {len(link)} characters")


if __name__ == "__main__":
    main()

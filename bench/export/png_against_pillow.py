#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The transparent sticker's PNG against Pillow's default for the same pixels.

Run bench_transparent_sticker with a folder first; it leaves the sticker there as raw
RGBA and as our PNG. This script times Pillow's whole operation (the pixels to a PNG in
memory, default settings) and compares sizes. Needs python3-pil; not run in CI.
  QT_QPA_PLATFORM=offscreen build/bench/export/bench_transparent_sticker /tmp/sticker
  python3 bench/export/png_against_pillow.py /tmp/sticker
"""
import glob
import io
import os
import statistics
import sys
import time

from PIL import Image


def main():
    folder = sys.argv[1]
    raw_path = glob.glob(os.path.join(folder, "sticker-*.rgba"))[0]
    width, height = (int(v) for v in os.path.basename(raw_path)[8:-5].split("x"))
    raw = open(raw_path, "rb").read()
    ours = os.path.getsize(os.path.join(folder, "sticker.png"))
    times = []
    size = 0
    for _ in range(20):
        start = time.perf_counter()
        out = io.BytesIO()
        Image.frombytes("RGBA", (width, height), raw).save(out, "PNG")
        times.append((time.perf_counter() - start) * 1000)
        size = out.tell()
    print(f"sticker {width} x {height}")
    print(f"Pillow default: {size} bytes, median {statistics.median(times):.2f} ms")
    print(f"ours:           {ours} bytes ({100.0 * ours / size:.1f}% of Pillow's); "
          "time: the PNG encode line of bench_transparent_sticker")
    print(f"target: no larger than Pillow's -> {'met' if ours <= size else 'MISSED'}; "
          f"at least 3x faster -> ours must be under {statistics.median(times) / 3:.2f} ms")


if __name__ == "__main__":
    main()

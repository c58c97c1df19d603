#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the picture fixtures in tests/fixtures/pictures/ once; they are committed.

- Pictures ImageMagick writes with few colours, larger than a list cell, at the
  depth it picks for them: a 1-bit palette (`convert -size 200x200 xc:red`), a
  2-bit and a 4-bit palette and a 1-bit grey.
- A portrait picture (24 x 48: red top half, blue bottom half, a green square in
  the top-left corner) stored turned or mirrored, with the EXIF orientation that
  shows it upright again: as JPEG for every orientation 2-8, as PNG (eXIf chunk)
  and as WebP (EXIF chunk) for orientation 6, a phone held upright; and a larger
  such photo (120 x 240) for the end-to-end tests.

Needs ImageMagick's convert and webp's webpmux. Run from anywhere:
    python3 tools/make_picture_fixtures.py
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "pictures")

# What ImageMagick does to the upright picture to store it with each orientation.
STORED = {
    2: ["-flop"],
    3: ["-rotate", "180"],
    4: ["-flip"],
    5: ["-transpose"],
    6: ["-rotate", "-90"],
    7: ["-transverse"],
    8: ["-rotate", "90"],
}


def run(*arguments):
    subprocess.run(arguments, check=True)


# PNGs written without their time of making, so that making them again gives the same bytes.
TIMELESS = ["-define", "png:exclude-chunks=date,time"]


def tiff_with_orientation(orientation):
    """A big-endian TIFF header and one IFD holding only the Orientation tag."""
    header = b"MM\x00\x2a" + struct.pack(">I", 8)
    entry = struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0)
    return header + struct.pack(">H", 1) + entry + struct.pack(">I", 0)


def jpeg_with_orientation(jpeg, orientation):
    payload = b"Exif\x00\x00" + tiff_with_orientation(orientation)
    segment = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    assert jpeg[:2] == b"\xff\xd8"
    return jpeg[:2] + segment + jpeg[2:]


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_with_orientation(png, orientation):
    """The eXIf chunk goes right after IHDR, before the image data."""
    ihdr_end = 8 + 8 + 13 + 4
    return png[:ihdr_end] + png_chunk(b"eXIf", tiff_with_orientation(orientation)) + png[ihdr_end:]


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        # Few colours: ImageMagick picks the smallest depth by itself.
        run("convert", "-size", "200x200", "xc:red", *TIMELESS, os.path.join(OUT, "palette1bit_red_200x200.png"))
        run("convert", "-size", "200x160", "xc:red", "+antialias", "-fill", "blue", "-draw",
            "rectangle 100,0 199,159", *TIMELESS,
            os.path.join(OUT, "palette2bit_200x160.png"))
        run("convert", "-size", "120x90", "xc:red", "+antialias", "-fill", "blue", "-draw", "rectangle 60,0 119,44",
            "-fill", "yellow", "-draw", "rectangle 0,45 59,89", "-fill", "black", "-draw", "rectangle 60,45 119,89",
            *TIMELESS, os.path.join(OUT, "palette4bit_120x90.png"))
        run("convert", "-size", "160x120", "xc:white", "+antialias", "-fill", "black", "-draw", "rectangle 0,0 79,59",
            "-draw", "rectangle 80,60 159,119", "-type", "bilevel", *TIMELESS,
            os.path.join(OUT, "grey1bit_160x120.png"))

        upright = os.path.join(work, "upright.png")
        run("convert", "-size", "24x48", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 23,23",
            "-fill", "lime", "-draw", "rectangle 0,0 7,7", upright)
        run("convert", upright, "-quality", "95", "-strip", os.path.join(OUT, "upright_24x48.jpg"))
        for orientation, operation in STORED.items():
            stored = os.path.join(work, "stored%d.png" % orientation)
            run("convert", upright, *operation, stored)
            jpeg = os.path.join(work, "stored%d.jpg" % orientation)
            run("convert", stored, "-quality", "95", "-strip", jpeg)
            with open(jpeg, "rb") as f:
                data = jpeg_with_orientation(f.read(), orientation)
            with open(os.path.join(OUT, "oriented%d_24x48.jpg" % orientation), "wb") as f:
                f.write(data)

        # A phone's portrait photo, large enough to be seen on the screen: stored on its side.
        portrait = os.path.join(work, "portrait.png")
        run("convert", "-size", "120x240", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 119,119",
            "-fill", "lime", "-draw", "rectangle 0,0 39,39", portrait)
        sideways = os.path.join(work, "sideways.jpg")
        run("convert", portrait, "-rotate", "-90", "-quality", "95", "-strip", sideways)
        with open(sideways, "rb") as f:
            data = jpeg_with_orientation(f.read(), 6)
        with open(os.path.join(OUT, "portrait6_120x240.jpg"), "wb") as f:
            f.write(data)

        stored = os.path.join(work, "stored6.png")
        plain = os.path.join(work, "plain6.png")
        run("convert", stored, "-strip", "-define", "png:exclude-chunks=all", "PNG32:" + plain)
        with open(plain, "rb") as f:
            data = png_with_orientation(f.read(), 6)
        with open(os.path.join(OUT, "oriented6_24x48.png"), "wb") as f:
            f.write(data)

        webp = os.path.join(work, "stored6.webp")
        run("convert", stored, "-define", "webp:lossless=true", webp)
        exif = os.path.join(work, "exif.bin")
        with open(exif, "wb") as f:
            f.write(tiff_with_orientation(6))
        run("webpmux", "-set", "exif", exif, webp, "-o", os.path.join(OUT, "oriented6_24x48.webp"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The texts of bench_text drawn by Pillow, for a side-by-side of the times.

Draws in one process, with the same font (Noto Sans CJK SC Bold) and words as
bench/document/bench_text.cpp: 50 outlined texts (ImageDraw.text with a stroke)
on rounded backdrops, each shrunk to fit 90 x 40, at 400 x 400 and at
1024 x 1024; and 40 captions each fitted into 360 x 110 at up to 48 px the way
template meme generators do it (a smaller font until the box holds the words),
one sticker each. Needs Debian's python3-pil (run with /usr/bin/python3); not
run in CI, not a dependency of the program.
  /usr/bin/python3 bench/document/text_against_pillow.py
"""
import statistics
import time

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
SC = 2  # the face of Noto Sans CJK SC in the collection
WORDS = "今天也是努力搬砖的一天，老板说下班前一定要交，我说好的好的马上就好。"

_fonts = {}


def font(size):
    # Loaded once a size, as a long-running generator would keep them.
    if size not in _fonts:
        _fonts[size] = ImageFont.truetype(FONT, size, index=SC)
    return _fonts[size]


def fitted(draw, words, size, box, stroke):
    """The largest size up to `size` at which the words fit the box."""
    while size > 8:
        left, top, right, bottom = draw.textbbox((0, 0), words, font=font(size), stroke_width=stroke)
        if right - left <= box[0] and bottom - top <= box[1]:
            break
        size -= 1
    return size


def fifty(round_, scale):
    side = round(400 * scale)
    image = Image.new("RGB", (side, side), "white")
    draw = ImageDraw.Draw(image)
    stroke = max(1, round(3 * scale))
    for i in range(50):
        left, top = (i % 5) * 78 * scale, (i // 5) * 39 * scale
        box = (90 * scale, 40 * scale)
        draw.rounded_rectangle((left, top, left + box[0], top + box[1]), radius=8 * scale, fill="#ffe066")
        words = f"表情{round_}第{i}句"
        size = fitted(draw, words, round(20 * scale), (box[0] - 8 * scale, box[1] - 8 * scale), stroke)
        draw.text((left + box[0] / 2, top + box[1] / 2), words, font=font(size), fill="black", anchor="mm",
                  stroke_width=stroke, stroke_fill="white")
    return image


def forty(round_):
    for i in range(40):
        image = Image.new("RGB", (400, 400), "white")
        draw = ImageDraw.Draw(image)
        words = WORDS[:6 + (i * 7) % 30] + str(round_)
        size = fitted(draw, words, 48, (360, 110), 3)
        draw.text((200, 75), words, font=font(size), fill="black", anchor="mm", stroke_width=3, stroke_fill="white")


def measure(rounds, step):
    times = []
    for r in range(rounds):
        start = time.perf_counter()
        step(r)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def main():
    for size in range(8, 52):
        font(size)
    print(f"Pillow, 50 outlined texts on backdrops, 400 x 400:  median {measure(20, lambda r: fifty(r, 1.0)):8.3f} ms")
    print(f"Pillow, 50 outlined texts on backdrops, 1024 x 1024: median {measure(10, lambda r: fifty(r, 2.56)):8.3f} ms")
    print(f"Pillow, 40 captions fitted into 360 x 110, 40 stickers: median {measure(10, forty):8.3f} ms")
    print("ours: the lines of bench_text of the same names")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The moving stickers bench_moving_sticker left in FOLDER against other tools.

For each platform the same true frames (FOLDER/<platform>/ref/*.png) go to
another encoder, its quality found by bisection to the largest file under the
platform's budget:
  telegram  ffmpeg -c:v libvpx-vp9 -pix_fmt yuva420p -b:v 0 -crf C (C bisected, 0-63)
  whatsapp  img2webp -lossy -q Q (Q bisected, 0-100)
  signal    apngasm, which is lossless: the frames first reduced to one palette
            of N colours by ImageMagick (+dither -colors N +map, N bisected, 2-256)
Then every file, ours and theirs, is decoded by ffmpeg (WebM with libvpx's
decoder, for its alpha; APNG) or libwebp (bench_moving_sticker --decode-webp),
sampled at the reference's frame rate, laid on white and compared with the
true frames laid on white: SSIM and PSNR (ffmpeg's filters). Time is the wall
time of the whole search (every encode the bisection made), against ours,
which includes drawing the frames and our own budget search.

  python3 bench/export/moving_against_tools.py FOLDER [path/to/bench_moving_sticker]
"""
import os
import re
import shutil
import subprocess
import sys
import time


def run(arguments, **kwargs):
    return subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False, **kwargs)


def bisect(low, high, fits, larger_is_better=True):
    """The best setting in [low, high] whose file fits; fits(setting) -> bytes or None."""
    best = None
    encodes = 0
    while low <= high:
        middle = (low + high) // 2
        made = fits(middle)
        encodes += 1
        if made is not None:
            best = (middle, made)
            if larger_is_better:
                low = middle + 1
            else:
                high = middle - 1
        else:
            if larger_is_better:
                high = middle - 1
            else:
                low = middle + 1
    return best, encodes


def telegram(place, rate, limit):
    out = os.path.join(place, "ffmpeg.webm")

    def at(crf):
        run(["ffmpeg", "-y", "-v", "error", "-framerate", str(rate), "-i", os.path.join(place, "ref", "%04d.png"),
             "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-b:v", "0", "-crf", str(crf), "-row-mt", "1",
             "-threads", "4", "-an", out])
        size = os.path.getsize(out) if os.path.exists(out) else None
        if size is not None and size < limit:
            shutil.copy(out, out + ".best")
            return size
        return None

    best, encodes = bisect(0, 63, at, larger_is_better=False)
    if best:
        shutil.move(out + ".best", out)
    return out, best, encodes


def whatsapp(place, rate, limit):
    out = os.path.join(place, "img2webp.webp")
    frames = sorted(os.listdir(os.path.join(place, "ref")))
    delay = str(round(1000 / rate))

    def at(quality):
        arguments = ["img2webp", "-loop", "0", "-lossy", "-q", str(quality), "-d", delay]
        arguments += [os.path.join(place, "ref", name) for name in frames]
        run(arguments + ["-o", out])
        size = os.path.getsize(out) if os.path.exists(out) else None
        if size is not None and size < limit:
            shutil.copy(out, out + ".best")
            return size
        return None

    best, encodes = bisect(0, 100, at)
    if best:
        shutil.move(out + ".best", out)
    return out, best, encodes


def signal(place, rate, limit):
    out = os.path.join(place, "apngasm.png")
    frames = sorted(os.listdir(os.path.join(place, "ref")))
    work = os.path.join(place, "apngasm-frames")

    def at(colours):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        run(["convert"] + [os.path.join(place, "ref", name) for name in frames]
            + ["+dither", "-colors", str(colours), "+map", os.path.join(work, "f%04d.png")])
        made = sorted(os.listdir(work))
        if os.path.exists(out):
            os.remove(out)
        run(["apngasm", out] + [os.path.join(work, name) for name in made] + ["1", str(rate)])
        size = os.path.getsize(out) if os.path.exists(out) else None
        if size is not None and size < limit:
            shutil.copy(out, out + ".best")
            return size
        return None

    full = None
    if os.path.exists(out):
        os.remove(out)
    run(["apngasm", out] + [os.path.join(place, "ref", name) for name in frames] + ["1", str(rate)])
    if os.path.exists(out) and os.path.getsize(out) < limit:
        return out, ("lossless", os.path.getsize(out)), 1
    best, encodes = bisect(2, 256, at)
    if best:
        shutil.move(out + ".best", out)
    return out, best, encodes + 1


def decode(path, rate, into, bench):
    shutil.rmtree(into, ignore_errors=True)
    os.makedirs(into)
    if path.endswith(".webp"):
        run([bench, "--decode-webp", path, into, str(rate)], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        return
    before = ["-c:v", "libvpx-vp9"] if path.endswith(".webm") else []
    run(["ffmpeg", "-v", "error"] + before + ["-i", path, "-vf", "fps=%d" % rate, "-pix_fmt", "rgba",
                                              os.path.join(into, "%04d.png")])


def compare(place, decoded, rate, width, height):
    """SSIM and PSNR of the decoded frames against the true frames, both laid on white."""
    count = min(len(os.listdir(decoded)), len(os.listdir(os.path.join(place, "ref"))))
    graph = ("[2]split[w1][w2];[w1][0]overlay=shortest=1,format=yuv444p[a];"
             "[w2][1]overlay=shortest=1,format=yuv444p[b];[a]split[a1][a2];[b]split[b1][b2];"
             "[a1][b1]ssim;[a2][b2]psnr")
    result = run(["ffmpeg", "-v", "info", "-framerate", str(rate), "-i", os.path.join(decoded, "%04d.png"),
                  "-framerate", str(rate), "-i", os.path.join(place, "ref", "%04d.png"),
                  "-f", "lavfi", "-i", "color=white:s=%dx%d:r=%d" % (width, height, rate),
                  "-filter_complex", graph, "-frames:v", str(count), "-f", "null", "-"])
    text = result.stderr.decode("utf-8", "replace")
    ssim = re.search(r"SSIM .*All:([0-9.]+)", text)
    psnr = re.search(r"PSNR .*average:([0-9.inf]+)", text)
    return (float(ssim.group(1)) if ssim else float("nan"), psnr.group(1) if psnr else "?", count)


def main():
    folder = sys.argv[1]
    bench = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "../../build/bench/export/bench_moving_sticker")
    tools = {"telegram": telegram, "whatsapp": whatsapp, "signal": signal}
    for name, encode in tools.items():
        place = os.path.join(folder, name)
        figures = open(os.path.join(folder, name + ".txt")).read().split()
        rate, width, height, frames, limit = (int(v) for v in figures[1:6])
        ours_bytes, ours_encodes, ours_seconds = int(figures[6]), int(figures[7]), float(figures[8])
        suffix = {"telegram": "webm", "whatsapp": "webp", "signal": "png"}[name]
        ours = os.path.join(place, "ours." + suffix)
        start = time.monotonic()
        theirs, best, encodes = encode(place, rate, limit)
        seconds = time.monotonic() - start
        rows = [("ours", ours, ours_bytes, ours_encodes, ours_seconds, "")]
        if best:
            rows.append((os.path.basename(theirs), theirs, os.path.getsize(theirs), encodes, seconds,
                         "setting %s" % (best[0],)))
        else:
            print("%s: the other tool found nothing under %d bytes in %d encodes" % (name, limit, encodes))
        for label, path, size, count, spent, note in rows:
            decoded = os.path.join(place, "decoded-" + label.replace(".", "-"))
            decode(path, rate, decoded, bench)
            ssim, psnr, compared = compare(place, decoded, rate, width, height)
            print("%-8s %-14s %7d bytes (limit %d)  %2d encodes  %6.2f s  SSIM %.4f  PSNR %s dB  (%d frames) %s"
                  % (name, label, size, limit, count, spent, ssim, psnr, compared, note))


if __name__ == "__main__":
    main()

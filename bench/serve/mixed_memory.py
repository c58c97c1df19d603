#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Resident memory of `pelmora serve` after a flood of mixed requests: the still template (400 x 400,
PNG and JPEG) and the moving one (a 25-frame GIF), different words each time so that no answer is
a repeat, 16 clients at once.

    python3 bench/serve/mixed_memory.py BUILD_FOLDER [--workers N] [--requests N] [--moving-share F]
                                        [--extra "--moving 1 --cache-mb 0"] [--exe PROGRAM]

Prints the resident memory after 200 still renders (the still level), after the mixed flood, and
after 200 still renders more.
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def resident_mb(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 1e6


def post(base, key, number, kind):
    body = json.dumps({"texts": ["第%d张" % number, "在画了%d" % number], "format": kind}).encode()
    request = urllib.request.Request(base + "/render/" + key, data=body,
                                     headers={"Content-Type": "application/json"})
    while True:
        try:
            with OPENER.open(request, timeout=120) as reply:
                reply.read()
                return reply.status
        except urllib.error.HTTPError as error:
            if error.code != 503:
                return error.code
            time.sleep(0.05)


def flood(base, jobs, clients=16):
    with concurrent.futures.ThreadPoolExecutor(clients) as pool:
        statuses = list(pool.map(lambda job: post(base, *job), jobs))
    return sum(1 for s in statuses if s != 200)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--requests", type=int, default=1000)
    parser.add_argument("--moving-share", type=float, default=0.25)
    parser.add_argument("--extra", default="")
    parser.add_argument("--exe", help="the program to serve with (default: BUILD_FOLDER/pelmora)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as templates:
        subprocess.run([os.path.join(args.build, "bench", "serve", "bench_templates"), templates], check=True,
                       stdout=subprocess.DEVNULL)
        command = [args.exe or os.path.join(args.build, "pelmora"), "serve", "--listen", "127.0.0.1:0", "--templates",
                   templates, "--workers", str(args.workers), "--queue", "64"] + args.extra.split()
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = proc.stdout.readline()
        base = line[line.index("http://"):].split("/ ")[0].rstrip("/")
        number = 0

        def jobs(count, share):
            nonlocal number
            out = []
            every = round(1 / share) if share > 0 else 0
            for i in range(count):
                number += 1
                if every and i % every == 0:
                    out.append(("avatar-moving", number, "gif"))
                else:
                    out.append(("avatar", number, "png" if i % 2 else "jpg"))
            return out

        bad = flood(base, jobs(200, 0))
        still = resident_mb(proc.pid)
        started = time.time()
        bad += flood(base, jobs(args.requests, args.moving_share))
        seconds = time.time() - started
        mixed = resident_mb(proc.pid)
        bad += flood(base, jobs(200, 0))
        after = resident_mb(proc.pid)
        print("workers %d %s: still %.0f MB, after %d mixed (%.0f%% moving, %.1f s) %.0f MB, "
              "after 200 still more %.0f MB, failed %d" % (args.workers, args.extra or "(defaults)", still,
                                                            args.requests, args.moving_share * 100, seconds, mixed,
                                                            after, bad), flush=True)
        proc.terminate()
        proc.wait()


if __name__ == "__main__":
    sys.exit(main())

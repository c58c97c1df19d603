#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""`pelmora serve` side by side with a FastAPI + uvicorn + Pillow server drawing the same template
(fastapi_server.py), both loaded by Debian's wrk in one run.

For 2 cores (taskset, the servers on cores 0-1 and wrk on others) and all cores: the still
template to PNG and to JPEG and the moving one to a 25-frame GIF, at 1, 8 and 64 connections;
requests a second, p50 and p99 latency, failed answers, and the server's resident memory (all
its processes) after each run. Each server runs as many workers as it has cores (pelmora
--workers N, uvicorn --workers N).

    python3 bench/serve/compare.py BUILD_FOLDER [--seconds S] [--only pelmora|fastapi]

Needs python3-fastapi, python3-uvicorn, python3-pil and wrk (bench only: not in install-deps).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))
CASES = [("avatar", "png"), ("avatar", "jpg"), ("avatar-moving", "gif")]
CONNECTIONS = [1, 8, 64]


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def healthy(base):
    try:
        with OPENER.open(base + "/health", timeout=2) as reply:
            return reply.status == 200
    except OSError:
        return False


def tree(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def resident_mb(pid):
    total = 0
    for p in tree(pid):
        try:
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def ms(text):
    value, unit = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1, "s": 1000}[unit]


def wrk(base, key, kind, connections, seconds, cpus):
    env = dict(os.environ, FORMAT=kind)
    command = ["wrk", "-t", str(min(connections, 4)), "-c", str(connections), "-d", "%gs" % seconds,
               "--timeout", "60s", "--latency", "-s", os.path.join(HERE, "render.lua"), "%s/render/%s" % (base, key)]
    if cpus:
        command = ["taskset", "-c", cpus] + command
    out = subprocess.run(command, capture_output=True, text=True, env=env, check=True).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p50 = ms(re.search(r"\s50%\s+(\S+)", out).group(1))
    p99 = ms(re.search(r"\s99%\s+(\S+)", out).group(1))
    bad = 0
    for pattern in (r"Non-2xx or 3xx responses: (\d+)", r"timeout (\d+)"):
        found = re.search(pattern, out)
        bad += int(found.group(1)) if found else 0
    return rate, p50, p99, bad


def start(name, build, templates, cores, cpus):
    port = free_port()
    base = "http://127.0.0.1:%d" % port
    if name == "pelmora":
        command = [os.path.join(build, "pelmora"), "serve", "--listen", "127.0.0.1:%d" % port, "--templates",
                   templates, "--workers", str(cores), "--queue", "512"]
        env = dict(os.environ)
    else:
        command = [PYTHON, "-m", "uvicorn", "--app-dir", HERE, "fastapi_server:app", "--host", "127.0.0.1",
                   "--port", str(port), "--workers", str(cores), "--log-level", "warning", "--no-access-log"]
        env = dict(os.environ, PELMORA_BENCH_TEMPLATES=templates)
    if cpus:
        command = ["taskset", "-c", cpus] + command
    began = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    while not healthy(base):
        if proc.poll() is not None or time.monotonic() - began > 60:
            raise RuntimeError("%s did not start" % name)
        time.sleep(0.01)
    return proc, base, (time.monotonic() - began) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--only", choices=["pelmora", "fastapi"])
    args = parser.parse_args()
    if not shutil.which("wrk"):
        sys.exit("compare.py: wrk is not installed")
    templates = tempfile.mkdtemp(prefix="pelmora-compare-")
    subprocess.run([os.path.join(args.build, "bench", "serve", "bench_templates"), templates], check=True)
    total = os.cpu_count()
    settings = [("2 cores", 2, "0-1", "2-%d" % min(total - 1, 5)), ("all %d cores" % total, total, None, None)]
    servers = [args.only] if args.only else ["pelmora", "fastapi"]
    print("%-12s %-8s %-10s %5s %10s %10s %10s %6s %9s" % ("cores", "server", "request", "conns", "req/s",
                                                             "p50 ms", "p99 ms", "failed", "RSS MB"))
    for label, cores, server_cpus, client_cpus in settings:
        for name in servers:
            proc, base, started = start(name, args.build, templates, cores, server_cpus)
            print("%-12s %-8s started in %.0f ms, %.1f MB" % (label, name, started, resident_mb(proc.pid)))
            try:
                for key, kind in CASES:
                    for connections in CONNECTIONS:
                        rate, p50, p99, bad = wrk(base, key, kind, connections, args.seconds, client_cpus)
                        print("%-12s %-8s %-10s %5d %10.1f %10.1f %10.1f %6d %9.1f"
                              % (label, name, kind + (" 25f" if kind == "gif" else ""), connections, rate, p50,
                                 p99, bad, resident_mb(proc.pid)), flush=True)
            finally:
                proc.terminate()
                proc.wait(timeout=120)
    shutil.rmtree(templates, ignore_errors=True)


if __name__ == "__main__":
    main()

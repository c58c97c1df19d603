# SPDX-License-Identifier: GPL-3.0-or-later
"""Two `pelmora serve` behind Debian's nginx, on 127.0.0.1: renders through nginx are the renders
of each instance, and an instance stopped with SIGTERM while requests flow loses none of them
(what it had taken it answers, what it no longer takes nginx sends to the other one).

nginx runs in the foreground with a configuration and a prefix of its own in a temporary folder.
No display is needed: the service draws offscreen.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import unittest
import urllib.error
import urllib.request

from harness import PELMORA, run, wait_until

TEMPLATE_FIXTURE = os.environ.get("PELMORA_TEMPLATE_FIXTURE", "")
NGINX = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
# Direct calls, never through a proxy the environment may name.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))
LOG_LINE = re.compile(r"^\S+Z (\S+) (\S+) (\S+) (\d{3}) \d+ms (\d+)B$")


def post(base, key, fields, timeout=120):
    """(status, body) of POST /render/KEY with a JSON body; status 0 when no answer came."""
    request = urllib.request.Request(base + "/render/" + key, data=json.dumps(fields).encode(),
                                     headers={"Content-Type": "application/json"}, method="POST")
    try:
        with OPENER.open(request, timeout=timeout) as reply:
            return reply.status, reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()
    except OSError:
        return 0, b""


def get(base, path, timeout=30):
    try:
        with OPENER.open(base + path, timeout=timeout) as reply:
            return reply.status, reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()
    except OSError:
        return 0, b""


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Instance:
    """One `pelmora serve` on a port of its own; its log lines on stderr kept in a file."""

    def __init__(self, folder, name, templates, extra=(), hold_fifo=None):
        self.log_path = os.path.join(folder, name + ".log")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        if hold_fifo:
            env["PELMORA_SERVE_HOLD_FIFO"] = hold_fifo
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([PELMORA, "serve", "--listen", "127.0.0.1:0", "--templates", templates]
                                     + list(extra), stdout=subprocess.PIPE, stderr=self.log, env=env)
        first = self.proc.stdout.readline().decode()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", first)
        if not match:
            self.stop()
            raise AssertionError("pelmora serve did not start: %r\n%s" % (first, self.text()))
        self.port = int(match.group(1))
        self.base = "http://127.0.0.1:%d" % self.port

    def text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def answered(self, key):
        """How many renders of `key` it answered 200, by its log."""
        count = 0
        for line in self.text().splitlines():
            match = LOG_LINE.match(line)
            if match and match.group(1) == key and match.group(2) == "POST" and match.group(4) == "200":
                count += 1
        return count

    def metric(self, name):
        status, body = get(self.base, "/metrics")
        if status != 200:
            return None
        for line in body.decode().splitlines():
            if line.startswith(name + " "):
                return int(float(line.split()[1]))
        return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=120)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.log.close()
        return self.proc.returncode


class Nginx:
    """nginx in the foreground, balancing over the given ports, with its own prefix."""

    def __init__(self, folder, ports):
        self.prefix = os.path.join(folder, "nginx")
        os.makedirs(os.path.join(self.prefix, "logs"))
        self.port = free_port()
        servers = "".join("    server 127.0.0.1:%d max_fails=1 fail_timeout=60s;\n" % p for p in ports)
        # Run by root, nginx hands its workers to `nobody`, who cannot enter the temporary folder.
        user = "user root root;\n" if os.geteuid() == 0 else ""
        config = (
            user
            + "daemon off;\n"
            "worker_processes 1;\n"
            "pid %(prefix)s/nginx.pid;\n"
            "error_log %(prefix)s/logs/error.log info;\n"
            "events { worker_connections 256; }\n"
            "http {\n"
            "  access_log %(prefix)s/logs/access.log;\n"
            "  client_body_temp_path %(prefix)s/body;\n"
            "  proxy_temp_path %(prefix)s/proxy;\n"
            "  fastcgi_temp_path %(prefix)s/fastcgi;\n"
            "  uwsgi_temp_path %(prefix)s/uwsgi;\n"
            "  scgi_temp_path %(prefix)s/scgi;\n"
            "  client_max_body_size 8m;\n"
            "  upstream pelmora {\n%(servers)s  }\n"
            "  server {\n"
            "    listen 127.0.0.1:%(port)d;\n"
            "    location / {\n"
            "      proxy_pass http://pelmora;\n"
            "      proxy_http_version 1.1;\n"
            "      proxy_read_timeout 120s;\n"
            # A render is a pure function of its inputs: a POST is safe to send again.
            "      proxy_next_upstream error timeout non_idempotent;\n"
            "    }\n"
            "  }\n"
            "}\n") % {"prefix": self.prefix, "servers": servers, "port": self.port}
        self.config = os.path.join(self.prefix, "nginx.conf")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write(config)
        run([NGINX, "-t", "-q", "-p", self.prefix, "-e", os.path.join(self.prefix, "logs", "error.log"),
             "-c", self.config])
        self.proc = subprocess.Popen([NGINX, "-p", self.prefix, "-e", os.path.join(self.prefix, "logs", "error.log"),
                                      "-c", self.config], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.base = "http://127.0.0.1:%d" % self.port
        wait_until(lambda: self.proc.poll() is not None or get(self.base, "/health")[0] == 200,
                   message="nginx answering /health")
        if self.proc.poll() is not None:
            raise AssertionError("nginx ended: %s" % self.proc.stderr.read().decode(errors="replace"))

    def errors(self):
        with open(os.path.join(self.prefix, "logs", "error.log"), "rb") as f:
            return f.read().decode(errors="replace")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGQUIT)
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stderr.close()


@unittest.skipUnless(NGINX, "nginx is not installed")
class ServeBehindNginxTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pelmora-cluster-")
        os.chmod(self.tmp, 0o755)
        self.templates = os.path.join(self.tmp, "templates")
        run([TEMPLATE_FIXTURE, self.templates])
        self.started = []

    def tearDown(self):
        for thing in reversed(self.started):
            thing.stop()
        if not os.environ.get("PELMORA_KEEP_E2E"):
            shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, thing):
        self.started.append(thing)
        return thing

    def test_renders_through_nginx_are_the_renders_of_each_instance(self):
        a = self.start(Instance(self.tmp, "a", self.templates, ["--workers", "2"]))
        b = self.start(Instance(self.tmp, "b", self.templates, ["--workers", "2"]))
        proxy = self.start(Nginx(self.tmp, [a.port, b.port]))
        cases = [("still", {"texts": ["别催了", "在画了"], "format": "png"}),
                 ("still", {"texts": ["一起", "摸鱼"], "format": "jpg"}),
                 ("still", {"caption1": "只换第一行", "format": "webp"}),
                 ("moving", {"texts": ["转起来"], "format": "gif"})]
        # Answers 200 of each template by a and by b, as their logs should show them.
        expected = {key: [0, 0] for key, _ in cases}

        def logged(key):
            # A line is written once its answer has gone out: wait for what is expected, then compare.
            wait_until(lambda: a.answered(key) >= expected[key][0] and b.answered(key) >= expected[key][1],
                       message="the answers logged")
            self.assertEqual([a.answered(key), b.answered(key)], expected[key],
                             (key, a.text(), b.text(), proxy.errors()))

        for key, fields in cases:
            status_a, from_a = post(a.base, key, fields)
            status_b, from_b = post(b.base, key, fields)
            self.assertEqual((status_a, status_b), (200, 200), (key, fields, from_a[:200], from_b[:200]))
            self.assertEqual(from_a, from_b, (key, fields))
            expected[key] = [expected[key][0] + 1, expected[key][1] + 1]
            logged(key)
            # Round robin: two calls through nginx reach both instances, one each.
            for _ in range(2):
                status, through = post(proxy.base, key, fields)
                self.assertEqual(status, 200, (key, fields, through[:200]))
                self.assertEqual(through, from_a, (key, fields))
            expected[key] = [expected[key][0] + 1, expected[key][1] + 1]
            logged(key)
        # Errors pass through unchanged too.
        status, body = post(proxy.base, "still", {"texts": ["一", "二", "三"]})
        self.assertEqual(status, 400)
        self.assertEqual(json.loads(body)["code"], "too_many_texts")
        self.assertEqual(a.stop(), 0)
        self.assertEqual(b.stop(), 0)

    def test_an_instance_stopped_mid_run_loses_no_request(self):
        # Instance a draws one render at a time and only when the test lets it (a byte on the
        # pipe each), so the moment of SIGTERM finds it with a render running and others waiting.
        fifo = os.path.join(self.tmp, "hold")
        os.mkfifo(fifo, 0o600)
        a = self.start(Instance(self.tmp, "a", self.templates, ["--workers", "1", "--queue", "64"], hold_fifo=fifo))
        b = self.start(Instance(self.tmp, "b", self.templates, ["--workers", "2", "--queue", "64"]))
        proxy = self.start(Nginx(self.tmp, [a.port, b.port]))

        jobs = [{"texts": ["第%d张" % n, "不丢"], "format": "jpg" if n % 2 else "png"} for n in range(48)]
        results = [None] * len(jobs)
        next_job = [0]
        lock = threading.Lock()

        def client():
            while True:
                with lock:
                    n = next_job[0]
                    if n >= len(jobs):
                        return
                    next_job[0] += 1
                results[n] = post(proxy.base, "still", jobs[n])

        clients = [threading.Thread(target=client) for _ in range(8)]
        for thread in clients:
            thread.start()
        try:
            wait_until(lambda: a.metric("pelmora_serve_busy_workers") == 1
                       and (a.metric("pelmora_serve_queue_length") or 0) >= 2,
                       message="instance a with a render running and two waiting")
            taken = 1 + a.metric("pelmora_serve_queue_length")
            with lock:
                unsent = len(jobs) - next_job[0]
            a.proc.terminate()
            # The door is shut once the signal is handled: no new connection reaches a.
            wait_until(lambda: get(a.base, "/health", timeout=5)[0] == 0, message="a refusing connections")
        finally:
            # Let every render a took go (extra bytes are never read: a ends).
            fd = os.open(fifo, os.O_WRONLY)
            os.write(fd, b"g" * 64)
            os.close(fd)
            for thread in clients:
                thread.join(timeout=300)
        self.assertEqual(a.proc.wait(timeout=120), 0, a.text())
        self.assertGreaterEqual(a.answered("still"), taken, a.text())
        # nginx tried a after the signal (round robin gives it every other new request), found it
        # refusing the connection (or, for one it had queued but not read, resetting or closing it)
        # and, every answer being a 200, sent the request to b.
        self.assertGreater(unsent, 2)
        self.assertRegex(proxy.errors(), r"\[error\] .* while (connecting to|sending request to|reading response "
                         r"header from) upstream, .*upstream: \"http://127\.0\.0\.1:%d/render/still\"" % a.port)
        self.assertGreater(b.answered("still"), 0)

        for n, fields in enumerate(jobs):
            self.assertIsNotNone(results[n], n)
            status, body = results[n]
            self.assertEqual(status, 200, (n, body[:200]))
            status, expected = post(b.base, "still", fields)
            self.assertEqual(status, 200)
            self.assertEqual(body, expected, n)
        self.assertEqual(b.stop(), 0)


if __name__ == "__main__":
    unittest.main()

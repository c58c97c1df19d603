#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A scriptable HTTP server (optionally over TLS) and forward proxy on 127.0.0.1 for
the online tests. Python 3 standard library only.

The port, chosen by the system, is printed first as "PORT <n>". Then every request
that arrives is printed, before it is answered, as "REQUEST <base64 of the raw
request: request line, header lines and body exactly as received>".

Web server (default) paths:
  /raw/<name>                 the file <root>/<name> sent verbatim as the whole response
  /redirect?to=U&code=N&cookie=C
                              status N (302) with "Location: U" and, when given, "Set-Cookie: C"
  /auth?user=U&pass=P         200 echo when Basic credentials U:P came, else 401 with a challenge
  /status?code=N              status N with a short body
  /stall                      reads the request and never answers
  /stall-body                 headers for 100 body bytes, 10 bytes, then silence
  /trickle?count=N&gap=S      headers for N bytes, then one byte every S seconds
  /trickle-head?count=N&gap=S one header line sent a byte every S seconds (N bytes), then a short body
  /endless-head               a header block that never ends (64 KiB of header lines at a time)
  /endless                    a body without length that never ends (64 KiB at a time, as fast as taken)
  /truncate                   headers for 1000 body bytes, 100 bytes, then the connection closes
  /close                      closes the connection without a word
  /garbage                    answers with a line that is not HTTP
  anything else               200 with the raw request as the body ("echo")

Proxy (--proxy): forwards absolute-form requests and tunnels CONNECT; with
--proxy-auth U:P it wants "Proxy-Authorization: Basic" for U:P and answers 407 otherwise.
"""

import argparse
import base64
import os
import select
import socket
import ssl
import sys
import threading
import time
import urllib.parse

PRINT_LOCK = threading.Lock()


def say(line):
    with PRINT_LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def read_request(conn):
    """Returns (head bytes, body bytes) or None when the peer went away."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    head += b"\r\n\r\n"
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, sep, value = line.partition(b":")
        if sep and name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    body = rest
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        body += chunk
    return head, body


def header_value(head, wanted):
    for line in head.split(b"\r\n")[1:]:
        name, sep, value = line.partition(b":")
        if sep and name.strip().lower() == wanted:
            return value.strip()
    return None


def response(code, reason, body=b"", headers=()):
    lines = ["HTTP/1.1 %d %s" % (code, reason)]
    lines += list(headers)
    lines += ["Content-Length: %d" % len(body), "Connection: close"]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


def basic(user_pass):
    return b"Basic " + base64.b64encode(user_pass.encode("utf-8"))


def wait_for_close(conn, seconds):
    deadline = time.time() + seconds
    conn.setblocking(False)
    while time.time() < deadline:
        ready, _, _ = select.select([conn], [], [], 0.2)
        if ready:
            try:
                if not conn.recv(4096):
                    return
            except OSError:
                return


class WebServer:
    def __init__(self, root):
        self.root = root

    def serve(self, conn):
        request = read_request(conn)
        if request is None:
            return
        head, body = request
        say("REQUEST " + base64.b64encode(head + body).decode("ascii"))
        target = head.split(b"\r\n", 1)[0].split(b" ")
        target = target[1].decode("latin-1") if len(target) > 1 else "/"
        parts = urllib.parse.urlsplit(target)
        path = parts.path
        query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True))

        if path.startswith("/raw/"):
            name = os.path.basename(urllib.parse.unquote(path[5:]))
            with open(os.path.join(self.root, name), "rb") as handle:
                conn.sendall(handle.read())
        elif path == "/redirect":
            code = int(query.get("code", "302"))
            headers = ["Location: " + query.get("to", "/")]
            if "cookie" in query:
                headers.append("Set-Cookie: " + query["cookie"])
            conn.sendall(response(code, "Moved", b"moved", headers))
        elif path == "/auth":
            wanted = basic(query.get("user", "") + ":" + query.get("pass", ""))
            if header_value(head, b"authorization") == wanted:
                conn.sendall(response(200, "OK", head + body, ["Content-Type: text/plain"]))
            else:
                conn.sendall(response(401, "Unauthorized", b"who are you",
                                      ['WWW-Authenticate: Basic realm="tests"']))
        elif path == "/status":
            code = int(query.get("code", "200"))
            conn.sendall(response(code, "Scripted", b"status page " + str(code).encode()))
        elif path == "/stall":
            wait_for_close(conn, 60)
        elif path == "/stall-body":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + b"0123456789")
            wait_for_close(conn, 60)
        elif path == "/trickle":
            count = int(query.get("count", "5"))
            gap = float(query.get("gap", "0.3"))
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % count)
            for _ in range(count):
                time.sleep(gap)
                conn.sendall(b"x")
        elif path == "/trickle-head":
            count = int(query.get("count", "5"))
            gap = float(query.get("gap", "0.3"))
            conn.sendall(b"HTTP/1.1 200 OK\r\nX-Slow: ")
            for _ in range(count):
                time.sleep(gap)
                conn.sendall(b"y")
            conn.sendall(b"\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
        elif path == "/endless-head":
            conn.sendall(b"HTTP/1.1 200 OK\r\n")
            block = b"X-More: " + b"m" * 1000 + b"\r\n"
            block = block * 64
            while True:
                conn.sendall(block)
        elif path == "/endless":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n")
            block = b"e" * 65536
            while True:
                conn.sendall(block)
        elif path == "/truncate":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"a" * 100)
        elif path == "/close":
            pass
        elif path == "/garbage":
            conn.sendall(b"this is not a web server\r\n\r\n")
        else:
            conn.sendall(response(200, "OK", head + body, ["Content-Type: text/plain"]))


def pipe(first, second):
    sockets = [first, second]
    while True:
        ready, _, _ = select.select(sockets, [], [], 30)
        if not ready:
            return
        for source in ready:
            target = second if source is first else first
            try:
                data = source.recv(65536)
            except OSError:
                return
            if not data:
                return
            target.sendall(data)


class Proxy:
    def __init__(self, credentials):
        self.credentials = credentials

    def serve(self, conn):
        request = read_request(conn)
        if request is None:
            return
        head, body = request
        say("REQUEST " + base64.b64encode(head + body).decode("ascii"))
        if self.credentials is not None and \
                header_value(head, b"proxy-authorization") != basic(self.credentials):
            conn.sendall(response(407, "Proxy Authentication Required", b"",
                                  ['Proxy-Authenticate: Basic realm="proxy"']))
            return
        lines = head.split(b"\r\n")
        method, target, version = lines[0].split(b" ", 2)
        if method == b"CONNECT":
            host, _, port = target.decode("latin-1").rpartition(":")
            upstream = socket.create_connection((host, int(port)))
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            with upstream:
                pipe(conn, upstream)
            return
        parts = urllib.parse.urlsplit(target.decode("latin-1"))
        origin = (parts.path or "/") + ("?" + parts.query if parts.query else "")
        kept = [line for line in lines[1:] if line and not line.lower().startswith(b"proxy-")]
        forwarded = b"\r\n".join([method + b" " + origin.encode("latin-1") + b" " + version] + kept)
        with socket.create_connection((parts.hostname, parts.port or 80)) as upstream:
            upstream.sendall(forwarded + b"\r\n\r\n" + body)
            while True:
                data = upstream.recv(65536)
                if not data:
                    break
                conn.sendall(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.getcwd())
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--proxy", action="store_true")
    parser.add_argument("--proxy-auth")
    args = parser.parse_args()

    handler = Proxy(args.proxy_auth) if args.proxy else WebServer(args.root)
    context = None
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    say("PORT %d" % listener.getsockname()[1])

    def run(conn):
        try:
            if context is not None:
                conn = context.wrap_socket(conn, server_side=True)
            handler.serve(conn)
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=run, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()

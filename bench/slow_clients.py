#!/usr/bin/env python3
"""Latency of a normal request while slow and idle clients hold connections.

Opens SLOW connections that send a request head one byte a second, IDLE
connections that send nothing and SLOW_BODY connections that send a whole
POST head (with the token) and then its body one byte a second (each opens
anew when the service closes it), then times GET /api/init_state on a fresh
connection every half second for DURATION seconds and prints the median and
the maximum. Loopback only.

    bench/slow_clients.py URL [SLOW] [IDLE] [DURATION] [SLOW_BODY]

URL is the first line orindel-server prints (with its token).
"""
import socket
import statistics
import sys
import threading
import time
import urllib.parse


def main():
    url = urllib.parse.urlsplit(sys.argv[1])
    slow = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    idle = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    duration = float(sys.argv[4]) if len(sys.argv) > 4 else 15
    slow_body = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    token = urllib.parse.parse_qs(url.query).get("token", [""])[0]
    port = url.port
    host = f"127.0.0.1:{port}"
    held = []
    for _ in range(idle):
        held.append(socket.create_connection(("127.0.0.1", port)))
    slow_socks = [socket.create_connection(("127.0.0.1", port)) for _ in range(slow)]
    head = f"GET /api/init_state HTTP/1.1\r\nHost: {host}\r\nAuthorization: Bearer {token}\r\n\r\n".encode()
    stop = threading.Event()

    def trickle():
        position = 0
        while not stop.is_set() and position < len(head):
            for s in slow_socks:
                try:
                    s.send(head[position:position + 1])
                except OSError:
                    pass
            position += 1
            stop.wait(1.0)

    threading.Thread(target=trickle, daemon=True).start()

    body_head = (f"POST /api/log/error HTTP/1.1\r\nHost: {host}\r\nAuthorization: Bearer {token}\r\n"
                 f"Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n{{").encode()
    reopened = [0]

    def open_body_client():
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(body_head)
        return s

    body_socks = [open_body_client() for _ in range(slow_body)]

    def trickle_bodies():
        while not stop.is_set():
            for k, s in enumerate(body_socks):
                try:
                    s.send(b" ")
                except OSError:
                    s.close()
                    body_socks[k] = open_body_client()
                    reopened[0] += 1
            stop.wait(1.0)

    threading.Thread(target=trickle_bodies, daemon=True).start()
    request = head.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n")
    times = []
    failures = 0
    end = time.monotonic() + duration
    while time.monotonic() < end:
        start = time.monotonic()
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
                s.sendall(request)
                answer = b""
                while True:
                    piece = s.recv(65536)
                    if not piece:
                        break
                    answer += piece
            if not answer.startswith(b"HTTP/1.1 200"):
                failures += 1
        except OSError:
            failures += 1
        times.append((time.monotonic() - start) * 1000)
        time.sleep(0.5)
    stop.set()
    for s in held + slow_socks + body_socks:
        s.close()
    print(f"{slow} slow-head + {idle} idle + {slow_body} slow-body clients (reopened {reopened[0]} times): "
          f"{len(times)} requests "
          f"(failed or timed out after 30 s: {failures}), median {statistics.median(times):.2f} ms, max {max(times):.2f} ms")


if __name__ == "__main__":
    main()

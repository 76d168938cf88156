#!/usr/bin/env python3
"""Peak memory of orindel-server while a broken or hostile AI service answers.

Runs a loopback stand-in for the Gemini service and, for each case, a fresh
orindel-server whose config.ini points at it; posts one /api/review, reads
the whole streamed answer, and prints the server's peak resident memory
(VmHWM from /proc) and how much of the answer reached the page.

    bench/hostile_ai_memory.py [SERVER] [LINE_MB] [ERROR_MB]

Cases: a 200 answer whose one event (a well-formed Gemini event) runs LINE_MB
(default 200) before its line break; a 500 answer with an ERROR_MB body
(default 300). Loopback only.
"""
import http.client
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

MB = 1024 * 1024


class StandIn(http.server.BaseHTTPRequestHandler):
    case = ("line", 200)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        kind, size = StandIn.case
        piece = b"x" * MB
        try:
            if kind == "line":
                self.send_response(200)
                self.send_header("Content-Type", "text/event-stream")
                self.end_headers()
                self.wfile.write(b'data: {"candidates":[{"content":{"parts":[{"text":"')
            else:
                self.send_response(500)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(size * MB))
                self.end_headers()
            for _ in range(size):
                self.wfile.write(piece)
            if kind == "line":
                self.wfile.write(b'"}]}}]}\n\n')
        except OSError:
            pass  # the client stopped reading: what the bound is for

    def log_message(self, *args):
        pass


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_case(server_binary, stand_in_port, case):
    StandIn.case = case
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(f"{work}/tool")
        os.makedirs(f"{work}/proj")
        with open(f"{work}/proj/main.py", "w") as f:
            f.write("print('bench')\n")
        with open(f"{work}/tool/config.ini", "w") as f:
            f.write(f"[AI]\nprovider = gemini\n\n[GEMINI]\napi_key = bench-key\n"
                    f"base_url = http://127.0.0.1:{stand_in_port}\n")
        server = subprocess.Popen([server_binary], cwd=f"{work}/tool", stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        try:
            first = server.stdout.readline().strip()
            port = int(first.split(":")[2].split("/")[0])
            token = first.split("token=")[1] if "token=" in first else ""
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
            connection.request("POST", "/api/review", json.dumps({"target_path": "proj/main.py"}),
                               {"Content-Type": "application/json", "Authorization": f"Bearer {token}"})
            answer = connection.getresponse()
            received = 0
            tail = b""
            while True:
                piece = answer.read(MB)
                if not piece:
                    break
                received += len(piece)
                tail = (tail + piece)[-160:]
            return answer.status, received, tail.decode("utf-8", "replace"), peak_kib(server.pid)
        finally:
            server.terminate()
            server.wait()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    server_binary = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(root, "build", "orindel-server")
    line_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    error_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    stand_in = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StandIn)
    threading.Thread(target=stand_in.serve_forever, daemon=True).start()
    for label, case in ((f"one event line of {line_mb} MB", ("line", line_mb)),
                        (f"500 answer with a {error_mb} MB body", ("error", error_mb))):
        status, received, tail, peak = run_case(server_binary, stand_in.server_address[1], case)
        print(f"{label}: status {status}, {received / MB:.2f} MB to the page, "
              f"server peak {peak / 1024:.0f} MB; answer ends {tail[-90:]!r}")
    stand_in.shutdown()


if __name__ == "__main__":
    main()

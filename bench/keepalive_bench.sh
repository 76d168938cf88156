#!/usr/bin/env bash
# Requests on kept-alive connections with wrk (Debian's `wrk`, installed here):
# GET /api/init_state from 64 connections on 2 threads, then from one
# connection in sequence, and the latency of a fresh connection's request
# while 100 clients send their heads a byte a second and 1,000 stay idle, and
# while 140 clients send their bodies a byte a second (bench/slow_clients.py).
# Targets: 64 connections p50 < 1 ms, p99 < 10 ms, no socket errors, at least
# 10,000 requests/s; one connection at least 2,000 requests/s.
#   bench/keepalive_bench.sh [SECONDS]     (10 by default)
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
SECONDS_EACH="${1:-10}"

need_tool wrk wrk
need_tool python3 python3
start_server
AUTH="Authorization: Bearer $SERVER_TOKEN"
TARGET="${SERVER_URL}api/init_state"

echo "== 64 connections, 2 threads, ${SECONDS_EACH}s"
wrk -t2 -c64 -d"${SECONDS_EACH}s" --latency -H "$AUTH" "$TARGET"
echo "== 1 connection, requests in sequence, ${SECONDS_EACH}s"
wrk -t1 -c1 -d"${SECONDS_EACH}s" --latency -H "$AUTH" "$TARGET"
echo "== slow and idle clients, then slow bodies"
python3 "$(dirname "$0")/slow_clients.py" "${SERVER_URL}?token=$SERVER_TOKEN" 100 1000 "$SECONDS_EACH"
python3 "$(dirname "$0")/slow_clients.py" "${SERVER_URL}?token=$SERVER_TOKEN" 0 0 "$SECONDS_EACH" 140

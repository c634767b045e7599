#!/usr/bin/env bash
# CPU cost of receiving the relay's stream at the full line rate.
#
# Usage: bench/serial_cpu.sh [SECONDS] [BUILD_DIR]
#   SECONDS    how long the probe measures (default 20)
#   BUILD_DIR  build tree to use (default build/ at the repository root); configured with
#              Ninja when missing, and hxt8120-relay-sim and serial_cpu_probe are built in it
#
# Starts the relay simulator at the full line rate with its bytes paced at 38400 baud
# (--rate 160 --pace: one byte every 0.26 ms, no idle gap), attaches serial_cpu_probe (a port
# and a 24-byte packet assembler set up like the program's) to its pseudo-terminal, and
# prints the probe's CPU time per second of wall time (getrusage user + system, as a
# percentage of one core), the packets it received, and the simulator's own count. The
# simulator sends from its start, before the probe opens, so it counts a little more.
# Goal: under 0.5 % of one core.
set -euo pipefail

seconds="${1:-20}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${2:-$root/build}"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j2 --target hxt8120-relay-sim serial_cpu_probe >/dev/null

work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/hxt8120-relay-sim" --rate 160 --pace --stats >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/sim.out" ]] && break
  sleep 0.05
done
pty="$(head -n 1 "$work/sim.out")"
if [[ -z "$pty" ]]; then
  echo "the simulator printed no port" >&2
  exit 1
fi

probe="$("$build/bin/serial_cpu_probe" "$pty" "$seconds")"

kill -TERM "$sim_pid"
wait "$sim_pid" || true
sim_pid=""
stats="$(grep -o 'packets_sent=[0-9]*' "$work/sim.err" || echo 'packets_sent=?')"

field() { tr ' ' '\n' <<<"$probe" | sed -n "s/^$1=//p"; }
echo "port:             $pty (simulator: --rate 160 --pace)"
echo "measured:         $(field seconds) s"
echo "cpu:              $(field cpu_percent) % of one core ($(field cpu_seconds) s user+sys)"
echo "packets received: $(field packets_received) ($(field packets_per_second) per second)"
echo "reads:            $(field reads) ($(field bytes_per_read) bytes a read)"
echo "simulator sent:   ${stats#packets_sent=} packets"

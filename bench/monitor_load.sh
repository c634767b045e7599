#!/usr/bin/env bash
# The monitor's load while a relay streams at the full line rate and every packet is logged.
#   bench/monitor_load.sh [--seconds N] [--rate R] [--no-pace | --chunk-ms M] [--hogs H]
#                         [--no-build]
# Runs the monitor (hxt8120-bench-monitor: the program's own window, link and datalog, pressing
# Enable by itself) on a private Xvfb display, connected to one end of a socat pseudo-terminal
# pair; once the link is in step, hxt8120-relay-sim writes R packets/s (default 160, the full
# 38400-baud line) byte by byte at line speed into the other end for N seconds (default 60);
# with --chunk-ms M the paced bytes are delivered every M ms, as a USB adapter's latency timer
# does. --hogs H starts H busy processes (plain busy loops at normal priority) for the run, so
# that the monitor competes for the cores.
# Settings come from a prepared file in a temporary XDG_CONFIG_HOME: use_settings=1,
# datalog_enable=1, save_rate=1 (every packet logged), show_prompt=0.
# Reports CPU use (utime+stime from /proc/<pid>/stat over the wall time of the run), peak memory
# (VmHWM), packets sent (the simulator's --stats) against packets received (datalog lines, one
# per accepted packet), and the datalog lines written. Goals: under 3 % of one core, under 80 MB,
# no packet and no line lost.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
rate=160
build=1
pace=(--pace)
hogs=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --rate) rate="$2"; shift 2 ;;
    --no-pace) pace=(); shift ;;  # each packet in one write: the serial layer's share drops
    --chunk-ms) pace=(--chunk-ms "$2"); shift 2 ;;
    --hogs) hogs="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "monitor_load.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

log_name=load
source "$(dirname "$0")/monitor_rig.sh"

for _ in $(seq "$hogs"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done

ticks_per_second=$(getconf CLK_TCK)
ticks0=$(cpu_ticks)
start=$(date +%s.%N)

"${line_priority[@]}" build/bin/hxt8120-relay-sim --device "$relay" --rate "$rate" "${pace[@]}" \
  --count $((seconds * rate)) --stats >/dev/null 2>"$work/sim.err"
sleep 1  # the monitor takes the last bytes

ticks1=$(cpu_ticks)
end=$(date +%s.%N)
hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$monitor/status")
if ! kill -0 "$monitor" 2>/dev/null; then
  echo "monitor_load.sh: the monitor ended during the run" >&2
  cat "$work/monitor.err" >&2
  exit 1
fi

sent=$(sed -n 's/.*packets_sent=\([0-9]*\).*/\1/p' "$work/sim.err")
dropped=$(sed -n 's/.*packets_dropped=\([0-9]*\).*/\1/p' "$work/sim.err")
lines=$(cat "$work"/log/load_*.txt 2>/dev/null | grep -c -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}' || true)
headers=$(cat "$work"/log/load_*.txt 2>/dev/null | grep -c '^Data File for' || true)

cpu=$(awk -v t0="$ticks0" -v t1="$ticks1" -v hz="$ticks_per_second" -v s="$start" -v e="$end" \
  'BEGIN { printf "%.2f", 100 * (t1 - t0) / hz / (e - s) }')
wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }')
mem=$(awk -v kb="$hwm_kb" 'BEGIN { printf "%.1f", kb / 1024 }')
lost=$((sent - lines))

verdict() { if [ "$1" = 1 ]; then echo "met"; else echo "NOT met"; fi; }
how="paced at 38400 baud"
[ ${#pace[@]} -eq 0 ] && how="one write a packet"
[ "${pace[0]:-}" = --chunk-ms ] && how="paced at 38400 baud, delivered every ${pace[1]} ms"
[ "$hogs" -gt 0 ] && how="$how, $hogs busy processes"
echo "HXT-8120 monitor load: $rate packets/s $how for ${seconds} s, every packet logged"
echo "  line:             socat and the simulator at $(line_priority_text)"
echo "  CPU use:          $cpu % of one core (${wall} s wall)    goal < 3 %: $(verdict "$(awk -v c="$cpu" 'BEGIN { print (c < 3) }')")"
echo "  peak memory:      $mem MB (VmHWM)                goal < 80 MB: $(verdict "$(awk -v m="$mem" 'BEGIN { print (m < 80) }')")"
echo "  packets sent:     $sent (dropped by the line: ${dropped:-0})"
echo "  packets received: $lines (datalog lines, one per accepted packet)"
echo "  datalog lines:    $lines in $headers header block(s)"
echo "  lost:             $lost                            goal 0: $(verdict "$([ "$lost" -eq 0 ] && echo 1 || echo 0)")"

#!/usr/bin/env bash
# A long run of the whole monitor: does memory stay flat, and is every packet counted and logged?
#   bench/soak.sh [--minutes N] [--rate R] [--sample S] [--no-build]
# Runs hxt8120-bench-monitor (the program's own start-up, window, link and datalog, pressing
# Enable by itself) on a private Xvfb display against hxt8120-relay-sim through a socat
# pseudo-terminal pair, R packets/s (default 80) paced at 38400 baud for N minutes (default 60),
# every packet logged (save_rate=1). Samples the monitor's resident memory (VmRSS) every S
# seconds (default 30) and reports the samples, the slope of a least-squares line through them
# after the first five minutes (MB per hour), CPU use, and packets sent against counted
# (the window's packet counter is not read: one datalog line per accepted packet) and logged.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=60
rate=80
sample=30
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --rate) rate="$2"; shift 2 ;;
    --sample) sample="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
seconds=$((minutes * 60))

log_name=soak
source "$(dirname "$0")/monitor_rig.sh"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$monitor/status"; }
ticks0=$(cpu_ticks)
start=$(date +%s.%N)

"${line_priority[@]}" build/bin/hxt8120-relay-sim --device "$relay" --rate "$rate" --pace \
  --count $((seconds * rate)) --stats >/dev/null 2>"$work/sim.err" &
sim=$!
pids+=("$sim")

echo "# seconds  VmRSS_kB" >"$work/rss.txt"
elapsed=0
while kill -0 "$sim" 2>/dev/null; do
  echo "$elapsed $(rss_kb)" >>"$work/rss.txt"
  sleep "$sample"
  elapsed=$((elapsed + sample))
done
wait "$sim" || true
sleep 1  # the monitor takes the last bytes
echo "$elapsed $(rss_kb)" >>"$work/rss.txt"

ticks1=$(cpu_ticks)
end=$(date +%s.%N)
if ! kill -0 "$monitor" 2>/dev/null; then
  echo "soak.sh: the monitor ended during the run" >&2
  cat "$work/monitor.err" >&2
  exit 1
fi

sent=$(sed -n 's/.*packets_sent=\([0-9]*\).*/\1/p' "$work/sim.err")
lines=$(cat "$work"/log/soak_*.txt 2>/dev/null | grep -c -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}' || true)
broken=$(cat "$work"/log/soak_*.txt 2>/dev/null | grep -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}' |
  awk -F'\t' 'NF != 21' | wc -l)
cpu=$(awk -v t0="$ticks0" -v t1="$ticks1" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
  'BEGIN { printf "%.2f", 100 * (t1 - t0) / hz / (e - s) }')
slope=$(awk '!/^#/ && $1 >= 300 { n++; x += $1; y += $2; xx += $1 * $1; xy += $1 * $2 }
  END { if (n < 2 || n * xx == x * x) { print "n/a"; exit }
        printf "%.3f", (n * xy - x * y) / (n * xx - x * x) * 3600 / 1024 }' "$work/rss.txt")
first=$(awk '!/^#/ { printf "%.1f", $2 / 1024; exit }' "$work/rss.txt")
last=$(awk '!/^#/ { v = $2 } END { printf "%.1f", v / 1024 }' "$work/rss.txt")

echo "HXT-8120 soak: $rate packets/s paced at 38400 baud for $minutes min, every packet logged"
echo "  line:             socat and the simulator at $(line_priority_text)"
echo "  resident memory:  $first MB at the start, $last MB at the end; slope after 5 min: $slope MB/h"
echo "  CPU use:          $cpu % of one core"
echo "  packets sent:     $sent"
echo "  lines logged:     $lines (one per accepted packet; $broken not of 21 columns)"
echo "  lost:             $((sent - lines))"
echo "  memory samples (s, kB):"
awk '!/^#/ { printf "    %s %s\n", $1, $2 }' "$work/rss.txt"

#!/usr/bin/env bash
# The headless logger's load while a relay streams and every packet is logged, with and without
# publishing every packet to an MQTT broker.
#   bench/logger_load.sh [--seconds N] [--rates "4 80"] [--no-build]
# For each rate (packets/s, default 4 and 80) runs hxt8120-logger twice against hxt8120-relay-sim
# on a socat pseudo-terminal pair for N seconds (default 60), with --save-rate 1: once without
# MQTT, once with --mqtt to a private Mosquitto broker on a free loopback port, where
# mosquitto_sub counts the state messages that arrive. The simulator paces its bytes at the
# 38400-baud line speed and starts once the logger has opened the line.
# Reports per run CPU use (utime+stime from /proc/<pid>/stat over the wall time of the run),
# peak memory (VmHWM), packets sent (the simulator's --stats) against packets logged (datalog
# lines) and published (state messages received). Goals: under 0.3 % of one core at 4/s, under
# 2 % at 80/s, under 20 MB resident.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
rates="4 80"
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --rates) rates="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "logger_load.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  scripts/setup
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --parallel "$(nproc)" --target hxt8120-logger hxt8120-relay-sim
fi

work=$(mktemp -d)
pids=()
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

. bench/rig_helpers.sh

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

verdict() { if [ "$1" = 1 ]; then echo "met"; else echo "NOT met"; fi; }

# run RATE MQTT(0|1): one run, one line of figures.
run() {
  local rate="$1" mqtt="$2" run_dir="$work/run-$1-$2"
  mkdir -p "$run_dir/log"
  "${line_priority[@]}" socat pty,raw,echo=0,link="$run_dir/relay" pty,raw,echo=0,link="$run_dir/line" \
    2>"$run_dir/socat.log" &
  pids+=($!)
  wait_for "socat start" test -e "$run_dir/relay" -a -e "$run_dir/line"
  local port
  port=$(readlink -f "$run_dir/line")

  local mqtt_args=() topic=bench/relay
  if [ "$mqtt" = 1 ]; then
    local broker_port
    broker_port=$(free_port)
    printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest none\n' \
      "$broker_port" >"$run_dir/broker.conf"
    [ "$(id -u)" = 0 ] && echo "user $(id -un)" >>"$run_dir/broker.conf"
    /usr/sbin/mosquitto -c "$run_dir/broker.conf" >"$run_dir/broker.log" 2>&1 &
    pids+=($!)
    wait_for "broker start" listening "$broker_port"
    mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t "$topic/state" >"$run_dir/states" &
    pids+=($!)
    mqtt_args=(--mqtt "mqtt://127.0.0.1:$broker_port" --mqtt-topic "$topic")
  fi

  HXT8120_EXTRA_PORTS="$port" build/bin/hxt8120-logger --port "$port" \
    --log-base "$run_dir/log/load" --save-rate 1 "${mqtt_args[@]}" 2>"$run_dir/logger.err" &
  local logger=$!
  pids+=("$logger")
  wait_for "logger opening the line" grep -q synchronising "$run_dir/logger.err"
  if [ "$mqtt" = 1 ]; then
    wait_for "logger reaching the broker" grep -q "MQTT: connected" "$run_dir/logger.err"
  fi
  sleep 1  # the framing starts after a quiet moment

  local ticks0 ticks1 start end hwm_kb
  ticks0=$(process_cpu_ticks "$logger")
  start=$(date +%s.%N)
  "${line_priority[@]}" build/bin/hxt8120-relay-sim --device "$run_dir/relay" --rate "$rate" --pace \
    --count $((seconds * rate)) --stats >/dev/null 2>"$run_dir/sim.err"
  sleep 1  # the logger takes the last bytes, the broker delivers the last state
  ticks1=$(process_cpu_ticks "$logger")
  end=$(date +%s.%N)
  hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$logger/status")
  if ! kill -0 "$logger" 2>/dev/null; then
    echo "logger_load.sh: the logger ended during the run" >&2
    cat "$run_dir/logger.err" >&2
    exit 1
  fi
  stop_all

  local sent logged published cpu mem goal
  sent=$(sed -n 's/.*packets_sent=\([0-9]*\).*/\1/p' "$run_dir/sim.err")
  logged=$(cat "$run_dir"/log/load_*.txt 2>/dev/null | grep -c -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}' || true)
  published=-
  [ "$mqtt" = 1 ] && published=$(grep -c '"packet"' "$run_dir/states" || true)
  cpu=$(awk -v t0="$ticks0" -v t1="$ticks1" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
    'BEGIN { printf "%.2f", 100 * (t1 - t0) / hz / (e - s) }')
  mem=$(awk -v kb="$hwm_kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  goal=$([ "$rate" -le 4 ] && echo 0.3 || echo 2)
  printf '  %3s/s  %-7s  CPU %5s %% (goal < %s: %s)  peak %5s MB (goal < 20: %s)  sent %6s  logged %6s  published %6s\n' \
    "$rate" "$([ "$mqtt" = 1 ] && echo MQTT || echo no MQTT)" "$cpu" "$goal" \
    "$(verdict "$(awk -v c="$cpu" -v g="$goal" 'BEGIN { print (c < g) }')")" "$mem" \
    "$(verdict "$(awk -v m="$mem" 'BEGIN { print (m < 20) }')")" "$sent" "$logged" "$published"
}

echo "HXT-8120 logger load: ${seconds} s a run, every packet logged, paced at 38400 baud"
echo "line: socat and the simulator at $(line_priority_text)"
for rate in $rates; do
  run "$rate" 0
  run "$rate" 1
done

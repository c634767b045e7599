# The whole monitor on a private display against a line that a simulated relay can be attached
# to: sourced by bench/monitor_load.sh and bench/soak.sh. Needs `build` (1 to build first),
# `seconds` (how long the run lasts) and `log_name` (the datalog base name) set; leaves
# `work` (a temporary folder removed at exit), `pids` (killed at exit), `port` (the monitor's
# end of the line), `relay` (the relay's end), `monitor` (its process id) and wait_for.

. bench/rig_helpers.sh

if [ "$build" = 1 ]; then
  scripts/setup
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --parallel "$(nproc)" --target hxt8120-bench-monitor hxt8120-relay-sim
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=""
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for "Xvfb start" xdpyinfo -display "$display" >/dev/null 2>&1

"${line_priority[@]}" socat pty,raw,echo=0,link="$work/relay" pty,raw,echo=0,link="$work/monitor" 2>"$work/socat.log" &
pids+=($!)
wait_for "socat start" test -e "$work/relay" -a -e "$work/monitor"
port=$(readlink -f "$work/monitor")
relay="$work/relay"

# Every packet logged, no question at exit.
mkdir -p "$work/config/Norvane" "$work/log"
mkdir -m 700 "$work/runtime"
cat >"$work/config/Norvane/HXT8120.conf" <<CONF
[Preferences]
use_settings=1
show_prompt=0
datalog_enable=1
save_rate=1
FileName=$work/log/$log_name
port=$port
CONF

DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work/runtime" HXT8120_EXTRA_PORTS="$port" \
  build/bin/hxt8120-bench-monitor "$port" $((seconds + 300)) >"$work/monitor.out" \
  2>"$work/monitor.err" &
monitor=$!
pids+=("$monitor")
wait_for "monitor connect" grep -q accepting "$work/monitor.out"

cpu_ticks() { process_cpu_ticks "$monitor"; }

# Helpers shared by the benchmark rigs (bench/monitor_rig.sh, bench/logger_load.sh): sourced.

rig_name=$(basename "$0")

wait_for() {  # wait_for DESCRIPTION COMMAND...: up to 30 s
  local what="$1"
  shift
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "$rig_name: $what did not happen" >&2
  exit 1
}

process_cpu_ticks() {  # process_cpu_ticks PID: user + system time so far, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# The simulated relay and the socat line stand for hardware, which a busy machine does not hold
# up: where the system allows it they run at a real-time priority, so that busy processes
# delay only the program measured and do not cut packets on the line itself. Prefix those
# commands with "${line_priority[@]}" (chrt execs them, so $! stays their process id).
line_priority=(chrt --fifo 20)
if ! chrt --fifo 20 true 2>/dev/null; then line_priority=(); fi
line_priority_text() {
  if [ ${#line_priority[@]} -gt 0 ]; then echo "real-time priority"; else echo "normal priority"; fi
}

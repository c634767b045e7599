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

#!/bin/sh
# Where the running program's idle CPU goes, thread by thread: the demo build on the private
# desktop (tests/desktop/with-desktop.sh), a worker waiting between updates (interval 30 s), the
# window shown, then hidden (the close box). For each, over SECONDS: every thread's CPU time and
# voluntary switches (wake-ups) per minute from /proc/PID/task/*/schedstat and status, then the
# same stretch again under `perf record` (cpu-clock, call graphs; MORVEX_IDLE_PERF=0 leaves it
# out), whose report names the functions. With PROCESS_COST, the floor (a process that only
# sleeps 500 ms at a time) is measured beside each stretch. Prints the per-thread tables; perf's
# reports land in ARTIFACTS.
#   bench/idle-threads.sh ARTIFACTS MORVEX STANDIN [SECONDS [PROCESS_COST]]
# MORVEX and STANDIN from the demo preset, PROCESS_COST from the default one. With
# MORVEX_IDLE_INSIDE set it is the part that runs on the desktop.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${MORVEX_IDLE_INSIDE:-}" ]; then
    artifacts=$1
    mkdir -p "$artifacts"
    MORVEX_IDLE_INSIDE=1 exec sh "$here/../tests/desktop/with-desktop.sh" "$artifacts" \
        sh "$0" "$(realpath "$artifacts")" "$(realpath "$2")" "$(realpath "$3")" "${4:-120}" \
        "$(if [ -n "${5:-}" ]; then realpath "$5"; fi)"
fi
artifacts=$1
morvex=$2
standin=$3
seconds=$4
process_cost=${5:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-idle-XXXXXX")
log=$artifacts/bench-program.log
. "$here/program-drive.sh"
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
# join pairs lines only in the order sort put them; both compare bytes, and awk reads plain numbers.
export LC_ALL=C

start_standin "$standin" idle-token
"$morvex" >>"$log" 2>&1 &
pid=$!
wait_until 30 visible || { note "the window was not shown"; exit 1; }
start_updates idle-token

# One line per thread, sorted on the thread id: TID NAME CPU_NS SWITCHES.
snapshot() {
    for task in /proc/"$pid"/task/*; do
        name=$(tr ' ' _ <"$task/comm" 2>/dev/null) || continue
        cpu=$(cut -d ' ' -f 1 "$task/schedstat" 2>/dev/null) || continue
        switches=$(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "$task/status" 2>/dev/null)
        echo "${task##*/} $name $cpu ${switches:-0}"
    done | sort -k 1,1
}
per_thread() { # CASE: a stretch of SECONDS, then the table
    before_updates=$(updates)
    floor_pid=
    if [ -n "$process_cost" ]; then
        "$process_cost" --floor "$seconds" >"$work/floor" &
        floor_pid=$!
    fi
    snapshot >"$work/before"
    sleep "$seconds"
    snapshot >"$work/after"
    [ -z "$floor_pid" ] || wait "$floor_pid"
    made=$(($(updates) - before_updates))
    echo "## $1: $seconds s, $made updates, VmRSS $(sed -n 's/^VmRSS:[[:space:]]*//p' /proc/"$pid"/status); per thread, per minute"
    echo "| thread | CPU ms/min | wake-ups/min |"
    echo "|---|---:|---:|"
    # A thread started during the stretch counts from zero; one that ended in it is not seen.
    join -j 1 -a 2 -e 0 -o 0,2.2,1.3,1.4,2.3,2.4 "$work/before" "$work/after" |
        awk -v s="$seconds" '
        { cpu = ($5 - $3) / 1e6 * 60 / s; wake = ($6 - $4) * 60 / s; total += cpu; wakes += wake
          printf "| %s (%s) | %.1f | %.0f |\n", $2, $1, cpu, wake }
        END { printf "| all | %.1f | %.0f |\n", total, wakes }'
    if [ -n "$process_cost" ]; then
        awk '{ printf "| floor: 500 ms sleep loop, VmRSS %d kB | %.1f | %.0f |\n", $1, $3, $4 }' \
            "$work/floor"
    fi
    [ "${MORVEX_IDLE_PERF:-1}" = 0 ] && { echo; return; }
    perf record -q -e cpu-clock -F 1999 -g -p "$pid" -o "$artifacts/perf-$1.data" -- \
        sleep "$seconds" 2>/dev/null
    perf report -i "$artifacts/perf-$1.data" --no-children --sort comm,dso,symbol --stdio \
        2>/dev/null >"$artifacts/perf-$1.txt" || true
    echo
}
sleep 5
per_thread shown
hide
sleep 5
per_thread hidden

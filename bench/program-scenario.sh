#!/bin/sh
# The running program's own figures, measured inside a private desktop session (see
# program-bench.sh): what it costs while idle, with no worker and with a worker waiting between
# updates, window shown and hidden, beside the floor (a bare loop sleeping 500 ms at a time); how
# long it takes to show its window and to send its first update; how long Stop takes to end the
# worker. Prints table rows only; its own notes go to standard error.
#   program-scenario.sh MORVEX STANDIN PROCESS_COST DESKTOP_PROBE
set -eu

morvex=$1
standin=$2
process_cost=$3
probe=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/rows.sh"
. "$here/program-drive.sh"

stretch=${MORVEX_BENCH_STRETCH:-20} # seconds of each idle measurement with no worker
interval=30                          # the service's interval: the stretch with a worker
repeats=${MORVEX_BENCH_REPEATS:-3}  # launches measured idle, for each case
launches=${MORVEX_BENCH_LAUNCHES:-5} # launches timed on the auto-start path
settle=5                             # seconds left to the program after each change
settings="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/morvex.conf"
work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-bench-XXXXXX")
log=${MORVEX_ARTIFACTS:-$work}/bench-program.log

# As on a desktop where no screen reader runs: Qt's accessibility bridge stays off.
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON

# The account the program uses; the service asks for an update every 30 s.
token=bench-token-4711
start_standin "$standin" "$token"

# The time the stand-in received the first update, in ms since the epoch, from its request log
# (JSON, one object a record).
first_update_at() {
    received=$(curl -s "$service/standin/requests" | sed 's/},{/}\n{/g' |
        grep '"path":"/api/dyndns/v2/update' | head -n 1 |
        sed -n 's/.*"received":"\([^"]*\)".*/\1/p')
    [ -n "$received" ] && date -d "$received" +%s%3N
}

# Starts the program (pid) with a probe already watching for its window; sets launched and
# shown_ms (launch to window shown).
launch() {
    "$probe" shown "$title" 30 >"$work/shown" &
    probe_pid=$!
    sleep 0.3 # the probe is connected and watching
    launched=$(date +%s%3N)
    "$morvex" >>"$log" 2>&1 &
    pid=$!
    wait "$probe_pid" || { note "the window was not shown"; exit 1; }
    shown_ms=$(($(cat "$work/shown") - launched))
}

quit() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

# One stretch of the program and of the floor side by side; appends "VmRSS_kB RssAnon_kB
# CPU_ms_per_min wake-ups_per_min" to the case's file and the floor's.
measure() { # CASE SECONDS
    "$process_cost" --floor "$2" >>"$work/floor" &
    floor_pid=$!
    "$process_cost" "$pid" "$2" >>"$work/idle-$1"
    wait "$floor_pid"
}

idle_case() { # NAME SECONDS: measure shown, hide, measure hidden
    sleep "$settle"
    measure "$1-shown" "$2"
    hide
    sleep "$settle"
    measure "$1-hidden" "$2"
}

# (a) No worker: no stored settings, a fresh start each time.
for _ in $(seq "$repeats"); do
    rm -f "$settings"
    launch
    echo "$shown_ms" >>"$work/shown-first-start"
    note "no worker: window shown after $shown_ms ms"
    idle_case none "$stretch"
    quit
done

# The token and host name typed once and Start pressed, as a user does; from then on the
# program resumes the updates by itself at every start (the token read from the keyring).
launch
start_updates "$token"
quit

# (b) A worker waiting between updates, on the auto-start path. Each stretch lasts one service
# interval, so that it holds one update, as every stretch of that length in the program's life.
for _ in $(seq "$repeats"); do
    curl -s -o /dev/null "$service/standin/clear"
    launch
    wait_until 20 updated || { note "no update after the launch"; exit 1; }
    note "worker: window shown after $shown_ms ms"
    idle_case worker "$interval"
    quit
done

# Launch to window, launch to first update, Stop to worker ended, on the auto-start path.
click_stop() { # clicks Stop (at its place in the window's template units) and times the worker's end
    window=$(main_window)
    xdotool windowactivate --sync "$window"
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    xdotool mousemove --window "$window" $((${size%x*} * 147 / 320)) $((${size#*x} * 126 / 162))
    sleep 0.3
    "$probe" click-until-gone "$pid" morvex-update 10 >>"$work/stop"
}
for _ in $(seq "$launches"); do
    curl -s -o /dev/null "$service/standin/clear"
    launch
    echo "$shown_ms" >>"$work/shown-auto-start"
    wait_until 20 updated || { note "no update after the launch"; exit 1; }
    echo $(($(first_update_at) - launched)) >>"$work/first-update"
    # Click at a random moment, as a user does, once the first update is well past: the worker
    # sleeps towards its next update and Stop wakes it.
    sleep "2.$(printf %03d $(($(od -An -N2 -tu2 /dev/urandom) % 500)))"
    click_stop
    note "auto-start: shown $shown_ms ms, first update $(tail -n 1 "$work/first-update") ms," \
        "Stop $(tail -n 1 "$work/stop") ms"
    quit
done

column() { # FILE N: the median of the file's column N
    awk -v n="$2" '{ print $n }' "$1" | median
}
floor_cpu=$(column "$work/floor" 3)
floor_wakeups=$(column "$work/floor" 4)
floor="floor: 500 ms sleep loop"
for case in none-shown none-hidden worker-shown worker-hidden; do
    case $case in
    none-*) subject="morvex, no worker" ;;
    *) subject="morvex, worker waiting between updates (interval 30 s)" ;;
    esac
    subject="$subject, window ${case#*-}"
    file="$work/idle-$case"
    row "idle VmRSS, MiB" "$subject" "$(awk '{ print $1 / 1024 }' "$file" | median)"
    row "idle RssAnon, MiB" "$subject" "$(awk '{ print $2 / 1024 }' "$file" | median)"
    row "idle CPU, ms/min" "$subject" "$(column "$file" 3)" "$floor" "$floor_cpu"
    row "idle wake-ups, /min" "$subject" "$(column "$file" 4)" "$floor" "$floor_wakeups"
done
row "launch → window shown, ms" "morvex, first start (no stored settings), median of $repeats launches" \
    "$(median <"$work/shown-first-start")"
row "launch → window shown, ms" "morvex, auto-start path, median of $launches launches" \
    "$(median <"$work/shown-auto-start")"
row "launch → first update request, ms" \
    "morvex, auto-start path, seen by the stand-in, median of $launches launches" \
    "$(median <"$work/first-update")"
row "Stop → worker ended, ms" "morvex, Stop clicked while the worker waits, median of $launches runs" \
    "$(median <"$work/stop")"

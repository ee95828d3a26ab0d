#!/bin/sh
# The program with a worker under random faults for a while, inside with-desktop.sh:
#   soak.sh MORVEX STANDIN [SECONDS [SEED]]
# MORVEX_PROCESS_COST names the benchmarks' /proc sampler (process_cost), which takes the samples.
# SECONDS (at least 120; default 150) counts from the program's start; scripts/soak runs 600.
# The seed of the faults is printed, and given again repeats the same sequence of fault orders.
#
# The token and host name are typed and Start pressed; the stand-in's account asks for an update
# every second. soak_faults.py first injects every kind of fault once, then, from the end of the
# first minute until 30 s before the end, a seeded random mix with normal answers in between
# (see there). The ten seconds before the first minute's end and the last ten are free of faults.
# Every 2 s the program's VmRSS, RssAnon, open descriptors and threads are sampled.
#
# Checks:
# - resident memory at the end is less than 1 % above that at the end of the first minute, and
#   descriptors and threads at the end are no more than then (soak-resources.py says how the samples
#   of each window are combined);
# - the program is still running, and ends with Esc and exit code 0 afterwards;
# - every update request of the stand-in's log has its outcome (soak-account.py): the log splits
#   exactly into the worker's rounds (a request whose transfer failed and the one to the other
#   host after it, or a single request), and
#   - the program began exactly as many rounds ("UpdateDynDNS ..." in the debug channel);
#   - every answer the program received in full with status 200 is in the debug channel, in the
#     round it belongs to, and no round shows a reply it should not have;
#   - the host moved exactly after each failed transfer, and a timed-out transfer took its
#     timeout;
#   - each round's outcome was on the status line, in the order of the rounds and at the time
#     the round ended (watched through the accessibility bus by watch-status.py): one change per
#     round, but where a round ended with the same text in the same second as the one before and
#     so left the line as it was; no line is left over, and the last is the last round's outcome;
#   - the address box was set by each successful round that changed the address, to it.
# Artifacts: samples.csv, requests.json, announcements.log, faults.log, summary.txt.
set -u
. "$(dirname "$0")/desktop-lib.sh"
seconds=${3:-150}
process_cost=${MORVEX_PROCESS_COST:?the /proc sampler process_cost is needed}
seed=${4:-$(($(od -An -N4 -tu4 /dev/urandom) % 1000000))}
[ "$seconds" -ge 120 ] || { echo "a soak needs at least 120 seconds" >&2; exit 2; }
echo "soak of $seconds s, seed $seed"

samples="$artifacts/samples.csv"
announced="$artifacts/announcements.log"
: >"$announced"
: >"$artifacts/faults.log"
now_ms() { date +%s%3N; }
seconds_of() { # MILLISECONDS: as seconds with a fraction
    printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000))
}

token=soak-T0ken
start_standin "{\"accounts\":[{\"token\":\"$token\",\"hosts\":[],\"timeval\":1,\"vip_level\":2,
    \"expired_datetime\":\"2030-01-15\"}]}"

# The announcements are watched from before the program starts, so that none is missed.
/usr/bin/python3 "$desktop_dir/watch-status.py" "$announced" >"$artifacts/watcher.out" 2>&1 &
watcher=$!
wait_until 20 grep -q ready "$artifacts/watcher.out" ||
    { echo "the accessibility watcher did not start" >&2; exit 1; }

started=$(now_ms)
"$morvex" >"$artifacts/morvex.log" 2>&1 &
pid=$!
main=$(window_of "morvex v2.0")
check "the main window shows" test -n "$main"
xdotool windowactivate --sync "$main"
xdotool key Tab
xdotool type --delay 30 "$token"
xdotool key Tab
xdotool type --delay 30 "soak.example"
xdotool key Tab space
check "Start leads to an update" wait_for_update

at() { seconds_of $((started + $1 * 1000)); } # SECONDS after the start, since the epoch
/usr/bin/python3 "$desktop_dir/soak_faults.py" "$service" "$seed" "$(at 48)" "$(at 60)" \
    "$(at $((seconds - 30)))" >"$artifacts/faults.log" 2>&1 &
driver=$!

echo "seconds,rss_kb,anon_kb,fds,threads" >"$samples"
while kill -0 "$pid" 2>/dev/null; do
    elapsed=$(($(now_ms) - started))
    [ "$elapsed" -le $((seconds * 1000)) ] || break
    holding=$("$process_cost" --holding "$pid") || break
    echo "$(seconds_of "$elapsed"),$holding" >>"$samples"
    sleep 2
done
check "the program runs to the end" kill -0 "$pid"
resources=$(/usr/bin/python3 "$desktop_dir/soak-resources.py" "$samples" 60 "$seconds")
check "memory, descriptors and threads do not grow" test $? -eq 0
echo "$resources"

# Stop ends the worker after its round; then every request has had its answer.
wait "$driver"
check "the fault driver ran through" test $? -eq 0
stopped=$(seconds_of "$(now_ms)")
xdotool windowactivate --sync "$main"
click_at "$main" 147 126 # Stop
worker_ended() { debug_channel | grep -q "morvex\[$pid\]: thread exit \.\.\."; }
check "Stop ends the worker" wait_until 20 worker_ended
sleep 2 # the last announcements
final_status=$(field status)
kill "$watcher"
curl -s "$service/standin/requests" >"$artifacts/requests.json"
if [ -n "$MORVEX_DEBUG_CHANNEL" ]; then
    accounts=$(/usr/bin/python3 "$desktop_dir/soak-account.py" "$artifacts/requests.json" \
        "$MORVEX_DEBUG_CHANNEL" "$announced" "$pid" "$final_status" "$stopped")
    check "every update request of the stand-in's log has its outcome" test $? -eq 0
    echo "$accounts"
else
    accounts="not accounted: the debug channel is not captured on this machine"
    echo "skipped - $accounts"
fi

xdotool windowactivate --sync "$main" key Escape
check "Esc ends the program with exit code 0" ends_with "$pid" 0
check "no sanitizer report" sanitizers_quiet "$artifacts/morvex.log"
stop_standin

result=passed
[ "$failed" -eq 0 ] || result=FAILED
{
    echo "soak $result: $seconds s, seed $seed; $(echo "$resources" | tail -n 1);" \
        "$(echo "$accounts" | grep -v '^  ' | tr '\n' ' ')"
} >"$artifacts/summary.txt"
cat "$artifacts/summary.txt"
finish soak

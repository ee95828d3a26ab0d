#!/bin/sh
# standin-start.sh PROGRAM ACCOUNTS STATE [PORT]: starts the Linux stand-in PROGRAM with the test
# accounts in ACCOUNTS on 127.0.0.1 and 127.0.0.2 (free ports, or both on PORT), in the background,
# detached from ctest's output; writes its pid to STATE/pid, its output to STATE/log and, once
# both listen, their "address:port" to STATE/listeners, one a line. ctest's StandIn fixture, and
# the service of the Windows program's desktop suite (gui-session.sh) on the program's own port.
set -eu
program=$1 accounts=$2 state=$3 port=${4:-0}

if [ ! -x "$program" ]; then
    echo "standin-start.sh: no stand-in program at '$program': build one with a Linux preset" \
        "(cmake --build --preset default --target morvex-standin) and give its path as" \
        "MORVEX_STANDIN_PROGRAM" >&2
    exit 1
fi
mkdir -p "$state"
rm -f "$state/listeners"
sh "$(dirname "$0")/standin-stop.sh" "$state"

# Emptied here, before the stand-in starts: the background process empties it only once it runs,
# and until then the loop below would read a missing log, or an earlier run's listeners, from it.
: >"$state/log"
"$program" --quiet --accounts "$accounts" --listen "127.0.0.1:$port" --listen "127.0.0.2:$port" \
    </dev/null >"$state/log" 2>&1 &
echo $! >"$state/pid"

tries=0
while [ "$(grep -c '^morvex-standin: listening on ' "$state/log")" -lt 2 ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
        echo "standin-start.sh: the stand-in did not start:" >&2
        cat "$state/log" >&2
        exit 1
    fi
    sleep 0.1
done
sed -n 's/^morvex-standin: listening on //p' "$state/log" >"$state/listeners.new"
mv "$state/listeners.new" "$state/listeners"
cat "$state/listeners"

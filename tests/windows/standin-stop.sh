#!/bin/sh
# standin-stop.sh STATE: ends the stand-in that standin-start.sh started with STATE, if it runs.
# ctest's StandIn fixture.
set -eu
state=$1
[ -f "$state/pid" ] || exit 0
pid=$(cat "$state/pid")
rm -f "$state/pid" "$state/listeners"
# A pid left from a run long gone may be another program's by now.
case "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")" in
*morvex-standin*) ;;
*) exit 0 ;;
esac
kill "$pid" 2>/dev/null || exit 0
tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        kill -9 "$pid" 2>/dev/null || true
        break
    fi
    sleep 0.1
done

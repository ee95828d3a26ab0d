#!/bin/sh
# The whole program on a real desktop: a virtual X server with a window manager and a tray host,
# a private D-Bus session with GNOME Keyring unlocked by a test password, HOME and the XDG folders
# in a temporary folder, and the stand-in service on 127.0.0.1:8080 and 127.0.0.2:8080.
#   run-desktop-tests.sh MORVEX STANDIN ARTIFACTS
# MORVEX is a build with the demo preset; screenshots of the main steps go to ARTIFACTS.
set -eu

morvex=$1
standin=$2
artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"

pids=
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

# A display number that no X server uses yet.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$artifacts/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=":$display"
tries=0
until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
openbox >"$artifacts/openbox.log" 2>&1 &
pids="$pids $!"
trayer --edge top --align right --widthtype request --height 24 >"$artifacts/trayer.log" 2>&1 &
# The scenario restarts the tray host, so it owns this one.
export TRAYER_PID=$!

sh "$here/../app/with-session-bus.sh" keyring sh "$here/desktop-scenario.sh" "$morvex" "$standin" \
    "$artifacts"

#!/bin/sh
# Runs a command on a private virtual desktop, the way the program meets a real one:
#   with-desktop.sh [--kind KIND] ARTIFACTS COMMAND...
# - a network of its own with only loopback up (root or user namespaces), so that the service's
#   fixed port 8080 cannot clash with anything and nothing leaves the machine;
# - a /dev of its own where the debug channel (syslog) is written to ARTIFACTS/debug-channel.log;
# - a private D-Bus session with GNOME Keyring unlocked by a test password, the accessibility bus
#   (so the window's texts can be read as a screen reader reads them), and HOME and the XDG
#   folders in a temporary folder;
# - one kind of desktop on it (desktop-session.sh: x11-xembed, the default, x11-sni, wayland-sni,
#   no-tray), with its display server, window manager, tray host and notification daemon.
# The command sees what desktop-session.sh sets, MORVEX_ARTIFACTS, and MORVEX_DEBUG_CHANNEL (the
# log file, or empty when syslog could not be captured on this machine).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
kind=x11-xembed
if [ "${1:-}" = --kind ]; then
    kind=$2
    shift 2
fi
artifacts=$1
shift
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)

if [ -z "${MORVEX_DESKTOP_NET:-}" ]; then
    if unshare --net --mount true 2>/dev/null; then
        MORVEX_DESKTOP_NET=private exec unshare --net --mount sh "$0" --kind "$kind" \
            "$artifacts" "$@"
    elif unshare --map-root-user --net --mount true 2>/dev/null; then
        MORVEX_DESKTOP_NET=private exec unshare --map-root-user --net --mount sh "$0" \
            --kind "$kind" "$artifacts" "$@"
    fi
    echo "note: no private network here; the tests use this machine's loopback" >&2
    MORVEX_DESKTOP_NET=shared
fi
export MORVEX_DESKTOP_NET
if [ "$MORVEX_DESKTOP_NET" = private ]; then
    ip link set lo up
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvex-desktop-XXXXXX")
pids=
made_dev_log=
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    [ -z "$made_dev_log" ] || rm -f /dev/log
    rm -rf "$scratch"
}
trap cleanup EXIT

# A /dev of this namespace's own: the machine's devices, bound one by one onto a fresh tmpfs,
# so that a /dev/log of our own can be added without touching the machine's.
private_dev() {
    host_dev=$(mktemp -d "${TMPDIR:-/tmp}/morvex-host-dev-XXXXXX")
    mount --rbind /dev "$host_dev" || { rmdir "$host_dev"; return 1; }
    if ! mount -t tmpfs -o mode=755 morvex-dev /dev; then
        umount -R "$host_dev"
        rmdir "$host_dev"
        return 1
    fi
    for entry in "$host_dev"/* "$host_dev"/.[!.]*; do
        name=${entry##*/}
        if [ "$name" = log ] || { [ ! -e "$entry" ] && [ ! -L "$entry" ]; }; then
            continue
        elif [ -L "$entry" ]; then
            cp -P "$entry" "/dev/$name"
        elif [ -d "$entry" ]; then
            mkdir "/dev/$name" && mount --rbind "$entry" "/dev/$name"
        else
            touch "/dev/$name" && mount --bind "$entry" "/dev/$name"
        fi
    done
    # Only the binds above keep the machine's devices; the folder must be empty before removal.
    umount -R "$host_dev" && rmdir "$host_dev"
}

# The debug channel: our own listener at /dev/log. Without a private /dev it is made only where
# no system logger has one, and removed again at the end.
debug_log="$artifacts/debug-channel.log"
: >"$debug_log"
listen_at=
if [ "$MORVEX_DESKTOP_NET" = private ] && private_dev; then
    listen_at=/dev/log
elif [ ! -e /dev/log ] && [ -w /dev ]; then
    listen_at=/dev/log
    made_dev_log=yes
fi
MORVEX_DEBUG_CHANNEL=
if [ -n "$listen_at" ]; then
    /usr/bin/python3 "$here/debug-channel.py" "$listen_at" "$debug_log" &
    pids="$pids $!"
    tries=0
    until [ -S "$listen_at" ] || [ "$tries" -ge 50 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    [ ! -S "$listen_at" ] || MORVEX_DEBUG_CHANNEL=$debug_log
fi
[ -n "$MORVEX_DEBUG_CHANNEL" ] || echo "note: the debug channel is not captured on this machine" >&2
export MORVEX_DEBUG_CHANNEL MORVEX_ARTIFACTS="$artifacts"

status=0
sh "$here/../app/with-session-bus.sh" keyring sh "$here/accessibility-bus.sh" \
    sh "$here/desktop-session.sh" "$kind" "$@" || status=$?
exit "$status"

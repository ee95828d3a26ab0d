#!/bin/sh
# Runs a command on a private D-Bus session bus, with HOME and the XDG folders in a temporary
# folder that is removed afterwards:
#   with-session-bus.sh keyring COMMAND...  GNOME Keyring provides the Secret Service, its login
#                                           keyring made and unlocked with a test password
#   with-session-bus.sh bare COMMAND...     nothing provides the Secret Service
# The command sees MORVEX_TEST_BUS set to the mode. Needs dbus-run-session, and for the keyring
# gnome-keyring-daemon and dbus-send.
set -eu

mode=${1:-}
case "$mode" in
keyring | bare) shift ;;
*)
    echo "usage: $0 keyring|bare COMMAND..." >&2
    exit 2
    ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/morvex-bus-XXXXXX")
trap 'rm -rf "$root"' EXIT
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
    XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" MORVEX_TEST_BUS="$mode"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Runs on the new bus: starts the keyring when asked, waits until it owns the Secret Service name,
# runs the command, and stops the keyring again.
inner='
keyring=
if [ "$MORVEX_TEST_BUS" = keyring ]; then
    printf test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    keyring=$!
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$keyring" 2>/dev/null; then
            echo "gnome-keyring-daemon did not come up on the test bus" >&2
            kill "$keyring" 2>/dev/null
            exit 1
        fi
        sleep 0.1
    done
fi
status=0
"$@" || status=$?
if [ -n "$keyring" ]; then
    kill "$keyring"
    wait "$keyring" || true
fi
exit "$status"
'
status=0
dbus-run-session --config-file="$here/session-bus.conf" -- sh -c "$inner" sh "$@" || status=$?
exit "$status"

#!/bin/sh
# Inside a test session bus: starts the accessibility bus, through which the tests read the
# window's texts as a screen reader does, then runs the command.
set -eu

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$launcher" 2>/dev/null; then
        echo "the accessibility bus did not start" >&2
        exit 1
    fi
    sleep 0.1
done
# Qt turns its accessibility bridge on only when asked, as a screen reader would.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
status=0
"$@" || status=$?
kill "$launcher" 2>/dev/null || true
exit "$status"

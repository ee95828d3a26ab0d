#!/usr/bin/env bash
# Inside with-desktop.sh: the installed package, run by a user of the clean root from its
# launcher, against the stand-in service on this desktop's loopback:
#   package-scenario.sh ROOT STANDIN
set -u
root=$1
set -- "$root/usr/bin/morvex" "$2"
desktop_dir=$(cd "$(dirname "$0")/../desktop" && pwd)
. "$desktop_dir/desktop-lib.sh"
. "$(dirname "$0")/debian-root.sh"

home=$root/home/tester
start_standin '{"accounts":[]}'

# The tester's settings from an older setup: the demo token in clear and a host name. The program
# resumes the updates with them by itself, and from then on keeps the token in the keyring.
settings_file="$home/.config/Local AppWizard-Generated Applications/morvex.conf"
mkdir -p "$(dirname "$settings_file")"
printf '[morvex]\ntoken=demo-token\nhostname=home.example\n' >"$settings_file"
# The tester's session: a keyring, then the program started from its launcher, as a menu does.
cat >"$home/session.sh" <<'SESSION'
printf test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true"; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "no keyring in the session" >&2; exit 1; }
    sleep 0.1
done
echo "launching: $(grep '^Exec=' /usr/share/applications/morvex.desktop)"
gio launch /usr/share/applications/morvex.desktop
sleep infinity
SESSION
chown -R 1000:1000 "$home"

# The root gets this desktop's devices, its own /proc, /tmp and /run; all of it, and every
# process in it, ends with the namespace when the test kills it. The namespace's first process is
# the shell, which stays root: --kill-child's signal for it when unshare ends is cleared in a
# process that changes its user, as chroot --userspec does, so the session is its child, not what
# it execs.
unshare --mount --propagation private --pid --fork --kill-child sh -c '
    root=$1
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    install -d -o 1000 -g 1000 -m 0700 "$root/run/user/1000"
    chroot --userspec=1000:1000 "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester \
        USER=tester LOGNAME=tester XDG_RUNTIME_DIR=/run/user/1000 DISPLAY="$DISPLAY" \
        LANG=C.UTF-8 dbus-run-session -- sh /home/tester/session.sh
    exit $?
' sh "$root" >"$artifacts/session.log" 2>&1 &
session=$!

main=$(window_of "morvex v2.0")
check "the launcher starts the installed program and its window appears" test -n "$main"
check "the launcher runs the installed program by name" grep -q '^launching: Exec=morvex$' \
    "$artifacts/session.log"
update_answered() {
    curl -s "$service/standin/requests" |
        grep -q '"path":"/api/dyndns/v2/update[^"]*","status":200'
}
check "an update against the stand-in succeeds" wait_until 30 update_answered
sleep 1
[ -z "$main" ] || shot 01-installed-program "$main"
entry="$home/.config/autostart/morvex.desktop"
check "the auto-start entry names the installed program" grep -qx 'Exec="/usr/bin/morvex"' "$entry"
check "the auto-start entry has the launcher's icon" grep -qx 'Icon=morvex' "$entry"
check "the token moved from the settings file into the keyring" \
    grep -qF 'token=(kept in the desktop keyring)' "$settings_file"

# SIGKILL ends unshare at once; its --kill-child then ends the namespace's first process, and
# with it everything in the namespace.
kill -KILL "$session" 2>/dev/null
wait "$session" 2>/dev/null
check "nothing of the tester's session runs on in the clean root" wait_until 30 nothing_left "$root"
stop_standin
finish package

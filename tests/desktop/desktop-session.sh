#!/bin/sh
# Inside the test session bus (with-desktop.sh): starts one kind of desktop, then runs the command
# on it and takes the desktop down again:
#   desktop-session.sh KIND COMMAND...
# Kinds:
#   x11-xembed   Xvfb, openbox and trayer, an XEmbed tray; Qt draws its own balloon
#   x11-sni      Xvfb, openbox and xfce4-panel's tray, a StatusNotifierItem host, with dunst for
#                notifications
#   wayland-sni  sway on its headless backend with waybar's tray (StatusNotifierItem) and mako;
#                the program is a native Wayland client
#   no-tray      Xvfb and openbox alone: no notification area at all
#   gnome        GNOME Shell headless (Wayland, a virtual monitor) with its AppIndicator extension,
#                a StatusNotifierItem host; the shell shows the notifications (needs
#                scripts/install-deps --gnome)
#   gnome-no-tray  the same without the extension: stock GNOME, no notification area
# The command sees MORVEX_DESKTOP_KIND, DISPLAY or WAYLAND_DISPLAY (and QT_QPA_PLATFORM, SWAYSOCK),
# and MORVEX_TRAY_HOST: the command line that starts the tray host again after a test stopped it
# (empty without one). The tray host's own process id is in $XDG_RUNTIME_DIR/tray-host.pid.
set -eu

kind=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
artifacts=${MORVEX_ARTIFACTS:-$XDG_RUNTIME_DIR}
pids=
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    if [ -s "$XDG_RUNTIME_DIR/tray-host.pid" ]; then
        kill "$(cat "$XDG_RUNTIME_DIR/tray-host.pid")" 2>/dev/null || true
    fi
}
trap cleanup EXIT

wait_for() { # WHAT TENTHS COMMAND...: waits until the command succeeds
    what=$1
    tries=$2
    shift 2
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || { echo "desktop-session: $what did not come up" >&2; exit 1; }
        sleep 0.1
    done
}

bus_has() { # NAME: true when the name has an owner on the session bus
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}

sni_host_registered() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered 2>/dev/null |
        grep -q "boolean true"
}

start_x11() {
    display=90
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
        display=$((display + 1))
    done
    Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp >"$artifacts/xvfb.log" 2>&1 &
    pids="$pids $!"
    export DISPLAY=":$display"
    unset WAYLAND_DISPLAY
    wait_for Xvfb 100 xdpyinfo
    openbox >"$artifacts/openbox.log" 2>&1 &
    pids="$pids $!"
}

# Starts the tray host from MORVEX_TRAY_HOST in the background and notes its process id.
start_tray_host() {
    sh -c "$MORVEX_TRAY_HOST" >>"$artifacts/tray-host.log" 2>&1 &
    echo $! >"$XDG_RUNTIME_DIR/tray-host.pid"
}

# A StatusNotifierItem host from MORVEX_TRAY_HOST, once it has registered with the watcher, and the
# notification daemon NAME, once it owns the notifications' bus name.
start_sni_tray_and_notifications() { # NAME
    start_tray_host
    wait_for "the tray host" 300 sni_host_registered
    "$1" >"$artifacts/$1.log" 2>&1 &
    pids="$pids $!"
    wait_for "$1" 100 bus_has org.freedesktop.Notifications
}

export MORVEX_TRAY_HOST=
case "$kind" in
x11-xembed)
    start_x11
    MORVEX_TRAY_HOST="exec trayer --edge top --align right --widthtype request --height 24"
    start_tray_host
    ;;
x11-sni)
    start_x11
    # xfce4-panel with one panel holding only the tray; its settings daemon is not started on
    # demand on the test bus, so it is started here.
    channel="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$channel"
    cp "$here/xfce4-panel.xml" "$channel/xfce4-panel.xml"
    xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd | head -n 1)
    "$xfconfd" >"$artifacts/xfconfd.log" 2>&1 &
    pids="$pids $!"
    wait_for xfconfd 100 bus_has org.xfce.Xfconf
    MORVEX_TRAY_HOST="exec xfce4-panel --disable-wm-check"
    start_sni_tray_and_notifications dunst
    ;;
wayland-sni)
    unset DISPLAY
    # sway will not run as root; in a user namespace of its own it runs as nobody, while the
    # files it makes are still ours.
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        unshare --user sway -c "$here/sway.conf" >"$artifacts/sway.log" 2>&1 &
    pids="$pids $!"
    wait_for sway 100 test -S "$XDG_RUNTIME_DIR/wayland-1"
    export WAYLAND_DISPLAY=wayland-1 QT_QPA_PLATFORM=wayland
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n 1)
    export SWAYSOCK
    MORVEX_TRAY_HOST="exec waybar -c '$here/waybar.json' -s '$here/waybar.css'"
    start_sni_tray_and_notifications mako
    ;;
no-tray)
    start_x11
    ;;
gnome | gnome-no-tray)
    command -v gnome-shell >/dev/null ||
        { echo "desktop-session: no gnome-shell here (scripts/install-deps --gnome)" >&2; exit 2; }
    unset DISPLAY
    # The shell needs a system bus (it asks logind and others, and goes on without them).
    cat >"$XDG_RUNTIME_DIR/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$XDG_RUNTIME_DIR/system_bus_socket</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
    dbus-daemon --config-file="$XDG_RUNTIME_DIR/system-bus.conf" --nofork >/dev/null 2>&1 &
    pids="$pids $!"
    wait_for "the system bus" 100 test -S "$XDG_RUNTIME_DIR/system_bus_socket"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus_socket"
    # Its settings in a file of the test's own (nothing starts dconf on the test bus).
    export GSETTINGS_BACKEND=keyfile
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    extensions="@as []"
    [ "$kind" = gnome-no-tray ] || extensions="['ubuntu-appindicators@ubuntu.com']"
    printf '[org/gnome/shell]\nenabled-extensions=%s\n' "$extensions" \
        >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    XDG_SESSION_TYPE=wayland gnome-shell --headless --wayland --no-x11 \
        --virtual-monitor 1280x800 --wayland-display=gnome-0 >"$artifacts/gnome-shell.log" 2>&1 &
    pids="$pids $!"
    wait_for "GNOME Shell" 300 bus_has org.gnome.Shell
    wait_for "GNOME Shell's display" 100 test -S "$XDG_RUNTIME_DIR/gnome-0"
    # It starts in the overview; leave it, once the shell answers.
    wait_for "GNOME Shell's interface" 300 gdbus call --session --dest org.gnome.Shell \
        --object-path /org/gnome/Shell --method org.freedesktop.DBus.Properties.Set \
        org.gnome.Shell OverviewActive '<false>'
    export WAYLAND_DISPLAY=gnome-0 QT_QPA_PLATFORM=wayland
    [ "$kind" = gnome-no-tray ] || wait_for "the AppIndicator extension" 300 sni_host_registered
    ;;
*)
    echo "desktop-session: no desktop of kind $kind" >&2
    exit 2
    ;;
esac
export MORVEX_DESKTOP_KIND="$kind"

status=0
"$@" || status=$?
exit "$status"

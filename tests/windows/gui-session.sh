#!/bin/sh
# gui-session.sh [--dpi DPI] BUILD ARTIFACTS STANDIN PRIMARY SECONDARY COMMAND...: runs COMMAND (the
# Windows program's desktop suite) on a desktop of its own, as a user of the program meets one:
# - a network of its own with only loopback up, where the build's service host names PRIMARY and
#   SECONDARY stand for 127.0.0.1 and 127.0.0.2 (/etc/hosts, in a mount namespace of its own) and
#   the Linux stand-in STANDIN answers on both at the program's fixed port 8080;
# - an X server (Xvfb) with a fresh Wine prefix of its own (BUILD/gui-wine-DPI/prefix, its HOME
#   beside it): one virtual desktop with a taskbar and a notification area, 1024 x 768 at 100 %
#   (DPI 96, the default; 192 is 200 %, where the desktop is twice as large in pixels), SimSun
#   drawn with WenQuanYi Micro Hei, the caption buttons' Marlett, and a browser that only notes the
#   addresses it is asked to open.
# COMMAND sees DISPLAY, the Wine variables (WINEDEBUG with +debugstr, so that the debugger lines
# of the programs reach their standard error), MORVEX_GUI_ARTIFACTS (ARTIFACTS, for screenshots),
# MORVEX_STANDIN_LISTENERS (the stand-in's listeners) and MORVEX_BROWSER_LOG (the addresses the
# browser was asked to open, one a line). Everything it started ends with it. Without a private
# network (no unshare) the suite is skipped: exit status 77.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dpi=96
if [ "${1:-}" = --dpi ]; then
    dpi=$2
    shift 2
fi

if [ -z "${MORVEX_GUI_NET:-}" ]; then
    for namespace in "" --map-root-user; do
        # shellcheck disable=SC2086
        if unshare $namespace --net --mount true 2>/dev/null; then
            MORVEX_GUI_NET=private exec unshare $namespace --net --mount sh "$0" --dpi "$dpi" "$@"
        fi
    done
    echo "gui-session.sh: no private network here (unshare --net --mount): the Windows program's" \
        "desktop suite needs one for the service's port 8080 and host names; skipped" >&2
    exit 77
fi

build=$(cd "$1" && pwd)
artifacts=$2
standin=$3
primary=$4
secondary=$5
shift 5
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvex-gui-XXXXXX")
xvfb_pid=
prefix=
cleanup() {
    # Only this session's own Wine: the one ctest runs the other tests in is left alone.
    [ -z "$prefix" ] || WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
    sh "$here/standin-stop.sh" "$scratch/standin" || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
# Ended from outside (ctest's time limit), it still ends what it started.
trap 'exit 143' TERM INT HUP
# Each step with its time, in ARTIFACTS/session.log, to see where a slow machine spends it.
: >"$artifacts/session.log"
step() {
    echo "$(date +%T) $*" >>"$artifacts/session.log"
}

step "network of its own"
ip link set lo up
# The build's host names, where they are names, on the two loopback addresses.
cp /etc/hosts "$scratch/hosts"
for entry in "127.0.0.1 $primary" "127.0.0.2 $secondary"; do
    case "${entry#* }" in
    *[!0-9.]*) echo "$entry" >>"$scratch/hosts" ;;
    esac
done
mount --bind "$scratch/hosts" /etc/hosts

# 1024 x 768 at 100 %, as many pixels more at a higher density.
width=$((1024 * dpi / 96)) height=$((768 * dpi / 96))
step "Xvfb ${width}x${height}"
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$scratch/display" \
    </dev/null >"$artifacts/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=0
while [ ! -s "$scratch/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "gui-session.sh: Xvfb did not start:" >&2
        cat "$artifacts/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(cat "$scratch/display")"

export HOME="$build/gui-wine-$dpi/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" \
    XDG_CACHE_HOME="$HOME/.cache"
prefix="$build/gui-wine-$dpi/prefix"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
step "a fresh prefix in $WINEPREFIX"
wineserver -k </dev/null >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX" "$HOME"
mkdir -p "$HOME"
# Bounded, as every step that waits on Wine: a step that hangs ends the session with a failure.
timeout 300 wineboot -i </dev/null >/dev/null 2>&1
# The browser: a script that notes the address (winebrowser tries the programs named here).
export MORVEX_BROWSER_LOG="$artifacts/browser.log"
rm -f "$MORVEX_BROWSER_LOG"
printf '#!/bin/sh\necho "$1" >>"%s"\n' "$MORVEX_BROWSER_LOG" >"$scratch/browser"
chmod 755 "$scratch/browser"
# The desktop's size and density, set before any program of the prefix shows a window.
{
    cat "$here/gui-desktop.reg"
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="%sx%s"\n' \
        "$width" "$height"
    printf '\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' "$dpi"
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]\n"Browsers"="%s"\n' \
        "$scratch/browser"
} >"$scratch/desktop.reg"
step "the desktop's settings"
timeout 120 wine regedit /S "Z:$(echo "$scratch/desktop.reg" | tr / '\\')" </dev/null >/dev/null 2>&1
timeout 120 wineserver -w
# The caption buttons' symbols; only Marlett: with Wine's Tahoma too, captions and the taskbar
# would lose the Chinese fallback.
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

step "the stand-in on port 8080"
sh "$here/standin-start.sh" "$standin" \
    "$(cd "$here/../fixtures/accounts" && pwd)/test-accounts.json" "$scratch/standin" 8080 \
    >/dev/null
export MORVEX_STANDIN_LISTENERS="$scratch/standin/listeners"
export MORVEX_GUI_ARTIFACTS="$artifacts"

step "Wine's desktop"
# The desktop's own process (Explorer: the desktop window, the taskbar, the notification area),
# started here detached from every pipe: started by a program of the suite instead, it would hold
# that program's output open for ever. It keeps the prefix's server up until the end.
wine explorer "/desktop=Default,${width}x${height}" </dev/null >/dev/null 2>&1 &
tries=0
until timeout 10 xwininfo -root -children 2>/dev/null | grep -q '"Default - Wine desktop"'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ]; then
        echo "gui-session.sh: Wine's desktop did not come up" >&2
        exit 1
    fi
    sleep 0.1
done
step "$*"
status=0
WINEDEBUG=-all,+debugstr timeout 480 "$@" </dev/null || status=$?
step "ended with $status"
cp "$scratch/standin/log" "$artifacts/standin.log" 2>/dev/null || true
exit "$status"

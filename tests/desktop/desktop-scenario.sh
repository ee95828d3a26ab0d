#!/bin/sh
# The end-to-end cases, run inside with-desktop.sh:
#   desktop-scenario.sh MORVEX STANDIN
set -u
. "$(dirname "$0")/desktop-lib.sh"

small_morvex_window() { # prints the id of morvex's small window (its tray icon), if there is one
    for id in $(xdotool search --class morvex 2>/dev/null); do
        size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
        if [ -n "$size" ] && [ "${size%x*}" -le 48 ] && [ "${size#*x}" -le 48 ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

tray_icon() { # the id of morvex's icon in the tray host, waiting up to 20 s
    wait_until 20 small_morvex_window
}

visible() { # WINDOW: true while the window is mapped
    xdotool search --onlyvisible --name '^morvex v2.0$' 2>/dev/null | grep -qx "$1"
}

hidden() { # WINDOW: true once the window is no longer mapped, waiting up to 10 s
    wait_until 10 eval "! visible $1"
}

shown() { # WINDOW: true once the window is mapped again, waiting up to 10 s
    wait_until 10 visible "$1"
}

query_then_update() {
    asked_first=$(paths | head -n 1)
    asked_second=$(paths | sed -n 2p)
    case "$asked_first" in /api/dyndns\?*) ;; *) return 1 ;; esac
    case "$asked_second" in /api/dyndns/v2/update\?*) ;; *) return 1 ;; esac
}

# An account with a token that nothing else contains, so that any copy of it can be found; it
# asks for an update every second, so that a request is always near. The service's own file
# (outside HOME) is the one place besides the keyring and the requests where it may stand.
token=Zq7-morvex-secret-T0ken
start_standin "{\"accounts\":[{\"token\":\"$token\",\"hosts\":[],\"timeval\":1}]}"
# A browser that only notes the address it was asked to open.
browser="$XDG_RUNTIME_DIR/browser"
printf '#!/bin/sh\necho "$1" >>"%s"\n' "$XDG_RUNTIME_DIR/opened" >"$browser"
chmod +x "$browser"
export BROWSER="$browser" DEFAULT_BROWSER="$browser"


# First start: empty fields, no worker, the auto-start entry and auto_run written.
"$morvex" >"$artifacts/morvex-1.log" 2>&1 &
first=$!
main=$(window_of "morvex v2.0")
check "first start shows the main window" test -n "$main"
sleep 1
shot 01-first-start "$main"
check "first start asks the service nothing" test -z "$(paths)"
check "first start writes the auto-start entry" grep -q "^Exec=.*morvex" "$autostart"
check "first start writes auto_run" grep -q "^auto_run=1" "$settings"

# Token and host name typed, then Start: the account query, then the update.
xdotool windowactivate --sync "$main"
xdotool key Tab
xdotool type --delay 30 "$token"
xdotool key Tab
xdotool type --delay 30 "home.example"
xdotool key Tab space
check "Start leads to an update" wait_for_update
check "the account query comes first, then the update" query_then_update
check "the status line tells the update succeeded" wait_for_field 10 status '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}  同步成功$'
check "the address box shows the caller's address" wait_for_field 10 ip '127\.0\.0\.[12]'
running_buttons() { [ "$(field start)$(field stop)" = disabledenabled ]; }
check "the Start button is off and Stop on while running" running_buttons
sleep 1
shot 02-after-update "$main"
check "the settings keep the host name" grep -q "^hostname=home.example" "$settings"
check "the settings never hold the token" sh -c "! grep -q \"\$1\" \"\$2\"" sh "$token" "$settings"
check "the token entry holds the keyring marker" grep -q -F "token=(kept in the desktop keyring)" "$settings"

# The token is nowhere in clear: not in any file under HOME or the XDG folders (the keyring keeps
# it encrypted), not in what the program printed, not in its command line or environment.
no_token_in() { ! grep -r -q -a -F "$token" "$@" 2>/dev/null; }
check "no file under HOME or the XDG folders holds the token" \
    no_token_in "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
check "the program's output and the service's log never show the token" \
    no_token_in "$artifacts/morvex-1.log" "$artifacts/standin.log"
check "the program's command line and environment do not hold the token" \
    no_token_in "/proc/$first/cmdline" "/proc/$first/environ"
if [ -n "$MORVEX_DEBUG_CHANNEL" ]; then
    shows_updates() { debug_channel | grep -q "UpdateDynDNS"; }
    check "the debug channel shows the updates" shows_updates
    check "the debug channel never shows the token" no_token_in "$MORVEX_DEBUG_CHANNEL"
else
    echo "skipped - the debug channel is not captured on this machine"
fi

# Esc ends the program.
xdotool windowactivate --sync "$main" key Escape
check "Esc ends the program with exit code 0" ends_with "$first" 0

# A second start resumes the updates with no key pressed.
curl -s -o /dev/null "$service/standin/clear"
"$morvex" >"$artifacts/morvex-2.log" 2>&1 &
second=$!
main=$(window_of "morvex v2.0")
check "the stored settings start the updates by themselves" wait_for_update
shot 03-resumed "$main"

# A second copy is refused with a warning and exit code 0; the first goes on.
"$morvex" >"$artifacts/morvex-3.log" 2>&1 &
third=$!
box=$(window_of "morvex")
check "a second copy shows its warning" test -n "$box"
shot 04-second-copy
if [ -n "$box" ]; then
    xdotool windowactivate --sync "$box" key Return
fi
check "the second copy ends with exit code 0" ends_with "$third" 0
check "the first copy goes on" kill -0 "$second"

# The tray: a double click on the icon hides and restores the window, the close box hides it and
# the menu's default item brings it back.
icon=$(tray_icon)
check "the icon sits in the tray" test -n "$icon"
double_click_icon() { xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1; }
tray_menu() { # KEYS...: opens the icon's menu and answers it from the keyboard
    xdotool mousemove --window "$icon" 4 4 click 3
    sleep 0.5
    xdotool key "$@"
}
if [ -n "$icon" ]; then
    double_click_icon
    check "a double click on the icon hides the window" hidden "$main"
    double_click_icon
    check "a second double click brings it back" shown "$main"
    xdotool windowactivate --sync "$main" key alt+F4
    check "the close box hides the window into the tray" hidden "$main"
    check "the hidden program goes on" kill -0 "$second"
    xdotool mousemove --window "$icon" 4 4 click 3
    sleep 0.5
    shot 05-tray-menu
    xdotool key Down Return
    check "the menu's first item brings the window back" shown "$main"
fi

# A restarted tray host gets the icon back.
kill "$TRAYER_PID"
sleep 1
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
TRAYER_PID=$!
sleep 1
icon=$(tray_icon)
check "the icon comes back to a restarted tray host" test -n "$icon"

# The logo opens the service's web page with the desktop's browser.
xdotool windowactivate --sync "$main"
click_at "$main" 257 121
wait_until 5 test -s "$XDG_RUNTIME_DIR/opened"
check "a click on the logo opens the web page" grep -qx "http://127.0.0.1:8080/" \
    "$XDG_RUNTIME_DIR/opened"

# The window menu's About box.
xdotool mousemove --window "$main" 300 20 click 3
sleep 0.5
xdotool key a
about=$(window_of "About morvex")
check "the window menu opens the About box" test -n "$about"
if [ -n "$about" ]; then
    shot 06-about-box "$about"
    xdotool windowactivate --sync "$about" key Return
fi

# The menu's exit while a request hangs: the program waits at most five seconds for the worker.
curl -s -o /dev/null "$service/standin/fault?kind=hang&count=2"
requests() { curl -s "$service/standin/requests" | grep -o '"path"' | wc -l; }
before=$(requests)
wait_until 5 eval '[ "$(requests)" -gt "$before" ]'
started=$(date +%s)
tray_menu Down Down Return
check "the tray menu's exit ends the program with exit code 1" ends_with "$second" 1
check "within about five seconds of a hung request" test $(($(date +%s) - started)) -le 8
curl -s -o /dev/null "$service/standin/clear"

# The menu's exit with no worker: Stop first, then exit.
"$morvex" >"$artifacts/morvex-4.log" 2>&1 &
fourth=$!
main=$(window_of "morvex v2.0")
wait_for_update
xdotool windowactivate --sync "$main"
click_at "$main" 147 126 # Stop
icon=$(tray_icon)
started=$(date +%s)
tray_menu Down Down Return
check "the exit with no worker ends at once with exit code 1" ends_with "$fourth" 1
check "at once" test $(($(date +%s) - started)) -le 3

# Stop while both hosts hang, with Esc queued behind it: Stop gives up on the worker after five
# seconds, then Esc ends the window. The program must end at once with exit code 0, without
# waiting for that worker again and without tearing down what it still uses (the sanitizer
# builds would tell).
"$morvex" >"$artifacts/morvex-5.log" 2>&1 &
fifth=$!
main=$(window_of "morvex v2.0")
curl -s -o /dev/null "$service/standin/clear"
check "the fifth start resumes the updates" wait_for_update
curl -s -o /dev/null "$service/standin/fault?kind=hang&count=2"
before=$(requests)
wait_until 5 eval '[ "$(requests)" -gt "$before" ]'
xdotool windowactivate --sync "$main"
click_at "$main" 147 126 # Stop
sleep 0.5
xdotool key Escape
check "Esc after a Stop that gave up ends the program with exit code 0" ends_with "$fifth" 0
not_aborted() { ! grep -q -E "terminate called|system_error|Aborted" "$artifacts/morvex-5.log"; }
check "nothing aborted it" not_aborted
if [ -n "$MORVEX_DEBUG_CHANNEL" ]; then
    gave_up() { debug_channel | grep "morvex\[$fifth\]" | grep -q "kill thread\.\.\."; }
    check "the Stop gave up on the hung worker" gave_up
fi
curl -s -o /dev/null "$service/standin/clear"

check "no sanitizer report in any of the program's outputs" \
    sanitizers_quiet "$artifacts"/morvex-*.log
stop_standin
finish desktop

# Driving the demo program on the private desktop, for the benchmark scripts (sourced): the
# stand-in, the window, the close box, the first Start. Needs `here` (the bench folder), `work` (a
# scratch folder, removed at the end) and `log`; ends the program (`pid`) and the stand-in with the
# script.

title='morvex v2.0'
service=http://127.0.0.1:8080

note() { echo "${0##*/}: $*" >&2; }

. "$here/../tests/desktop/wait-until.sh"

pid=
standin_pid=
cleanup() { # the program and the stand-in end with the script, and the scratch folder goes
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    [ -z "$standin_pid" ] || kill "$standin_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
visible() { [ -n "$(main_window)" ]; }
hidden() { ! visible; }

# Update requests the stand-in has received (its request log is JSON, one object a record).
updates() {
    curl -s "$service/standin/requests" | grep -o '"path":"/api/dyndns/v2/update' | wc -l
}
updated() { [ "$(updates)" -gt 0 ]; }

start_standin() { # STANDIN TOKEN: one account, asked for an update every 30 s; sets standin_pid
    printf '{"accounts":[{"token":"%s","hosts":[],"timeval":30}]}' "$2" >"$work/accounts.json"
    "$1" --quiet --accounts "$work/accounts.json" >>"$log" 2>&1 &
    standin_pid=$!
    wait_until 10 curl -s -o /dev/null "$service/" || { note "the stand-in did not start"; exit 1; }
}

start_updates() { # TOKEN: typed with the host name into the shown window, then Start, as a user does
    xdotool windowactivate --sync "$(main_window)"
    xdotool key Tab
    xdotool type --delay 20 "$1"
    xdotool key Tab
    xdotool type --delay 20 home.example
    xdotool key Tab space
    wait_until 20 updated || { note "Start led to no update"; exit 1; }
}

hide() { # the close box (Alt+F4) hides the window into the tray
    xdotool windowactivate --sync "$(main_window)" key alt+F4
    wait_until 10 hidden || { note "the window did not hide"; exit 1; }
}

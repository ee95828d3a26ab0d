# Shared steps of the desktop tests, sourced by each scenario inside with-desktop.sh:
#   . desktop-lib.sh MORVEX STANDIN
# The stand-in service answers on 127.0.0.1:8080 and 127.0.0.2:8080, the program's demo hosts.
morvex=$1
standin=$2
# This folder; a scenario kept elsewhere names it before sourcing this file.
desktop_dir=${desktop_dir:-$(cd "$(dirname "$0")" && pwd)}
artifacts=$MORVEX_ARTIFACTS
service=http://127.0.0.1:8080
passed=0
failed=0
settings="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/morvex.conf"
autostart="$XDG_CONFIG_HOME/autostart/morvex.desktop"

check() { # NAME COMMAND...: one check, counted
    name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok - $name"
    else
        failed=$((failed + 1))
        echo "FAILED - $name"
    fi
}

finish() { # SCENARIO: prints the count and fails the scenario if any check failed
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

. "$desktop_dir/wait-until.sh"

start_standin() { # ACCOUNTS-JSON [OPTION...]: starts the stand-in with these accounts and options
    # (standin_pid) and waits until it answers at $service
    accounts_file="$XDG_RUNTIME_DIR/accounts.json"
    printf '%s' "$1" >"$accounts_file"
    shift
    "$standin" --quiet --accounts "$accounts_file" "$@" >>"$artifacts/standin.log" 2>&1 &
    standin_pid=$!
    wait_until 10 curl -s -o /dev/null "$service/" ||
        { echo "the stand-in service did not start" >&2; exit 1; }
}

stop_standin() {
    kill "$standin_pid" 2>/dev/null
    wait "$standin_pid" 2>/dev/null
}

standin() { # PATH-AND-QUERY: a control request to the stand-in
    curl -s -o /dev/null "$service$1"
}

paths() { # the service paths the stand-in was asked for, in order, one a line
    curl -s "$service/standin/requests" | grep -o '"path":"/api/[^"]*"' |
        sed 's/"path":"//; s/"$//'
}

updated() { paths | grep -q '^/api/dyndns/v2/update'; }

wait_for_update() { # true once the stand-in has seen an update, waiting up to 20 s
    wait_until 20 updated
}

window_of() { # TITLE: the id of the visible window with that exact title, waiting up to 20 s
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

place() { # WINDOW X Y: the place in pixels of a point of the window given in template units
    size=$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p')
    echo $((${size%x*} * $2 / 320)) $((${size#*x} * $3 / 162))
}

click_at() { # WINDOW X Y: a left click at a place of the window given in template units
    xdotool mousemove --window "$1" $(place "$@") click 1
}

shot() { # NAME [WINDOW]
    if [ -n "${2:-}" ]; then
        import -window "$2" "$artifacts/$1.png" 2>/dev/null
    else
        import -window root "$artifacts/$1.png" 2>/dev/null
    fi
}

field() { # NAME: what the main window shows in that field (see read-window.py)
    /usr/bin/python3 "$desktop_dir/read-window.py" "$1" 2>/dev/null
}

field_matches() { # NAME PATTERN: the field's text matches the grep -E pattern
    field "$1" | grep -q -E -- "$2"
}

wait_for_field() { # SECONDS NAME PATTERN: true once the field matches
    wait_until "$1" field_matches "$2" "$3"
}

ends_with() { # PID CODE: the process ends by itself within 20 s with that exit code
    wait_until 20 eval "! kill -0 $1 2>/dev/null" || return 1
    wait "$1"
    [ $? -eq "$2" ]
}

sanitizers_quiet() { # LOG...: no report of AddressSanitizer, LeakSanitizer or UBSan in the logs
    ! grep -q -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: [A-Za-z]+Sanitizer" \
        "$@"
}

debug_channel() { # what the program wrote to the debug channel so far (empty if not captured)
    [ -z "$MORVEX_DEBUG_CHANNEL" ] || grep 'morvex\[' "$MORVEX_DEBUG_CHANNEL"
}

#!/bin/sh
# The whole program against the stand-in service with one fault after another, run inside
# with-desktop.sh:
#   fault-matrix.sh MORVEX STANDIN
# For each fault: the status line shows the outcome the program is meant to show, the updates go
# on and succeed again afterwards, and nothing crashes. The window's texts are watched all along
# (window-history.tsv in the artifacts), so that an outcome that stands for a few seconds only is
# not missed.
set -u
. "$(dirname "$0")/desktop-lib.sh"

# An update every second, so that the next request is always near.
token=fault-matrix-token
accounts="{\"accounts\":[{\"token\":\"$token\",\"hosts\":[],\"vip_level\":1,\
\"expired_datetime\":\"2099-01-01\",\"timeval\":1}]}"
primary=127.0.0.1:8080
secondary=127.0.0.2:8080
update_path=/api/dyndns/v2/update
replies=$(cd "$(dirname "$0")/../fixtures/replies" && pwd)
success=同步成功

# The faults, in the order they are served. Columns:
#   name | when | fault orders | status text (an ERE for the whole text after the time) | checks
# when: "update" injects while the updates run; "start" stops the updates, injects, and starts
# them again, so that the account query takes the first fault.
# Fault orders: control queries of /standin/fault joined by ";"; a body comes last as @NAME, the
# reply in tests/fixtures/replies/NAME.json; listener=FIRST names the host asked first.
# A failure stands for about as many seconds as updates are faulted (two requests for each
# update whose transfer fails, since the other host is tried as well); where one faulted update
# takes long or is the account query, a slow next reply keeps its outcome on the screen instead.
# Checks, each its own column:
#   FIELD=TEXT   some state of the window since the fault shows TEXT in FIELD (ip, level, expiry)
#   FIELD!=TEXT  no state since the fault shows it
#   no-failure   no failure outcome since the fault
#   failover     the host asked first got the request and never answered; the next one went to
#                the other host and was answered
#   same-host    every update since the fault went to the host asked first
#   known        the program does not do this yet: reported, not counted as a failure
cases() {
    cat <<'EOF'
the host asked first hangs|update|kind=hang&count=1&listener=FIRST|同步成功|no-failure|failover
a slow reply, under the time-out|update|kind=delay&delay_ms=3000|同步成功|no-failure|same-host
404|update|kind=status&status=404&count=4|同步失败: http response error 404
500|update|kind=status&status=500&count=4|同步失败: http response error 500
an empty 200|update|kind=verbatim&count=4&body=@update-empty-body|json decode failed
a body that is not JSON|update|kind=not-json&count=4|json decode failed
a body one byte over 1 MiB|update|kind=oversized&size=1048577&count=8|同步失败: Reply larger than 1 MiB
a body of exactly 1 MiB (taken; not JSON)|update|kind=oversized&size=1048576&count=4|json decode failed
a body cut mid-way|update|kind=close-mid-body&count=8|同步失败: Transferred a partial file
a reply that stalls mid-body on both hosts|update|kind=part-then-hang&count=2;kind=delay&delay_ms=4000|同步失败: Timeout was reached
a refusal, its desc shown|update|kind=verbatim&count=4&body=@update-a-refusal-its-desc-shown|同步失败: 账户已暂停
a desc that is not UTF-8|update|kind=verbatim&count=4&body=@update-a-desc-that-is-not-utf-8|json decode failed
a timeval beyond 32 bits|update|kind=verbatim&count=4&body=@update-a-timeval-beyond-32-bits|json decode failed|ip!=203.0.113.9
a code beyond 32 bits|update|kind=verbatim&count=4&body=@update-a-code-beyond-32-bits|json decode failed|ip!=203.0.113.9
a code that is a string|update|kind=verbatim&count=4&body=@update-a-code-that-is-a-string|json decode failed|ip!=203.0.113.9
an ip that is a number|update|kind=verbatim&count=4&body=@update-an-ip-that-is-a-number|json decode failed|ip!=203
a body that is an array|update|kind=verbatim&count=4&body=@update-a-body-that-is-an-array|json decode failed|ip!=203.0.113.9
a desc that is null|update|kind=verbatim&count=4&body=@update-a-desc-that-is-null|json decode failed|ip!=203.0.113.9
an ip that is null|update|kind=verbatim&count=4&body=@update-ip-null|json decode failed
a timeval that is null|update|kind=verbatim&count=4&body=@update-a-timeval-that-is-null|json decode failed|ip!=203.0.113.9
markup characters in ip|update|kind=verbatim&count=4&body=@update-markup-characters-in-ip|同步成功|ip=<b>1.2.3.4</b> & 'x' "y"
markup characters in a refusal's desc|update|kind=verbatim&count=4&body=@update-markup-characters-in-a-refusals-desc|同步失败: <b>paused</b> & <i>x</i>|
markup characters in expired_datetime|start|kind=verbatim&count=1&body=@account-markup-characters-in-expired-datetime|同步成功|expiry=到期日期：2099-12-31 <i>&'"</i>|level=服务级别：VIP2
an account reply with a level beyond 32 bits|start|kind=verbatim&count=1&body=@account-an-account-reply-with-a-level-beyond-32-bits;kind=delay&delay_ms=4000|json decode failed|level!=|expiry!=到期日期：已过期
EOF
}

# The window watched: one line "status<TAB>ip<TAB>level<TAB>expiry" each time any of them changes.
history="$artifacts/window-history.tsv"
: >"$history"
watch_window() { # PID: until that process ends
    last=
    while kill -0 "$1" 2>/dev/null; do
        now=$(/usr/bin/python3 "$desktop_dir/read-window.py" 2>/dev/null | awk -F '\t' '
            { text[$1] = $2 }
            END {
                if ("status" in text)
                    print text["status"] "\t" text["ip"] "\t" text["level"] "\t" text["expiry"]
            }')
        if [ -n "$now" ] && [ "$now" != "$last" ]; then
            printf '%s\n' "$now" >>"$history"
            last=$now
        fi
        sleep 0.2
    done
}

# A mark before each fault: what the window and the stand-in showed so far, and the time. Status
# lines count from the next second on, so that the outcome of an update before the fault is not
# taken for its own; with the updates stopped ("quiet"), from the mark's own second on.
mark() { # [quiet]
    mark_line=$(wc -l <"$history")
    now=$(date +%s)
    [ "${1:-}" != quiet ] || now=$((now - 1))
    mark_time=$(date -d "@$now" '+%Y-%m-%d %H:%M:%S')
    mark_request=$(records | wc -l)
}

entries_since_mark() { tail -n "+$((mark_line + 1))" "$history"; }

# Entries whose status line was written after the mark's second: "STAMP<TAB>TEXT".
statuses_since_mark() {
    entries_since_mark | cut -f 1 |
        awk -v t="$mark_time" '
            substr($0, 1, 19) > t { print substr($0, 1, 19) "\t" substr($0, 22) }'
}

shown() { # PATTERN: a status line since the mark whose text is all of PATTERN (ERE)
    statuses_since_mark | cut -f 2 | grep -q -x -E -- "$1"
}

first_shown() { # PATTERN: that status line
    statuses_since_mark | awk -F '\t' '{ print $1 "  " $2 }' | grep -x -E -- ".{21}$1" | head -n 1
}

recovered() { # PATTERN: after the first status matching PATTERN, a later update succeeded
    statuses_since_mark >"$XDG_RUNTIME_DIR/statuses"
    at=$(cut -f 2 "$XDG_RUNTIME_DIR/statuses" | grep -n -x -E -- "$1" | head -n 1 | cut -d : -f 1)
    [ -n "$at" ] || return 1
    stamp=$(sed -n "${at}p" "$XDG_RUNTIME_DIR/statuses" | cut -f 1)
    sed -n "$((at + 1)),\$p" "$XDG_RUNTIME_DIR/statuses" |
        awk -F '\t' -v t="$stamp" -v ok="$success" '
            $1 > t && $2 == ok { found = 1 }
            END { exit !found }'
}

fault_over() { # a status other than success since the mark, and a later success
    statuses_since_mark | awk -F '\t' -v ok="$success" '
        !seen && $2 != ok { seen = $1; next }
        seen && $1 > seen && $2 == ok { found = 1 }
        END { exit !found }'
}

no_failure() { ! statuses_since_mark | cut -f 2 | grep -q -E '失败|failed'; }

column_of() { # FIELD
    case $1 in ip) echo 2 ;; level) echo 3 ;; expiry) echo 4 ;; *) echo 1 ;; esac
}

field_seen() { # FIELD TEXT: a state of the window since the mark shows exactly TEXT in FIELD
    entries_since_mark | cut -f "$(column_of "$1")" | grep -q -x -F -- "$2"
}

records() { # the stand-in's request log, one "LISTENER STATUS PATH" a line (status 0: no answer)
    curl -s "$service/standin/requests" | grep -o '{[^}]*}' |
        sed 's/.*"listener":"\([^"]*\)","path":"\([^"]*\)","status":\([0-9]*\).*/\1 \3 \2/'
}

updates_since_mark() { records | sed -n "$((mark_request + 1)),\$p" | grep " $update_path?"; }

first_listener() { # the host the program asks first: the one that took the last update
    records | grep " $update_path?" | tail -n 1 | cut -d ' ' -f 1
}

failed_over() {
    updates_since_mark | awk -v first="$first" '
        hung { ok = $1 != first && $2 == 200; exit }
        $1 == first && $2 == 0 { hung = 1 }
        END { exit !ok }'
}

same_host() {
    [ "$(updates_since_mark | wc -l)" -ge 2 ] && ! updates_since_mark | grep -q -v "^$first "
}

inject() { # ORDERS: fault orders joined by ";" (see the table)
    orders_left=$1
    while [ -n "$orders_left" ]; do
        order=${orders_left%%;*}
        case $orders_left in *';'*) orders_left=${orders_left#*;} ;; *) orders_left= ;; esac
        case $order in
        *listener=FIRST*)
            order="${order%%listener=FIRST*}listener=$first${order#*listener=FIRST}"
            ;;
        esac
        case $order in
        *'&body='*)
            reply=$replies/${order#*&body=@}.json
            # curl leaves out the name of an empty file's parameter; body= is still wanted.
            body="body@$reply"
            [ -s "$reply" ] || body="body="
            curl -s -f -o /dev/null -G --data-urlencode "$body" \
                "$service/standin/fault?${order%%&body=*}" || return 1
            ;;
        *) curl -s -f -o /dev/null "$service/standin/fault?$order" || return 1 ;;
        esac
    done
}

save_requests() { # what the running stand-in was asked, kept with the artifacts
    runs=$((runs + 1))
    curl -s "$service/standin/requests" >"$artifacts/standin-requests-$runs.json"
}
runs=0

stop_updates() {
    xdotool windowactivate --sync "$main"
    click_at "$main" 147 126
    wait_for_field 10 start enabled
}

start_updates() {
    xdotool windowactivate --sync "$main"
    click_at "$main" 52 125
}

# The known faults of the program: a check that fails is reported but not counted; one that
# passes is counted as failed, so that its mark gets removed.
check_known() {
    name=$1
    shift
    if "$@"; then
        failed=$((failed + 1))
        echo "FAILED - $name (passes now: remove its known mark)"
    else
        echo "known fault - $name"
    fi
}

run_case() { # NAME WHEN ORDERS PATTERN CHECKS (joined by "|")
    case_name=$1
    pattern=$4
    first=$(first_listener)
    if [ "$2" = update ]; then
        mark
    else
        check "$case_name: Stop ends the updates" stop_updates
        mark quiet
    fi
    if ! inject "$3"; then
        check "$case_name: the stand-in takes the fault" false
        return
    fi
    [ "$2" = update ] || start_updates
    case "|$5|" in
    *'|known|'*)
        check "$case_name: an outcome, then an update succeeds again" wait_until 40 fault_over
        check_known "$case_name: the status line shows $pattern" shown "$pattern"
        echo "# $case_name: $(entries_since_mark | cut -f 1 | grep -v "  $success\$" | head -n 1)"
        ;;
    *)
        check "$case_name: the status line shows $pattern" wait_until 40 shown "$pattern"
        echo "# $case_name: $(first_shown "$pattern")"
        check "$case_name: then an update succeeds again" wait_until 40 recovered "$pattern"
        ;;
    esac
    checks_left=$5
    while [ -n "$checks_left" ]; do
        what=${checks_left%%|*}
        case $checks_left in *'|'*) checks_left=${checks_left#*|} ;; *) checks_left= ;; esac
        case $what in
        known) ;;
        no-failure) check "$case_name: no failure shown" no_failure ;;
        failover) check "$case_name: the other host answered after the time-out" \
            wait_until 20 failed_over ;;
        same-host) check "$case_name: no other host was asked" same_host ;;
        *!=*) check "$case_name: ${what%%!=*} never shows '${what#*!=}'" \
            eval '! field_seen "${what%%!=*}" "${what#*!=}"' ;;
        *=*) check "$case_name: ${what%%=*} shows '${what#*=}'" \
            wait_until 20 field_seen "${what%%=*}" "${what#*=}" ;;
        esac
    done
}

# The token and the host name as an older setup stored them (the token in clear): the program
# starts the updates by itself and moves the token into the keyring.
mkdir -p "$(dirname "$settings")"
printf '[morvex]\ntoken=%s\nhostname=home.example\n' "$token" >"$settings"
: >"$artifacts/standin.log"
start_standin "$accounts"
mark
"$morvex" >"$artifacts/morvex.log" 2>&1 &
program=$!
main=$(window_of "morvex v2.0")
check "the program shows its window" test -n "$main"
watch_window "$program" &
watcher=$!
check "the stored settings start the updates" wait_until 30 shown "$success"
check "the account query shows the level" wait_until 20 field_seen level 服务级别：VIP1
check "the account query shows the expiry" wait_until 20 field_seen expiry 到期日期：2099-01-01

# The first host refuses connections: the stand-in listens on the second host only.
first=$(first_listener)
check "the primary host is asked first" test "$first" = "$primary"
save_requests
stop_standin
service=http://$secondary
start_standin "$accounts" --listen "$secondary"
mark
check "the first host refusing: the status line shows $success" wait_until 30 shown "$success"
echo "# the first host refusing: $(first_shown "$success")"
on_secondary() { updates_since_mark | grep -q "^$secondary 200 "; }
check "the first host refusing: the second host took the update" wait_until 20 on_secondary
check "the first host refusing: then an update succeeds again" wait_until 30 recovered "$success"
save_requests
stop_standin
service=http://$primary
start_standin "$accounts"
mark
first=$secondary
check "with both hosts back, the host that answered is asked first" wait_until 20 same_host

# The table read on its own descriptor, so that no command of a case eats its lines.
cases >"$XDG_RUNTIME_DIR/cases"
while IFS='|' read -r name when orders pattern checks <&3; do
    run_case "$name" "$when" "$orders" "$pattern" "$checks"
done 3<"$XDG_RUNTIME_DIR/cases"

# Both hosts down, then back.
mark
save_requests
stop_standin
down="同步失败: Couldn't connect to server"
check "both hosts down: the status line shows $down" wait_until 30 shown "$down"
echo "# both hosts down: $(first_shown "$down")"
start_standin "$accounts"
check "both hosts down: once they are back an update succeeds" wait_until 30 recovered "$down"

check "the program still runs after every fault" kill -0 "$program"
shot fault-matrix-end "$main"
xdotool windowactivate --sync "$main" key Escape
check "Esc ends the program with exit code 0" ends_with "$program" 0
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
save_requests
stop_standin
check "no sanitizer report from the program or the stand-in" \
    sanitizers_quiet "$artifacts/morvex.log" "$artifacts/standin.log"
finish fault-matrix

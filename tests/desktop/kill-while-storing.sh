#!/bin/sh
# The program killed with SIGKILL while it stores its settings, inside with-desktop.sh:
#   kill-while-storing.sh MORVEX STANDIN [ROUNDS [SEED]]
# A first start stores a token and a host name. Then each of ROUNDS (default 30) starts: the
# program resumes with what is stored, Stop is pressed, a new host name typed (every third round
# a new token too) and Start pressed, which stores the token in the keyring, then the file's
# token entry, then the host name; the program is killed a random 0-80 ms after the click (in
# about one round of seven while the host name is still being typed instead). After each kill:
# - the settings file is whole: exactly one [morvex] group holding token, hostname and auto_run
#   once each and nothing else, ending with a complete line; its token entry is the keyring
#   marker;
# - the host name is the one stored before or the new one, and the keyring holds the token
#   stored before or the new one; a new host name comes with the new token, as the program
#   stores the token first;
# - the next start reads the settings back (the program's own reader) and resumes the updates
#   with that host name and token.
# Prints how many kills kept the old values, how many left the new token with the old host name,
# and how many came after both were stored; both ends must occur, or the timing missed the store.
set -u
. "$(dirname "$0")/desktop-lib.sh"
rounds=${3:-30}
seed=${4:-$(($(od -An -N4 -tu4 /dev/urandom) % 1000000))}
echo "$rounds rounds, seed $seed"
marker="(kept in the desktop keyring)"
: >"$artifacts/rounds.log"

# Every token the rounds may store is an account of the stand-in, so a resumed start succeeds
# whichever one the keyring holds.
accounts=
i=0
while [ "$i" -le $((rounds / 3 + 1)) ]; do
    accounts="$accounts${accounts:+,}{\"token\":\"kws-token-$i\",\"hosts\":[]}"
    i=$((i + 1))
done
start_standin "{\"accounts\":[$accounts]}"

settings_host() { # prints the stored host name when the file is whole (see above)
    [ -s "$settings" ] && [ "$(tail -c 1 "$settings" | od -An -tx1 | tr -d ' ')" = 0a ] &&
        awk -v marker="$marker" '
            $0 == "[morvex]" { groups++; next }
            /^\[/ || (/./ && !/^[a-z_]+=/) { bad = 1; next }
            /./ {
                key = substr($0, 1, index($0, "=") - 1)
                seen[key]++
                value[key] = substr($0, index($0, "=") + 1)
            }
            END {
                for (key in seen) {
                    if (seen[key] != 1 || (key != "token" && key != "hostname" && key != "auto_run")) {
                        bad = 1
                    }
                }
                if (bad || groups != 1 || value["token"] != marker || value["auto_run"] != "1" ||
                    !("hostname" in seen)) {
                    exit 1
                }
                print value["hostname"]
            }' "$settings"
}
keyring_token() { secret-tool lookup user token server morvex 2>/dev/null; }

launch() { # starts the program (pid) and finds its window (main, empty when none shows)
    # The killed program's windows go with its connection to the X server, a moment later.
    wait_until 10 eval '! xdotool search --onlyvisible --name "^morvex v2.0\$" >/dev/null 2>&1'
    "$morvex" >>"$artifacts/morvex.log" 2>&1 &
    pid=$!
    main=$(window_of "morvex v2.0")
    # A search may stop short when a window goes away under it; one more look.
    [ -n "$main" ] || main=$(window_of "morvex v2.0")
}
resumed_with() { paths | grep -q "^/api/dyndns/v2/update?token=\*\*\*&hostname=$1\$"; }
replace_text() { # X Y TEXT: types TEXT over the field at that place of the window
    click_at "$main" "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 15 "$3"
}

# The first start stores the values the rounds begin from, and ends normally.
token=kws-token-0
host=kws-0.example
launch
replace_text 121 25 "$token"
replace_text 121 52 "$host"
click_at "$main" 52 125 # Start
check "the first start stores token and host name" wait_until 10 resumed_with "$host"
xdotool windowactivate --sync "$main" key Escape
ends_with "$pid" 0

plan=$(awk -v seed="$seed" -v rounds="$rounds" 'BEGIN {
    srand(seed)
    for (i = 1; i <= rounds; i++) {
        print i, (rand() < 0.15 ? "typing" : "start"), int(rand() * 81)
    }
}')
old=0
token_only=0
new=0
torn=0
while read -r round when delay <&3; do
    # The program's own reader: the stored values come back and the updates resume.
    standin /standin/clear
    launch
    if [ -z "$main" ]; then
        torn=$((torn + 1))
        echo "round $round: the program showed no window"
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        continue
    fi
    if ! wait_until 15 resumed_with "$host" || ! wait_for_field 10 status '  同步成功$'; then
        torn=$((torn + 1))
        echo "round $round: the start did not resume with $host and its token"
    fi

    new_host="kws-$round.example"
    new_token=$token
    [ $((round % 3)) -ne 0 ] || new_token="kws-token-$((round / 3))"
    xdotool windowactivate --sync "$main"
    click_at "$main" 147 126 # Stop
    [ "$new_token" = "$token" ] || replace_text 121 25 "$new_token"
    ms=$(printf '0.%03d' "$delay")
    if [ "$when" = typing ]; then
        click_at "$main" 121 52
        xdotool key ctrl+a
        xdotool type --delay 15 "$new_host" &
        typing=$!
        sleep "$ms"
        kill -KILL "$pid"
        wait "$typing"
    else
        replace_text 121 52 "$new_host"
        start=$(place "$main" 52 125)
        # The kill is timed from just before the click, as the click itself takes milliseconds.
        (sleep "$ms" && kill -KILL "$pid") &
        killer=$!
        xdotool mousemove --window "$main" $start click 1 2>/dev/null
        wait "$killer"
    fi
    wait "$pid" 2>/dev/null

    stored_host=$(settings_host) || {
        torn=$((torn + 1))
        echo "round $round: the settings file is not whole:"
        cat "$settings"
        stored_host=
    }
    stored_token=$(keyring_token)
    state=$stored_host/$stored_token
    if [ "$state" = "$host/$token" ]; then
        old=$((old + 1))
        kept=old
    elif [ "$state" = "$host/$new_token" ]; then
        token_only=$((token_only + 1))
        kept="new token, old host name"
    elif [ "$state" = "$new_host/$new_token" ]; then
        new=$((new + 1))
        kept=new
    else
        torn=$((torn + 1))
        kept="neither: $state; before $host/$token, new $new_host/$new_token"
    fi
    echo "round $round, killed $delay ms after the $when began: $kept" | tee -a "$artifacts/rounds.log"
    host=${stored_host:-$host}
    token=${stored_token:-$token}
done 3<<EOF
$plan
EOF
# The last kill's values are read back by one more start.
standin /standin/clear
launch
wait_until 15 resumed_with "$host" && wait_for_field 10 status '  同步成功$' ||
    { torn=$((torn + 1)); echo "the last start did not resume with $host"; }
xdotool windowactivate --sync "$main" key Escape
ends_with "$pid" 0

leftovers=$(ls -A "$(dirname "$settings")" | grep -c -v -x -F -e morvex.conf -e morvex.conf.lock)
echo "kills: $old kept the old values, $token_only the new token with the old host name," \
    "$new both new values; $torn broken; $leftovers temporary files left beside the settings"
check "every kill left whole settings with old or new values, read back by the next start" \
    test "$torn" -eq 0
check "some kills came before the store" test "$old" -gt 0
check "some kills came after it" test "$new" -gt 0
check "no sanitizer report" sanitizers_quiet "$artifacts/morvex.log"
stop_standin
finish kill-while-storing

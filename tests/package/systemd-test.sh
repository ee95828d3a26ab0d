#!/usr/bin/env bash
# The daemon's package on a real systemd: a clean Debian 12 root booted with systemd as PID 1
# (systemd-nspawn), the package installed there with apt, and the README's server steps run as
# written by an administrator whose sudo asks for a password, against the stand-in service running
# in the container on 127.0.0.1:8080 and 127.0.0.2:8080:
#   systemd-test.sh DEB STANDIN ARTIFACTS
# DEB must be built for the stand-in's hosts (scripts/package --preset demo). One named line per
# check (ok - / not ok -): the install enables nothing; the unit is activating until the first
# update; its status line and journal fields; reload takes a new host name and restart a new token;
# the state in /var/lib/morvexd and sudo morvexd --status; a changed address runs on_change in the
# sandbox; the unit runs as the static user morvexd, on the system bus, and rates 1.5 or less in
# systemd-analyze security; stop during a request hanging on both hosts exits 0; the service comes
# back after a reboot; a missing credential fails once, without restarts, and the cure brings it
# back; the user unit with linger outlives its user's login session; the token is never shown;
# remove stops the service and purge leaves nothing behind but the user morvexd, kept as it was;
# no process of the containers runs on after the test. Needs root, systemd-nspawn
# (systemd-container), mmdebstrap and Debian's archive; one container at a time. Logs, terminal
# transcripts and journals in ARTIFACTS.
set -euo pipefail
if [ $# -ne 3 ]; then
    sed -n '2,18s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
deb=$(realpath "$1")
standin=$(realpath "$2")
artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
. "$here/debian-root.sh"
. "$here/../desktop/wait-until.sh"

machine=morvexd-systemd-test
scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvexd-systemd-XXXXXX")
root=$scratch/$machine
keys=$scratch/keys
nspawn_pid=
pid1=
namespaces= # the PID namespace of each boot's container
installed_user= # the user and group morvexd as the install made them
failed=0
failed_at=$SECONDS

# A secret no other text holds: every token of the test starts with it, so one search finds any.
secret=mvxd$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
system_token=$secret-system
second_token=$secret-second
user_token=$secret-user
admin_password=pw$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
first_host=home-one.morvex.test
second_host=home-two.morvex.test
user_host=laptop.morvex.test

fail() { # a step without which the rest means nothing
    echo "systemd-test: $*" >&2
    exit 1
}

check() { # NAME COMMAND...: one named check; a failure is counted and the run goes on. The
    # command may set `note` to a figure for the line.
    local name=$1
    shift
    note=
    if "$@"; then
        echo "ok - $name${note:+ ($note)}"
    else
        echo "not ok - $name${note:+ ($note)}"
        failed=$((failed + 1))
    fi
}

# --- the container ---------------------------------------------------------------------------

inside() { # COMMAND...: runs in the container as root, with a clean environment
    nsenter --target "$pid1" --mount --uts --ipc --net --pid --root --wd -- /usr/bin/env -i \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        SYSTEMD_COLORS=0 DEBIAN_FRONTEND=noninteractive "$@"
}

as_tester() { # COMMAND...: runs in the container as the user tester, outside any login session
    inside runuser -u tester -- env XDG_RUNTIME_DIR="/run/user/$tester_uid" "$@"
}

find_pid1() {
    pid1=$(pgrep -P "$nspawn_pid" -x systemd) || return 1
}

manager_answers() { # true once the container's systemd takes requests
    local state
    state=$(inside systemctl is-system-running 2>/dev/null) || true
    [[ $state =~ ^(initializing|starting|running|degraded)$ ]]
}

boot() { # boots the root with systemd as PID 1 and waits until its start-up is done
    systemd-nspawn --boot --directory="$root" --machine="$machine" --private-network \
        --register=no --keep-unit --console=pipe </dev/null >>"$artifacts/systemd-console.log" 2>&1 &
    nspawn_pid=$!
    wait_until 60 find_pid1 || fail "the container's systemd did not start"
    namespaces+=" $(readlink "/proc/$pid1/ns/pid")"
    wait_until 60 manager_answers || fail "the container's systemd did not start"
    local state
    state=$(inside timeout 120 systemctl is-system-running --wait 2>&1 || true)
    inside systemctl --failed --no-pager >>"$artifacts/systemd-boot.log" 2>&1 || true
    case $state in
    running | degraded) ;;
    *) fail "the container did not finish its start-up: $state" ;;
    esac
}

nspawn_ended() { ! kill -0 "$nspawn_pid" 2>/dev/null; }

wait_for_nspawn() { # waits for nspawn to end (the container asked to stop), then cleans up after it;
    # its exit status in nspawn_status
    wait_until 120 nspawn_ended || kill -TERM "$nspawn_pid" 2>/dev/null || true
    wait_until 30 nspawn_ended || kill -KILL "$nspawn_pid" 2>/dev/null || true
    nspawn_status=0
    wait "$nspawn_pid" || nspawn_status=$?
    nspawn_pid=
    clean_after_nspawn
}

nspawn_cgroups() { # the cgroups nspawn makes under this shell's own, in each hierarchy
    local controllers path mount
    while IFS=: read -r _ controllers path; do
        case $controllers in
        '') mount=$(findmnt -n -t cgroup2 -o TARGET | head -n 1) ;;
        name=systemd) mount=$(findmnt -n -t cgroup -O name=systemd -o TARGET | head -n 1) ;;
        *) continue ;;
        esac
        [ -n "$mount" ] && printf '%s\n' "$mount${path%/}/payload" "$mount${path%/}/supervisor"
    done </proc/self/cgroup
}

clean_after_nspawn() { # what nspawn leaves on the host: its cgroups and /run/systemd/nspawn
    local group
    for group in $(nspawn_cgroups); do
        [ -d "$group" ] && find "$group" -depth -type d -exec rmdir {} + 2>/dev/null || true
    done
    pgrep -x systemd-nspawn >/dev/null || rm -rf /run/systemd/nspawn
}

cleanup() {
    local status=$?
    exec 7>&- 2>/dev/null || true
    if [ -n "$nspawn_pid" ]; then
        if [ -n "$pid1" ]; then
            inside journalctl --no-pager -o verbose >"$artifacts/systemd-journal-last.txt" 2>&1 || true
            inside systemctl poweroff >/dev/null 2>&1 || true
        fi
        wait_for_nspawn
    fi
    # shellcheck disable=SC2086 # one argument per namespace
    end_processes_left systemd-test "$root" $namespaces || status=1
    # Only the scratch folder's own files: nothing of the host may be mounted under it any more.
    if [[ $'\n'$(findmnt -rn -o TARGET) == *$'\n'"$scratch"* ]]; then
        echo "systemd-test: mounts left under $scratch; not removed" >&2
    else
        rm -rf --one-file-system "$scratch"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- the roots ---------------------------------------------------------------------------------

standin_packages() { # the Debian packages of the libraries the stand-in links, comma-separated
    local library
    for library in $(ldd "$standin" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
        # dpkg knows each file by the path its package gave: /lib/... or /usr/lib/...
        dpkg -S "$library" 2>/dev/null || dpkg -S "$(realpath "$library")" 2>/dev/null ||
            dpkg -S "/usr$library" 2>/dev/null || fail "no package holds $library"
    done | cut -d: -f1 | sort -u | paste -sd,
}

make_base() { # the base root as a tarball: systemd with logind and the users' bus, sudo,
    # ca-certificates (which apt recommends, as a Debian install has), the stand-in's libraries,
    # and the package's dependencies (with its recommendations, which apt installs) in apt's cache,
    # since the container has no network
    local name packages fetch
    name=$(basename "$deb")
    packages=systemd,systemd-sysv,dbus,dbus-user-session,libpam-systemd,sudo,procps,iproute2
    packages+=,ca-certificates,$(standin_packages)
    fetch='chroot "$1" apt-get install -y -q --download-only -o APT::Install-Recommends=true'
    make_debian_base systemd-test "$scratch/base.tar.zst" "$artifacts/systemd-mmdebstrap.log" \
        --include="$packages" --skip=cleanup/apt \
        --customize-hook='chroot "$1" apt-get clean' \
        --customize-hook="copy-in $deb /tmp" \
        --customize-hook="$fetch /tmp/$name" \
        --customize-hook='rm "$1/tmp/'"$name"'"'
}

write_standin_unit() { # the stand-in as a service of the container, up before morvexd
    install -d "$root/etc/morvex-standin"
    cat >"$root/etc/morvex-standin/accounts.json" <<EOF
{"accounts": [
  {"token": "$system_token", "vip_level": 1, "expired_datetime": "2030-01-15"},
  {"token": "$second_token", "vip_level": 2, "expired_datetime": "2031-02-16", "timeval": 3600},
  {"token": "$user_token", "vip_level": 3, "expired_datetime": "2032-03-17", "timeval": 2}
]}
EOF
    install -m 755 "$standin" "$root/usr/local/bin/morvex-standin"
    cat >"$root/etc/systemd/system/morvex-standin.service" <<'EOF'
[Unit]
Description=stand-in dynamic DNS service for the test
Before=morvexd.service

[Service]
ExecStart=/usr/local/bin/morvex-standin --quiet --accounts /etc/morvex-standin/accounts.json
# Started once both of its hosts take connections.
ExecStartPost=/bin/bash -c 'for host in 127.0.0.1 127.0.0.2; do until : 2>/dev/null >/dev/tcp/$host/8080; do sleep 0.1; done; done'

[Install]
WantedBy=multi-user.target
EOF
    chroot "$root" systemctl enable morvex-standin.service >/dev/null 2>&1
}

prepare_root() { # a fresh root from the base: an administrator in group sudo, whose sudo asks for
    # the password at every command (as in a new terminal, or after sudo's timeout), a user
    # without rights, the stand-in, and what the administrator types into the editor
    mkdir "$root"
    tar --zstd -xpf "$scratch/base.tar.zst" -C "$root" --numeric-owner
    echo "$machine" >"$root/etc/hostname"
    printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$machine" >"$root/etc/hosts"
    echo 'LANG=C.UTF-8' >"$root/etc/default/locale"
    chroot "$root" useradd --create-home --shell /bin/bash --groups sudo admin
    chroot "$root" useradd --create-home --shell /bin/bash tester
    printf 'admin:%s\n' "$admin_password" | chroot "$root" chpasswd
    echo 'Defaults:admin timestamp_timeout=0' >"$root/etc/sudoers.d/ask-every-time"
    chmod 440 "$root/etc/sudoers.d/ask-every-time"
    cat >"$root/usr/local/bin/type-hostname" <<EOF
#!/bin/sh
# The administrator's editor: types the host name into the file.
sed -i 's/^hostname = .*/hostname = $first_host/' "\$1"
EOF
    chmod 755 "$root/usr/local/bin/type-hostname"
    write_standin_unit
    cp "$deb" "$root/root/"
    tester_uid=$(chroot "$root" id -u tester)
}

file_list() { # every file of the container's own file system, but for logs, caches, apt's and
    # dpkg's bookkeeping (not the maintainer scripts), systemd's own state (not what
    # deb-systemd-helper records), scratch folders and the people's homes
    inside find / -xdev \( -path /var/log -o -path /var/cache -o -path /var/lib/apt \
        -o -path /var/tmp -o -path /tmp -o -path /home -o -path /root \
        -o \( -path '/var/lib/dpkg/*' ! -path '/var/lib/dpkg/info*' \) \
        -o \( -path '/var/lib/systemd/*' ! -path '/var/lib/systemd/deb-systemd-*' \) \) \
        -prune -o -print | sort
}

# --- the stand-in service ----------------------------------------------------------------------

standin_api() { # PATH-AND-QUERY: a request to the stand-in in the container
    nsenter --target "$pid1" --net -- curl -s --max-time 10 "http://127.0.0.1:8080$1"
}

fault() { # QUERY: a fault order for the next request
    [ "$(standin_api "/standin/fault?$1")" = ok ]
}

# (The log is read whole before it is searched: a search that ends early must not fail the read.)
requests() { # the stand-in's request log
    standin_api /standin/requests
}

updated() { # HOST: true once the stand-in answered an update of HOST
    local log
    log=$(requests) &&
        grep -q "\"path\":\"/api/dyndns/v2/update[^\"]*hostname=$1\",\"status\":200" <<<"$log"
}

hanging() { # true once a request hangs
    local log
    log=$(requests) && grep -q '"status":0,"received":"[^"]*","fault":{"kind":"hang"' <<<"$log"
}

# --- terminals ---------------------------------------------------------------------------------

shell_block() { # FILE HEADING: the first sh block under the markdown heading HEADING of FILE
    awk -v heading="$2" '
        $0 == heading { inside = 1; next }
        inside && !block && /^#+ / { exit }
        inside && /^```sh$/ { block = 1; next }
        block && /^```$/ { exit }
        block { print }' "$1"
}

answer_prompts() { # TRANSCRIPT PID TOKEN: as the person at the terminal, types the password at
    # each of sudo's prompts and TOKEN at each "Token:" prompt, into fd 7, while PID runs. A
    # terminal already closed ends no more than the typing.
    local transcript=$1 pid=$2 token=$3 answered=0 prompts
    trap '' PIPE
    while kill -0 "$pid" 2>/dev/null; do
        mapfile -t prompts < <(grep -aoE '\[sudo\] password for [a-z]+:|Token:' "$transcript" 2>/dev/null || true)
        if [ "${#prompts[@]}" -le "$answered" ]; then
            sleep 0.05
            continue
        fi
        sleep 0.5 # read the prompt, then type
        case ${prompts[$answered]} in
        Token:) printf '%s\n' "$token" >&7 ;;
        *) printf '%s\n' "$admin_password" >&7 ;;
        esac
        answered=$((answered + 1))
    done
}

run_on_terminal() { # USER SCRIPT NAME TOKEN: runs the shell SCRIPT (a file in the container) in a
    # login session of USER on a terminal (script), answering its prompts; the transcript of the
    # terminal is ARTIFACTS/NAME.typescript. su --pty: with -c alone su detaches the command from
    # the terminal, and sudo could not ask for the password.
    local user=$1 script=$2 name=$3 token=$4 runner status=0
    local transcript=/root/$name.typescript
    rm -f "$keys" "$root$transcript"
    mkfifo "$keys"
    inside systemd-run --quiet --wait --pipe --collect --unit="terminal-$name" \
        script -qefc "su --pty -l $user -c 'bash -e -o pipefail $script'" "$transcript" \
        <"$keys" >"$artifacts/$name.out" 2>&1 &
    runner=$!
    exec 7>"$keys"
    wait_until 30 test -e "$root$transcript" || true
    (answer_prompts "$root$transcript" "$runner" "$token") 2>/dev/null || true
    wait "$runner" || status=$?
    exec 7>&-
    cp "$root$transcript" "$artifacts/$name.typescript" 2>/dev/null || true
    return "$status"
}

# --- the service -------------------------------------------------------------------------------

property() { # NAME [UNIT]: a property of morvexd.service (or UNIT)
    inside systemctl show -p "$1" --value "${2:-morvexd.service}"
}

journal() { # [MATCH...]: morvexd's journal, verbose
    inside journalctl --no-pager -u morvexd -o verbose "$@"
}

watch_states() { # FILE: each change of morvexd's state, until it is active (at most 120 s)
    local last='' state end=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$end" ]; do
        state=$(inside systemctl is-active morvexd 2>/dev/null || true)
        if [ "$state" != "$last" ]; then
            echo "$state" >>"$1"
            last=$state
        fi
        [ "$state" = active ] && return 0
        sleep 0.1
    done
}

encrypt_token() { # TOKEN: the credential, as the README's step 2 makes it
    printf '%s' "$1" | inside systemd-creds encrypt --name=morvex-token - \
        /etc/credstore.encrypted/morvex-token 2>>"$artifacts/systemd-creds.log"
}

is_active() { [ "$(inside systemctl is-active morvexd 2>/dev/null)" = active ]; }

journal_has() { # MATCH...: true once morvexd's journal has an entry that matches (with no entry,
    # journalctl still prints a line unless quiet)
    local entries
    entries=$(journal --quiet "$@" 2>/dev/null) || return 1
    [[ $entries == *MESSAGE=* ]]
}

lingering() { [ "$(inside loginctl show-user tester -p State --value 2>/dev/null)" = lingering ]; }

# --- the checks --------------------------------------------------------------------------------

system_user() { # the user and group morvexd as the root's account files have them
    grep -h '^morvexd:' "$root/etc/passwd" "$root/etc/shadow" "$root/etc/group" "$root/etc/gshadow"
}

installed_disabled() {
    inside sh -c 'cd /root && apt install -y --quiet ./'"$(basename "$deb")" \
        >"$artifacts/systemd-apt-install.log" 2>&1 || return 1
    installed_user=$(system_user)
    [ "$(inside systemctl is-enabled morvexd 2>/dev/null)" = disabled ] &&
        [ "$(inside systemctl is-active morvexd 2>/dev/null)" = inactive ] &&
        [ -e "$root/var/lib/systemd/deb-systemd-helper-enabled/morvexd.service.dsh-also" ] &&
        [ -e "$root/var/lib/systemd/deb-systemd-user-helper-enabled/morvexd.service.dsh-also" ]
}

readme_steps_run() {
    local steps=$root/home/admin/server-steps.sh
    {
        echo 'stty rows 200 cols 200   # a tall terminal: no pager waits for a key'
        echo 'export SUDO_EDITOR=/usr/local/bin/type-hostname'
        shell_block "$repo/README.md" '## Servers: morvexd'
    } >"$steps"
    grep -q 'systemctl enable --now morvexd' "$steps" || fail "no server steps found in README.md"
    # The first round: the account query at once, the update three seconds later, so that the
    # unit is seen activating.
    fault 'kind=delay&delay_ms=0' && fault 'kind=delay&delay_ms=3000' || return 1
    : >"$artifacts/systemd-states.txt"
    watch_states "$artifacts/systemd-states.txt" &
    local watcher=$! status=0
    run_on_terminal admin /home/admin/server-steps.sh admin-server-steps "$system_token" || status=$?
    wait "$watcher" || true
    [ "$status" -eq 0 ]
}

activating_until_first_update() { # and the update answered was the one held back
    local log held="\"path\":\"/api/dyndns/v2/update[^\"]*hostname=$first_host\",\"status\":200,"
    held+='"received":"[^"]*","fault":{"kind":"delay"'
    log=$(requests) &&
        [ "$(paste -sd' ' "$artifacts/systemd-states.txt")" = "inactive activating active" ] &&
        grep -q "$held" <<<"$log"
}

status_line() { # the unit's status line, in systemctl status as root and as the administrator saw it
    local line='Status: "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}  同步成功"'
    inside systemctl status morvexd --no-pager >"$artifacts/systemd-status.txt" 2>&1 || return 1
    grep -qE "$line" "$artifacts/systemd-status.txt" &&
        grep -qE "$line" "$artifacts/admin-server-steps.typescript"
}

prompts_apart() { # sudo's prompt and the token's never share a line, and neither what is typed
    # at the one nor at the other is shown
    local transcript=$artifacts/admin-server-steps.typescript
    grep -aq 'Token:' "$transcript" &&
        [ "$(grep -ac '\[sudo\] password for admin:' "$transcript")" -ge 5 ] &&
        ! grep -a 'Token:' "$transcript" | grep -a 'sudo' >/dev/null &&
        ! grep -aqF -e "$secret" -e "$admin_password" "$transcript"
}

journal_fields() { # the first update's entry, with what the account query brought
    journal >"$artifacts/systemd-journal-morvexd.txt" 2>&1 || return 1
    local entry field
    entry=$(journal MORVEX_CALL=update MORVEX_RESULT=done)
    for field in MORVEX_ADDRESS=127.0.0.1 MORVEX_LEVEL=1 MORVEX_EXPIRY=2030-01-15 MORVEX_EXPIRED=no \
        'MESSAGE=[0-9-]* [0-9:]*  同步成功' SYSLOG_IDENTIFIER=morvexd; do
        grep -qx " *$field" <<<"$entry" || {
            echo "# no $field in the update's journal entry" >&2
            return 1
        }
    done
    # The administrator's own look at it, through sudo as the README says.
    grep -a 'morvexd\[[0-9]*\]: .*  同步成功' "$artifacts/admin-server-steps.typescript" >/dev/null
}

reload_takes_host_name() {
    inside sed -i "s/^hostname = .*/hostname = $second_host/" /etc/morvex/morvexd.conf &&
        standin_api /standin/clear >/dev/null &&
        inside systemctl reload morvexd &&
        wait_until 30 updated "$second_host" &&
        wait_until 30 is_active
}

restart_takes_token() {
    encrypt_token "$second_token" &&
        inside systemctl restart morvexd &&
        wait_until 10 journal_has MORVEX_LEVEL=2 &&
        journal_has MORVEX_EXPIRY=2031-02-16
}

state_kept() { # in /var/lib/morvexd, its user's alone; sudo morvexd --status reads it, no token
    [ "$(inside stat -c '%U %a' /var/lib/morvexd)" = "morvexd 700" ] &&
        [ "$(inside stat -c '%U %a' /var/lib/morvexd/state.json)" = "morvexd 600" ] &&
        inside morvexd --status >"$artifacts/systemd-status.txt" 2>&1 &&
        grep -qx "$second_host: healthy" "$artifacts/systemd-status.txt"
}

change_runs_on_change() { # the state made to say the address was another: after a restart the
    # change runs on_change once, in the unit's sandbox, as morvexd, with the addresses and never
    # the token; --history lists it
    local changed=/var/lib/morvexd/on-change.env
    inside sh -c 'printf "#!/bin/sh\nenv >\"\$STATE_DIRECTORY/on-change.env\"\nid -un\n" \
            >/usr/local/bin/morvex-changed && chmod 755 /usr/local/bin/morvex-changed' &&
        inside sed -i '/^\[morvexd\]/a on_change = /usr/local/bin/morvex-changed' \
            /etc/morvex/morvexd.conf &&
        inside systemctl stop morvexd &&
        # Rewritten in place, so that the file stays the service's.
        inside sh -c 'sed "s/127\.0\.0\.1/192.0.2.7/g" /var/lib/morvexd/state.json >/tmp/state &&
            cat /tmp/state >/var/lib/morvexd/state.json' &&
        inside systemctl start morvexd &&
        wait_until 30 inside test -e "$changed" || return 1
    inside cat "$changed" >"$artifacts/systemd-on-change.env"
    grep -qx "MORVEX_HOSTNAME=$second_host" "$artifacts/systemd-on-change.env" &&
        grep -qx "MORVEX_ADDRESS=127.0.0.1" "$artifacts/systemd-on-change.env" &&
        grep -qx "MORVEX_PREVIOUS_ADDRESS=192.0.2.7" "$artifacts/systemd-on-change.env" &&
        ! grep -q "$secret" "$artifacts/systemd-on-change.env" &&
        ! grep -q CREDENTIALS_DIRECTORY "$artifacts/systemd-on-change.env" &&
        wait_until 10 journal_has MORVEX_PREVIOUS_ADDRESS=192.0.2.7 &&
        inside morvexd --history | grep -q "  $second_host  192\.0\.2\.7 -> 127\.0\.0\.1\$" ||
        return 1
    # The test's program goes again, with the key that names it.
    inside sed -i '/^on_change = /d' /etc/morvex/morvexd.conf &&
        inside rm /usr/local/bin/morvex-changed "$changed" &&
        inside systemctl reload morvexd &&
        wait_until 30 is_active
}

update_count() { # HOST: the updates of HOST the stand-in answered since its log was cleared
    local log
    log=$(requests) || return 1
    grep -o "\"path\":\"/api/dyndns/v2/update[^\"]*hostname=$1\",\"status\":200" <<<"$log" | wc -l
}

usr1_updates_now() { # with an hour's interval, one update at once, which the journal says was
    # asked for; and the sandbox let the daemon watch the network (netlink). (The system bus:
    # system_unit_hears_logind.)
    local sent
    standin_api /standin/clear >/dev/null || return 1
    sent=$EPOCHREALTIME
    inside systemctl kill -s USR1 morvexd && wait_until 20 updated "$second_host" || return 1
    note=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { printf "updated within %.1f s", b - a }')
    sleep 3
    local entries
    entries=$(journal --quiet 2>/dev/null) || return 1
    [ "$(update_count "$second_host")" -eq 1 ] && journal_has MORVEX_CATCHUP=request &&
        ! grep -q 'network changes not watched' <<<"$entries"
}

system_unit_hears_logind() { # the system unit's daemon runs as the static user morvexd, reads
    # its credential, and holds a connection to the system bus (dbus-daemon) under that user: no
    # start of this boot warned that wake-ups or the network were not watched. (logind alone may
    # send PrepareForSleep, so a wake-up itself is not staged.)
    local entries main_pid
    entries=$(inside journalctl --no-pager -u morvexd -o cat 2>/dev/null) || return 1
    main_pid=$(property MainPID)
    [ "$(property User)" = morvexd ] && [ "$(property DynamicUser)" = no ] &&
        [ "$(inside ps -o user= -p "$main_pid")" = morvexd ] &&
        grep -q '^updating .*token from credential morvex-token' <<<"$entries" &&
        ! grep -Eq 'not watched|no longer watched' <<<"$entries" &&
        wait_until 30 on_system_bus "$main_pid" morvexd
}

on_system_bus() { # PID USER: the system bus has a connection of PID, which it knows as USER
    local connections
    connections=$(inside busctl --system list --unique --no-legend --no-pager 2>&1) || return 1
    printf '%s\n' "$connections" >"$artifacts/systemd-bus-connections.txt"
    awk -v pid="$1" -v user="$2" '$2 == pid && $4 == user { found = 1 } END { exit !found }' \
        <<<"$connections"
}

security_rating() { # systemd-analyze security rates the installed system unit 1.5 or less
    local report exposure
    report=$(inside systemd-analyze security --no-pager morvexd.service 2>&1) || return 1
    printf '%s\n' "$report" >"$artifacts/systemd-security.txt"
    exposure=$(sed -n 's/.*Overall exposure level for morvexd.service: \([0-9.]*\).*/\1/p' <<<"$report")
    note="exposure ${exposure:-unknown}"
    [ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }'
}

user_unit_hears_logind() { # the user unit's daemon, as a user known to the system bus, watches
    # logind's wake-ups and the network without a warning
    local entries
    entries=$(inside journalctl --no-pager _SYSTEMD_USER_UNIT=morvexd.service -o cat 2>/dev/null) ||
        return 1
    grep -q '^updating ' <<<"$entries" && ! grep -q 'not watched' <<<"$entries"
}

stop_during_hang() { # the first host hangs; the other would too, after the first one's timeout
    standin_api /standin/clear >/dev/null &&
        fault 'kind=hang&count=2' &&
        inside systemctl restart --no-block morvexd &&
        wait_until 60 hanging || return 1
    local started=$EPOCHREALTIME
    inside systemctl stop morvexd || return 1
    note=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "stopped in %.1f s", b - a }')
    [ "$(property Result)" = success ] && [ "$(property ExecMainStatus)" = 0 ] &&
        wait_until 10 journal_has MESSAGE='stopped; a request was still running and is left unfinished'
}

back_after_reboot() {
    # The journal lives in /run: what the first boot logged goes with it.
    inside journalctl --no-pager -o verbose >"$artifacts/systemd-journal-first-boot.txt" 2>&1 || true
    inside systemctl reboot || true
    wait_for_nspawn
    echo "# nspawn ended with $nspawn_status after the reboot" >>"$artifacts/systemd-boot.log"
    boot
    is_active && wait_until 30 updated "$second_host" &&
        wait_until 10 journal_has -b MORVEX_CALL=update MORVEX_RESULT=done
}

missing_credential_fails() { # sets failed_at
    inside rm /etc/credstore.encrypted/morvex-token || return 1
    inside systemctl restart morvexd 2>/dev/null && return 1
    failed_at=$SECONDS
    inside systemctl status morvexd --no-pager >"$artifacts/systemd-status-no-credential.txt" 2>&1 || true
    [ "$(property ExecMainStatus)" = 243 ] && [ "$(property ActiveState)" = failed ] &&
        [ "$(property NRestarts)" = 0 ] &&
        grep -q 'status=243/CREDENTIALS' "$artifacts/systemd-status-no-credential.txt"
}

no_restart_loop() { # NRestarts stays 0 for longer than RestartSec after the failure
    local restart_sec
    restart_sec=$(property RestartUSec | sed -n 's/^\([0-9]*\)s$/\1/p')
    [ -n "$restart_sec" ] || return 1
    while [ $((SECONDS - failed_at)) -le $((restart_sec + 3)) ]; do
        sleep 1
    done
    [ "$(property NRestarts)" = 0 ] && [ "$(property ActiveState)" = failed ]
}

cured() { # the README's cure: the credential encrypted again, then a restart
    encrypt_token "$second_token" && inside systemctl restart morvexd && is_active
}

user_unit_outlives_login() {
    inside loginctl enable-linger tester || return 1
    local steps=$root/home/tester/user-steps.sh
    {
        echo 'stty rows 200 cols 200'
        shell_block "$repo/docs/servers.md" '## The user unit' | sed "s/home\.example\.net/$user_host/"
    } >"$steps"
    grep -q 'systemctl --user enable --now morvexd' "$steps" ||
        { echo "# no user unit steps in docs/servers.md" >&2; return 1; }
    run_on_terminal tester /home/tester/user-steps.sh tester-user-steps "$user_token" || return 1
    # The login session has ended; the user's manager goes on, and so do the updates.
    wait_until 30 lingering || return 1
    standin_api /standin/clear >/dev/null
    [ "$(as_tester systemctl --user is-active morvexd)" = active ] && wait_until 30 updated "$user_host"
}

token_nowhere() { # the token in no process's command line or environment, journal entry or
    # systemctl output, nor on any terminal
    local seen=$artifacts/systemd-token-search.txt
    {
        inside ps -e -ww -o pid,user,args
        inside sh -c 'for file in /proc/[0-9]*/environ; do tr "\0" "\n" <"$file"; done' 2>/dev/null
        inside journalctl --no-pager -o export
        inside systemctl show morvexd
        inside systemctl status morvexd --no-pager
        as_tester systemctl --user show morvexd
        as_tester systemctl --user status morvexd --no-pager
        cat "$artifacts"/*.typescript "$artifacts"/*.out
    } >"$seen" 2>&1 || true
    [ "$(wc -l <"$seen")" -gt 100 ] && ! grep -aqF "$secret" "$seen"
}

main_pids() { # the main processes of morvexd and of the user's morvexd
    echo "$(property MainPID) $(as_tester systemctl --user show -p MainPID --value morvexd)"
}

reinstall_restarts() { # as an upgrade does
    local before
    before=$(main_pids)
    inside sh -c 'cd /root && apt install -y --quiet --reinstall ./'"$(basename "$deb")" \
        >"$artifacts/systemd-apt-reinstall.log" 2>&1 || return 1
    local after
    after=$(main_pids)
    note="main processes $before, then $after"
    [ "${before% *}" != "${after% *}" ] && [ "${before#* }" != "${after#* }" ] &&
        [ "${after% *}" != 0 ] && [ "${after#* }" != 0 ] && is_active
}

remove_stops() {
    inside apt remove -y --quiet morvexd >"$artifacts/systemd-apt-remove.log" 2>&1 || return 1
    [ "$(inside systemctl is-active morvexd 2>/dev/null)" != active ] &&
        ! inside pgrep -x morvexd >/dev/null
}

purge_leaves_nothing() { # purge, then autoremove as apt suggests: the root is as before the install
    # but for the user and group morvexd, which stay as they were (locked, no login shell),
    # so that no later system user gets their numbers with whatever files they own
    inside loginctl disable-linger tester &&
        inside apt purge -y --quiet morvexd >>"$artifacts/systemd-apt-remove.log" 2>&1 &&
        inside apt autoremove -y --quiet --purge >>"$artifacts/systemd-apt-remove.log" 2>&1 ||
        return 1
    file_list >"$artifacts/systemd-files-after.txt"
    diff "$artifacts/systemd-files-before.txt" "$artifacts/systemd-files-after.txt" \
        >"$artifacts/systemd-files-diff.txt" &&
        [[ $(inside systemctl list-unit-files --no-legend) != *morvexd* ]] &&
        [ -n "$installed_user" ] && [ "$(system_user)" = "$installed_user" ] &&
        grep -q '^morvexd:[^:]*:[0-9]*:[0-9]*:[^:]*:/:/usr/sbin/nologin$' "$root/etc/passwd" &&
        grep -q '^morvexd:!' "$root/etc/shadow"
}

# --- the run -----------------------------------------------------------------------------------

[ "$(id -u)" -eq 0 ] || fail "needs root"
for tool in systemd-nspawn mmdebstrap zstd nsenter curl; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (packages systemd-container, mmdebstrap, zstd, util-linux, curl)"
done
started=$SECONDS
echo "systemd-test: making a clean Debian 12 root with systemd (its base, once per run)"
make_base
base_seconds=$((SECONDS - started))
echo "systemd-test: the base root took $base_seconds s"
started=$SECONDS
prepare_root
boot
file_list >"$artifacts/systemd-files-before.txt"
check "apt installs the package offline from its cache, and enables and starts nothing" installed_disabled
check "the README's server steps run as written, by an administrator whose sudo asks for a password" readme_steps_run
check "the unit is activating until the first update is answered, then active" activating_until_first_update
check "systemctl status shows the last outcome as the unit's status line" status_line
check "sudo's prompt and the token's each on a line of its own, and neither password nor token shown" prompts_apart
check "the update's journal entry has its MORVEX_* fields (-o verbose), and sudo journalctl shows it" journal_fields
check "systemctl reload takes a changed host name" reload_takes_host_name
check "systemctl restart takes a token encrypted again" restart_takes_token
check "the state is in /var/lib/morvexd, the service user's alone, and sudo morvexd --status reads it" state_kept
check "a changed address runs on_change once in the unit's sandbox, without the token; --history lists it" change_runs_on_change
check "systemctl kill -s USR1 makes one update at once; the sandbox lets netlink through" usr1_updates_now
check "the system unit runs as the static user morvexd, reads its credential and watches logind's wake-ups on the system bus" system_unit_hears_logind
check "systemd-analyze security rates the installed system unit 1.5 or less" security_rating
check "systemctl stop during a request hanging on both hosts exits 0 (Result=success)" stop_during_hang
inside systemctl restart morvex-standin
inside systemctl start morvexd || true
check "after a reboot the service is active again and updates" back_after_reboot
check "a missing credential fails the unit with status=243/CREDENTIALS" missing_credential_fails
check "the user unit, with linger, runs on after its user's login session ends" user_unit_outlives_login
check "the user unit's daemon watches logind's wake-ups on the system bus and the network" user_unit_hears_logind
check "no restart of the failed unit for longer than RestartSec" no_restart_loop
check "encrypting the credential again and restarting brings the service back" cured
check "reinstalling, as an upgrade does, restarts the service and the user's" reinstall_restarts
check "the token is in no process's arguments or environment, journal, systemctl output or terminal" token_nowhere
check "apt remove stops the service, and each user's" remove_stops
check "apt purge, then autoremove, leaves no unit, link or file behind, and the user morvexd as it was" purge_leaves_nothing
inside journalctl --no-pager -o verbose >"$artifacts/systemd-journal.txt" 2>&1 || true
inside systemctl poweroff || true
wait_for_nspawn
echo "systemd-test: the test took $((SECONDS - started)) s after the base root ($base_seconds s)"
[ "$failed" -eq 0 ] || fail "$failed checks failed"

# Sourced by the desktop tests' and the benchmarks' shell scripts: the one way they wait.
wait_until() { # SECONDS COMMAND...: true once the command succeeds, trying every 0.05 s
    tries=$(($1 * 20))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}

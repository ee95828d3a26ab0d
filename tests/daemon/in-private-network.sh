#!/bin/sh
# Runs a daemon test in a network and mount namespace of its own, where the build's two service
# host names resolve to the stand-in's loopback addresses and /run is private:
#   in-private-network.sh PRIMARY-HOST SECONDARY-HOST COMMAND...
# - only loopback, so the stand-in's fixed port 8080 clashes with nothing and nothing leaves the
#   machine, whatever hosts the build names;
# - /etc/hosts replaced there: PRIMARY-HOST is 127.0.0.1, SECONDARY-HOST 127.0.0.2;
# - an empty /run, where a test may listen as the journal does (/run/systemd/journal/socket).
# Where no namespace can be made, COMMAND runs as it is with MORVEXD_TESTS_NO_NAMESPACE set, and
# the tests that need one are skipped.
set -eu

if [ -z "${MORVEXD_TESTS_INSIDE:-}" ]; then
    export MORVEXD_TESTS_INSIDE=1
    if unshare --net --mount true 2>/dev/null; then
        exec unshare --net --mount sh "$0" "$@"
    elif unshare --map-root-user --net --mount true 2>/dev/null; then
        exec unshare --map-root-user --net --mount sh "$0" "$@"
    fi
    MORVEXD_TESTS_NO_NAMESPACE="no network namespace can be made here" exec sh -c 'shift 2; exec "$@"' \
        sh "$@"
fi

primary=$1
secondary=$2
shift 2
ip link set lo up
hosts=$(mktemp "${TMPDIR:-/tmp}/morvexd-hosts-XXXXXX")
printf '127.0.0.1 localhost %s\n127.0.0.2 %s\n::1 localhost\n' "$primary" "$secondary" >"$hosts"
mount --bind "$hosts" /etc/hosts
rm -f "$hosts" # the bind keeps it for this namespace
mount -t tmpfs -o mode=755 morvexd-run /run
mkdir -p /run/systemd/journal
exec "$@"

#!/usr/bin/env bash
# The daemon's package as a server meets it: installed into a clean Debian 12 root made for the
# test, with apt resolving its dependencies there from Debian's archive, then run there against the
# stand-in service:
#   daemon-install-test.sh DEB STANDIN ARTIFACTS
# DEB must be built for the stand-in's hosts (scripts/package --preset demo). Checks that apt
# brings no Qt library, that the program finds every library it needs, that the units, the
# sysusers.d entry, the man page and the example configuration are in place, and that `morvexd
# --once` with the example configuration and a token file makes an update (in a network of its own
# where the stand-in listens on 127.0.0.1:8080 and 127.0.0.2:8080), and that no process of the root
# runs on after it. Needs root and mmdebstrap; logs in ARTIFACTS.
set -euo pipefail

deb=$(realpath "$1")
standin=$(realpath "$2")
artifacts=$3
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")

. "$(dirname "$0")/debian-root.sh"
if [ -z "${MORVEXD_PACKAGE_INSIDE:-}" ]; then
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvexd-package-XXXXXX")
    cleanup() {
        local status=$?
        end_processes_left daemon-install-test "$scratch/root" || status=1
        rm -rf "$scratch"
        exit "$status"
    }
    trap cleanup EXIT
    echo "daemon-install-test: making a clean Debian 12 root with the daemon's package"
    make_debian_root daemon-install-test "$scratch/root" "$deb" "$artifacts/daemon-mmdebstrap.log"
    MORVEXD_PACKAGE_INSIDE=1 unshare --net --mount -- bash "$0" "$deb" "$standin" "$artifacts" \
        "$scratch/root"
    exit
fi
root=$4
fail() {
    echo "daemon-install-test: $*" >&2
    exit 1
}

qt=$(chroot "$root" dpkg-query -W -f '${Package}\n' | grep -i qt || true)
[ -z "$qt" ] || fail "apt brought Qt for the daemon: $qt"
echo "ok - no Qt package in the root"
chroot "$root" ldd /usr/bin/morvexd >"$artifacts/daemon-ldd.txt"
! grep -q "not found" "$artifacts/daemon-ldd.txt" || fail "libraries missing: $(grep 'not found' "$artifacts/daemon-ldd.txt")"
echo "ok - the installed daemon finds every library it needs"
for file in /lib/systemd/system/morvexd.service /usr/lib/systemd/user/morvexd.service \
    /usr/lib/sysusers.d/morvexd.conf \
    /usr/share/man/man8/morvexd.8.gz /usr/share/doc/morvexd/examples/morvexd.conf \
    /usr/share/doc/morvexd/copyright; do
    [ -f "$root$file" ] || fail "$file is missing"
done
echo "ok - the units, the system user's sysusers.d entry, the man page and the example configuration are installed"

ip link set lo up
"$standin" --quiet >"$artifacts/daemon-standin.log" 2>&1 &
standin_pid=$!
trap 'kill "$standin_pid" 2>/dev/null && wait "$standin_pid" 2>/dev/null; true' EXIT
for _ in $(seq 100); do
    curl -sf -o /dev/null http://127.0.0.1:8080/ && break
    sleep 0.1
done
install -d -m 755 "$root/etc/morvex"
sed 's/^#token_file = token/token_file = token/' "$root/usr/share/doc/morvexd/examples/morvexd.conf" \
    >"$root/etc/morvex/morvexd.conf"
printf 'demo-token\n' >"$root/etc/morvex/token"
chmod 600 "$root/etc/morvex/token"
set +e
chroot "$root" /usr/bin/morvexd --check >"$artifacts/daemon-check.txt" 2>&1
checked=$?
chroot "$root" /usr/bin/morvexd --once >"$artifacts/daemon-once.txt" 2>&1
once=$?
set -e
cat "$artifacts/daemon-check.txt" "$artifacts/daemon-once.txt"
[ "$checked" -eq 0 ] || fail "morvexd --check failed ($checked)"
[ "$once" -eq 0 ] && grep -q '  同步成功$' "$artifacts/daemon-once.txt" ||
    fail "morvexd --once made no update ($once)"
echo "ok - the installed daemon updates with the example configuration"

#!/usr/bin/env bash
# The package as a user meets it: installed into a clean Debian 12 root made for the test, with
# apt resolving its dependencies there from Debian's archive, then started from its launcher on
# the test desktop against the stand-in service:
#   install-test.sh DEB STANDIN ARTIFACTS
# DEB must be built for the stand-in's hosts (scripts/package with 127.0.0.1 and 127.0.0.2). Needs
# root, mmdebstrap and the host's apt sources; the root is made afresh in a scratch folder and
# removed at the end, and the test fails if any process of it runs on. The screenshots and logs
# land in ARTIFACTS.
set -euo pipefail

deb=$(realpath "$1")
standin=$(realpath "$2")
artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvex-package-XXXXXX")
root=$scratch/root
. "$here/debian-root.sh"
cleanup() {
    local status=$?
    end_processes_left install-test "$root" || status=1
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT

# A minimal Debian 12 with apt, and the package with what it depends on (its recommendations
# left out, so that a dependency missing from the package shows). What the program's libraries
# are is read then, before any test tool joins: a session bus, a keyring for the token, gio to
# start the program from its launcher as a desktop's menu does, and the recommended font for the
# Chinese texts, which apt brings by default, so that the screenshot can be read.
echo "install-test: making a clean Debian 12 root with the package (takes a minute or two)"
make_debian_root install-test "$root" "$deb" "$artifacts/mmdebstrap.log" \
    --customize-hook='chroot "$1" ldd /usr/bin/morvex >"$1/root/ldd.txt"' \
    --customize-hook='chroot "$1" apt-get install -y --no-install-recommends -q dbus-daemon dbus-bin gnome-keyring libglib2.0-bin fonts-wqy-microhei'
cp "$root/root/ldd.txt" "$artifacts/ldd.txt"
if grep -q "not found" "$artifacts/ldd.txt"; then
    echo "install-test: the package leaves libraries out:" >&2
    grep "not found" "$artifacts/ldd.txt" >&2
    exit 1
fi
echo "ok - the installed program finds every library it needs"
echo 'tester:x:1000:1000:morvex tester:/home/tester:/bin/sh' >>"$root/etc/passwd"
echo 'tester:x:1000:' >>"$root/etc/group"
install -d -o 1000 -g 1000 -m 0755 "$root/home/tester"

sh "$here/../desktop/with-desktop.sh" "$artifacts" \
    bash "$here/package-scenario.sh" "$root" "$standin"

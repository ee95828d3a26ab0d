#!/bin/sh
# Installs the build into a scratch folder, as a package does, and checks what lands there:
#   check-install.sh BUILD-DIR EXPECTED-LIST
# - exactly the files of EXPECTED-LIST (paths under the root, one a line), nothing more or less:
#   no stand-in, benchmark or test tool among them;
# - the launcher passes desktop-file-validate, the AppStream entry appstreamcli validate with no
#   error (its one warning, a component id that is not a reverse domain name, is kept: the
#   project has no domain of its own to build one from).
set -eu
build=$1
expected=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
status=0
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$root.list"
if ! LC_ALL=C sort "$expected" | diff -u - "$root.list"; then
    echo "check-install: the installed files differ from $expected (- expected, + installed)"
    status=1
fi
rm -f "$root.list"

if desktop-file-validate "$root/usr/share/applications/morvex.desktop"; then
    echo "check-install: ok: the launcher is a valid desktop entry"
else
    echo "check-install: the launcher is not a valid desktop entry"
    status=1
fi
report=$(appstreamcli validate --no-net "$root/usr/share/metainfo/morvex.metainfo.xml" || true)
printf '%s\n' "$report"
if printf '%s\n' "$report" | grep -q '^E:'; then
    echo "check-install: the AppStream entry has errors"
    status=1
else
    echo "check-install: ok: the AppStream entry has no error"
fi
exit "$status"

#!/bin/sh
# Checks morvexd's systemd units with systemd's own tools (they need no running systemd):
#   check-units.sh MORVEXD UNIT-FOLDER
# - `systemd-analyze verify` on the system unit and, as a user manager would, on the user unit:
#   no complaint at all (an unknown or misspelt setting is only a warning there, and fails here);
#   the units are checked with ExecStart= pointing at the MORVEXD just built, since none is
#   installed, and without looking for the man page, which the package carries;
# - `systemd-analyze security --offline=true` rates the system unit's sandbox: an exposure of
#   1.5 or less ("OK") passes.
set -eu
morvexd=$1
units=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvexd-units-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/system" "$scratch/user" "$scratch/runtime" "$scratch/home"
chmod 700 "$scratch/runtime"
for kind in system user; do
    sed "s|/usr/bin/morvexd|$morvexd|" "$units/$kind/morvexd.service" >"$scratch/$kind/morvexd.service"
done
status=0

report=$(systemd-analyze verify --man=no "$scratch/system/morvexd.service" 2>&1) || status=1
if [ -n "$report" ] || [ "$status" -ne 0 ]; then
    printf '%s\n' "$report"
    echo "check-units: the system unit does not pass systemd-analyze verify"
    exit 1
fi
echo "check-units: ok: the system unit passes systemd-analyze verify"

report=$(XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home" \
    systemd-analyze --user verify --man=no "$scratch/user/morvexd.service" 2>&1) || status=1
if [ -n "$report" ] || [ "$status" -ne 0 ]; then
    printf '%s\n' "$report"
    echo "check-units: the user unit does not pass systemd-analyze --user verify"
    exit 1
fi
echo "check-units: ok: the user unit passes systemd-analyze --user verify"

report=$(systemd-analyze security --offline=true --no-pager "$units/system/morvexd.service" 2>&1)
printf '%s\n' "$report" | grep -E '✗|Overall'
exposure=$(printf '%s\n' "$report" | sed -n 's/.*Overall exposure level for morvexd.service: \([0-9.]*\).*/\1/p')
if [ -z "$exposure" ]; then
    echo "check-units: systemd-analyze security gave no exposure level"
    exit 1
fi
if awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }'; then
    echo "check-units: ok: exposure $exposure (at most 1.5)"
else
    echo "check-units: the system unit's exposure is $exposure, over 1.5"
    exit 1
fi

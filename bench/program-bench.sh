#!/bin/sh
# The running program's figures (program-scenario.sh), measured on a private desktop session
# (tests/desktop/with-desktop.sh: a network of its own, a virtual X server with a window manager
# and a tray host, a D-Bus session with GNOME Keyring). Prints table rows.
#   program-bench.sh ARTIFACTS MORVEX STANDIN PROCESS_COST DESKTOP_PROBE
# MORVEX and STANDIN from the demo preset; the session's logs go to ARTIFACTS.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
artifacts=$1
shift
[ $# -eq 4 ] || { echo "usage: $0 ARTIFACTS MORVEX STANDIN PROCESS_COST DESKTOP_PROBE" >&2; exit 2; }
exec sh "$here/../tests/desktop/with-desktop.sh" "$artifacts" sh "$here/program-scenario.sh" \
    "$(realpath "$1")" "$(realpath "$2")" "$(realpath "$3")" "$(realpath "$4")"

#!/bin/sh
# Runs a test in a time namespace of its own whose boot clock is an hour ahead of its monotonic
# clock, as on a machine that has slept an hour since it started:
#   in-time-namespace.sh COMMAND...
# MORVEX_TEST_BOOT_AHEAD tells the test the lead in seconds. Where no namespace can be made,
# COMMAND runs as it is without it, and the test that needs one is skipped.
set -eu

ahead=3600
if unshare --time --boottime "$ahead" true 2>/dev/null; then
    MORVEX_TEST_BOOT_AHEAD=$ahead exec unshare --time --boottime "$ahead" "$@"
elif unshare --map-root-user --time --boottime "$ahead" true 2>/dev/null; then
    MORVEX_TEST_BOOT_AHEAD=$ahead exec unshare --map-root-user --time --boottime "$ahead" "$@"
fi
exec "$@"

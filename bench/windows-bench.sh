#!/usr/bin/env bash
# The Windows program's rows of the benchmarks' table, measured under Wine:
#   bench/windows-bench.sh STANDIN
# - the instructions of one address update of the core built for Windows (WinHTTP under Wine,
#   against the Linux stand-in STANDIN on loopback), counted by callgrind around each update
#   alone (bench/windows/UpdateRoundsMain.cpp), median of 25: Wine's own code on the way is
#   counted, its server (another process) is not;
# - the size of morvex.exe as shipped (stripped) and of its installer.
# Builds what it runs (preset windows, folder build/windows-bench). Notes go to standard error,
# the rows to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."

# Inside the Wine of the build (tests/windows/with-wine.sh): update_rounds under callgrind, its
# counts dumped into the folder given, one file per update. Callgrind now and then trips over the
# signals Wine's threads send each other and ends the run; the dumps made until then stand, and
# short runs are made until enough updates are counted.
if [ "${1:-}" = --count ]; then
    for attempt in $(seq 20); do
        [ "$(grep -l '^totals: [1-9]' "$2"/callgrind.* 2>/dev/null | wc -l)" -lt "$rounds" ] || break
        valgrind --tool=callgrind --collect-atstart=no --trace-children=yes \
            --callgrind-out-file="$2/callgrind.$attempt.%p" \
            wine "$build/bench/update_rounds.exe" "${listener%:*}" "${listener##*:}" 5 >&2 || true
    done
    exit 0
fi

standin=$(realpath "${1:?usage: bench/windows-bench.sh STANDIN}")
build=build/windows-bench
rounds=25

{
    cmake --preset windows -B "$build" -DMORVEX_BUILD_BENCHMARKS=ON -DMORVEX_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j2 --target update_rounds morvex morvex_installer
} >&2

state=$(mktemp -d)
trap 'kill "$(cat "$state/pid" 2>/dev/null)" 2>/dev/null || true; rm -rf "$state"' EXIT
"$standin" --quiet --listen 127.0.0.1:0 </dev/null >"$state/log" 2>&1 &
echo $! >"$state/pid"
for _ in $(seq 100); do
    grep -q '^morvex-standin: listening on ' "$state/log" && break
    sleep 0.1
done
listener=$(sed -n 's/^morvex-standin: listening on //p' "$state/log")
[ -n "$listener" ] || { echo "windows-bench: the stand-in did not start" >&2; exit 1; }

export build listener rounds
mkdir "$state/counts"
sh tests/windows/with-wine.sh "$build" bash "$0" --count "$state/counts" >&2 2>&1
wine_version=$(wine --version 2>/dev/null || echo Wine)
# The dumps with a count: one per update; the median of them.
for dump in "$state"/counts/callgrind.*; do
    sed -n 's/^totals: \([0-9]*\).*/\1/p' "$dump"
done | awk '$1 > 0' | sort -n | awk -v wine="$wine_version" -v rounds="$rounds" '
    { count[NR] = $1 }
    END {
        if (NR < rounds) { print "windows-bench: " NR " of " rounds " updates counted" > "/dev/stderr"; exit 1 }
        printf "| one address update, instructions (under %s, WinHTTP; callgrind, median of %d) | morvex core for Windows | %d | | |\n",
            wine, NR, count[int(NR / 2) + 1]
    }'

stripped=$state/morvex.exe
x86_64-w64-mingw32-strip -o "$stripped" "$build/win32/morvex.exe"
echo "| morvex.exe, stripped as shipped (KiB) | morvex.exe | $(($(stat -c %s "$stripped") / 1024)) | | |"
installer=$(find "$build/packaging/windows" -name 'morvex-*-setup.exe' | head -n 1)
echo "| installer (KiB) | $(basename "$installer") | $(($(stat -c %s "$installer") / 1024)) | | |"

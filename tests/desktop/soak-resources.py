"""Compares the program's resources at the end of a soak with those at the end of its first
minute:
    soak-resources.py SAMPLES-CSV FIRST-MINUTE-END END
SAMPLES-CSV has the columns seconds (since the program started), rss_kb, anon_kb, fds, threads.
The baseline is made of the samples in the ten seconds up to FIRST-MINUTE-END, the end of the
samples in the last ten seconds up to END; both windows lie in times with no fault injected.
Resident memory compares the medians of the two windows (a single sample may catch a reply in
flight); descriptors and threads compare the values seen most often in each (a request in flight
holds a socket for a moment), and may not be more at the end: fewer is no leak (Qt ends its pooled
painting threads after 30 s without work, and the address box paints only when its text changes).
Prints the figures and one line per check; exits 1 when one fails."""
import csv
import statistics
import sys

WINDOW = 10.0
LIMIT_PERCENT = 1.0


def main():
    path, first_minute, end = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    with open(path, encoding="utf-8") as samples_file:
        samples = [{key: float(value) for key, value in row.items()}
                   for row in csv.DictReader(samples_file)]
    base = [s for s in samples if first_minute - WINDOW <= s["seconds"] <= first_minute]
    last = [s for s in samples if end - WINDOW <= s["seconds"] <= end]
    if len(base) < 3 or len(last) < 3:
        print(f"  FAILED - too few samples: {len(base)} at the first minute, {len(last)} at the end")
        sys.exit(1)

    def median(window, key):
        return statistics.median(s[key] for s in window)

    def steady(window, key):
        return int(statistics.mode(s[key] for s in window))

    rss_base, rss_end = median(base, "rss_kb"), median(last, "rss_kb")
    anon_base, anon_end = median(base, "anon_kb"), median(last, "anon_kb")
    growth = (rss_end - rss_base) / rss_base * 100
    fds = steady(base, "fds"), steady(last, "fds")
    threads = steady(base, "threads"), steady(last, "threads")
    failed = 0
    for name, ok in [(f"resident memory grows by less than {LIMIT_PERCENT:g} %",
                      growth < LIMIT_PERCENT),
                     ("open file descriptors do not grow", fds[1] <= fds[0]),
                     ("threads do not grow", threads[1] <= threads[0])]:
        failed += 0 if ok else 1
        print(f"  {'ok' if ok else 'FAILED'} - {name}")
    print(f"VmRSS {rss_base / 1024:.2f} MB after the first minute, {rss_end / 1024:.2f} MB at the "
          f"end ({growth:+.2f} %); RssAnon {anon_base / 1024:.2f} -> {anon_end / 1024:.2f} MB; "
          f"fds {fds[0]} -> {fds[1]} (at most {int(max(s['fds'] for s in samples))}); "
          f"threads {threads[0]} -> {threads[1]} "
          f"(at most {int(max(s['threads'] for s in samples))}); {len(samples)} samples")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

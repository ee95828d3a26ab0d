"""Gives every update request of the stand-in's log its outcome and checks that the program showed
each one:
    soak-account.py REQUESTS-JSON DEBUG-CHANNEL ANNOUNCEMENTS PID FINAL-STATUS STOPPED-AT
REQUESTS-JSON is the stand-in's request log, read after the worker ended; ANNOUNCEMENTS is what
watch-status.py wrote; FINAL-STATUS is the status line as read after the worker ended; STOPPED-AT
is when Stop was pressed (seconds since the epoch). Prints the figures and one line per check;
exits 1 when a check fails.

How requests become rounds: each round of the worker asks one host; when the transfer fails (no
complete answer: a hang, a timeout, a cut connection, a body over the cap) it asks the other host
once. Each record of the log names the fault it got, so whether its transfer failed is known
(soak_faults.transfer_error), and the log splits into rounds exactly: a request whose transfer
failed and the one after it are one round; any other request is a round of its own. The round's
outcome follows from its last request (soak_faults.completed_outcome)."""
import datetime
import json
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak_faults as faults  # noqa: E402

UPDATE_PATH = "/api/dyndns/v2/update"
NORMAL_BODY = re.compile(
    r'^\{"code":0,"desc":"address updated","ip":"127\.0\.0\.[12]","timeval":1\}$')
DEBUG_LINE_LIMIT = 4095  # DebugPrint writes at most this much of a line
# Lines of the debug channel that are neither a round's start nor a reply.
OTHER_LINES = {"thread exit ...", "thread exit ok", "kill thread..."}
# How far a round's end (when the status line is set) may lie before and after the time estimated
# from the stand-in's log: the request's arrival plus the answer's own wait.
EARLY = 0.05
LATE = 1.0
# Two announcements of the address box this close together may both show the later text.
READ_LATE_WITHIN = 0.5


def epoch(utc):
    stamp = datetime.datetime.strptime(utc, "%Y-%m-%dT%H:%M:%S.%fZ")
    return stamp.replace(tzinfo=datetime.timezone.utc).timestamp()


def other_host(listener):
    return next(other for other in faults.LISTENERS if other != listener)


class Round:
    def __init__(self, attempts):
        self.attempts = attempts
        last = attempts[-1]
        error = faults.transfer_error(last["fault"])
        if error:
            self.text, self.body, self.shows_body = faults.FAILED + error, None, False
        else:
            self.text, self.body = faults.completed_outcome(last["fault"], last["status"])
            self.shows_body = last["status"] == 200
        self.ends = epoch(last["received"]) + faults.answer_seconds(last["fault"])

    def showed(self, line):
        """Whether a status line ("YYYY-MM-DD HH:MM:SS  text") can be this round's outcome."""
        second = status_second(line)
        return line[21:] == self.text and self.ends - EARLY <= second + 1 <= self.ends + LATE + 1

    def body_matches(self, lines):
        if not self.shows_body:
            return lines == []
        if len(lines) != 1:
            return False
        if self.body is None:
            return bool(NORMAL_BODY.match(lines[0]))
        return lines[0] == self.body[:DEBUG_LINE_LIMIT]


def split_rounds(updates):
    rounds = []
    i = 0
    while i < len(updates):
        attempts = updates[i:i + (2 if faults.transfer_error(updates[i]["fault"]) else 1)]
        rounds.append(Round(attempts))
        i += len(attempts)
    return rounds


def channel_rounds(path, pid):
    """The replies the program wrote to the debug channel, one list per round it began."""
    marker = f"morvex[{pid}]: "
    rounds = []
    with open(path, encoding="utf-8", errors="replace") as channel:
        for line in channel:
            at = line.find(marker)
            if at < 0:
                continue
            text = line[at + len(marker):].rstrip("\n")
            if text.rstrip() == "UpdateDynDNS ...":
                rounds.append([])
            elif rounds and text not in OTHER_LINES:
                rounds[-1].append(text)
    return rounds


def announcements(path):
    found = {"status": [], "ip": [], "error": []}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            at, field, text = line.rstrip("\n").split("\t", 2)
            found[field].append((float(at), text))
    return found


def status_second(line):
    """The time a status line names, as seconds since the epoch (it is in local time)."""
    return int(time.mktime(time.strptime(line[:19], "%Y-%m-%d %H:%M:%S")))


def read_late(shown, within=float("inf")):
    """Per announcement (time, text): whether the next one shows the same text, less than `within`
    seconds later, so that this one was read after a later change had replaced it."""
    return [k + 1 < len(shown) and shown[k][1] == shown[k + 1][1] and
            shown[k + 1][0] - shown[k][0] < within for k in range(len(shown))]


def addresses_shown(shown, brought):
    """Whether the address box's announcements are the addresses brought, one each and in order;
    one read late shows the next one's text."""
    late = read_late(shown, READ_LATE_WITHIN)
    return len(shown) == len(brought) and all(
        text == address or late[k] for k, ((_, text), address) in enumerate(zip(shown, brought)))


def align_status_lines(rounds, lines):
    """Gives the rounds their status lines in order: each round shows the next line (its own, or a
    later text read late), or shares the line before it (same text, same second). Several rounds
    in a row can fit more than one way, such as two quick successes in the same second, so the
    whole sequence is aligned at once, with as few rounds left without a line as can be. Returns
    those rounds, the lines no round took, and how many rounds shared a line."""
    late = read_late([(0, line) for line in lines])
    unplaced = len(rounds) + 1
    # best[i][j]: the fewest rounds without a line once rounds[:i] have taken lines[:j].
    best = [[unplaced] * (len(lines) + 1) for _ in range(len(rounds) + 1)]
    step = [[None] * (len(lines) + 1) for _ in range(len(rounds) + 1)]
    best[0][0] = 0
    for i, r in enumerate(rounds):
        for j in range(len(lines) + 1):
            if best[i][j] == unplaced:
                continue
            moves = [("missed", j, 1)]
            if j > 0 and r.showed(lines[j - 1]):
                moves.append(("shared", j, 0))
            if j < len(lines) and (late[j] or r.showed(lines[j])):
                moves.append(("took", j + 1, 0))
            for how, to, cost in moves:
                if best[i][j] + cost < best[i + 1][to]:
                    best[i + 1][to] = best[i][j] + cost
                    step[i + 1][to] = (how, j)
    # The end that leaves the fewest rounds and lines unexplained.
    end = min(range(len(lines) + 1), key=lambda j: best[len(rounds)][j] + len(lines) - j)
    missed, shared = [], 0
    j = end
    for i in range(len(rounds), 0, -1):
        how, j = step[i][j]
        missed += [i - 1] if how == "missed" else []
        shared += how == "shared"
    return sorted(missed), lines[end:], shared


def main():
    requests_path, channel_path, announced_path, pid, final_status, stopped_at = sys.argv[1:7]
    stopped_at = float(stopped_at)
    with open(requests_path, encoding="utf-8") as log:
        records = json.load(log)
    api = [r for r in records if r["path"].startswith("/api/")]
    updates = [r for r in api if r["path"].startswith(UPDATE_PATH)]
    first_update = api.index(updates[0]) if updates else len(api)
    rounds = split_rounds(updates)
    began = channel_rounds(channel_path, pid)
    announced = announcements(announced_path)
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        failed += 0 if ok else 1
        print(f"  {'ok' if ok else 'FAILED'} - {name}{': ' + detail if detail and not ok else ''}")

    # The log itself: the account query first, then updates only, every host move explained.
    check("before the updates only the account query, answered normally",
          all(r["path"].startswith("/api/dyndns?") and r["status"] == 200 and not r["fault"]
              for r in api[:first_update]) and len(api) == first_update + len(updates))
    moves = [i for i in range(1, len(updates))
             if updates[i]["listener"] != (other_host(updates[i - 1]["listener"])
                                           if faults.transfer_error(updates[i - 1]["fault"])
                                           else updates[i - 1]["listener"])]
    check("the program asks the other host exactly after a failed transfer", not moves,
          f"requests {moves[:5]}")
    early = [i for i in range(1, len(updates))
             if faults.transfer_error(updates[i - 1]["fault"]) == "Timeout was reached" and
             epoch(updates[i]["received"]) - epoch(updates[i - 1]["received"]) < 4.5]
    check("a timed-out transfer is given up only after its timeout", not early,
          f"requests {early[:5]}")
    check("the last round has its second attempt",
          not rounds or len(rounds[-1].attempts) == 2 or
          not faults.transfer_error(rounds[-1].attempts[-1]["fault"]))
    check("the worker was updating until Stop",
          bool(updates) and stopped_at - epoch(updates[-1]["received"]) < 3.5)

    # The debug channel: one round begun per round of the log, each with its reply.
    check("the program began as many rounds as the log holds", len(began) == len(rounds),
          f"{len(began)} begun, {len(rounds)} in the log")
    wrong = [k for k, (expected, lines) in enumerate(zip(rounds, began))
             if not expected.body_matches(lines)]
    check("every completed answer's body is in the debug channel, in its round", not wrong,
          "rounds " + ", ".join(f"{k} {began[k]!r:.80}" for k in wrong[:3]))

    # The status line: one announcement per change, in the order of the rounds. A round whose
    # line was read after a later one had replaced it shows that later text twice in a row; a
    # round that ended with the same text in the same second as the one before left no change.
    shown = announced["status"]
    missed, leftover, merged = align_status_lines(rounds, [line for _, line in shown])
    check("every round's outcome is on the status line, in order", not missed and not leftover,
          f"rounds without it {missed[:5]}, lines left over {leftover[:3]}")
    check("the status line ends with the last round's outcome",
          bool(rounds) and final_status[21:] == rounds[-1].text, final_status)
    # The address box: set by each successful round that brings another address than the one it
    # shows; the same address again leaves it as it is.
    brought = []
    for r, lines in zip(rounds, began):
        if r.text == faults.SUCCEEDED and lines:
            try:
                address = json.loads(lines[0]).get("ip", "")
            except ValueError:
                address = None
            if not brought or brought[-1] != address:
                brought.append(address)
    shown_addresses = [text for _, text in announced["ip"]]
    check("the address box was set at each successful round that changed the address",
          addresses_shown(announced["ip"], brought),
          f"{shown_addresses[:6]} shown, {brought[:6]} brought")
    check("the window could always be read", not announced["error"], f"{announced['error'][:3]}")

    failovers = sum(len(r.attempts) == 2 for r in rounds)
    both_failed = sum(all(faults.transfer_error(a["fault"]) for a in r.attempts) and
                      len(r.attempts) == 2 for r in rounds)
    faulted = sum(1 for r in updates if r["fault"])
    outcomes = {}
    for r in rounds:
        outcomes[r.text] = outcomes.get(r.text, 0) + 1
    print(f"update requests {len(updates)} ({faulted} with a fault), rounds {len(rounds)} "
          f"({failovers} asked both hosts, {both_failed} failed on both), "
          f"status changes {len(shown)} ({merged} rounds shared the line of the one before, "
          f"{sum(read_late(shown))} read late), "
          f"successful rounds {sum(r.text == faults.SUCCEEDED for r in rounds)}, "
          f"address changes {len(brought)}")
    print("outcomes: " + "; ".join(f"{text} ×{count}" for text, count in
                                   sorted(outcomes.items(), key=lambda item: -item[1])))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

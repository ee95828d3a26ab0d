"""The soak test's faults: the driver that injects them into the stand-in, and what each one does
to the program's update round (soak-account.py reads that to give every request its outcome).

    soak_faults.py SERVICE SEED WARM_UNTIL RANDOM_FROM RANDOM_UNTIL

Times are seconds since the epoch. First every kind of fault and every verbatim body is injected
once, all queued at once in a seeded order, so that every path the program can take (and every
text the status line can show) has run before memory is first measured; WARM_UNTIL is only a
deadline for that. From RANDOM_FROM to RANDOM_UNTIL a seeded random mix follows, one step at a
time with normal answers in between. Prints each order, one a line.

A step is complete when the stand-in's log shows all its faults served. Should a fault for one
host wait while the program asks the other one, a one-off dropped connection moves it over."""
import json
import pathlib
import random
import sys
import time
import urllib.parse
import urllib.request

MIB = 1 << 20
LISTENERS = ("127.0.0.1:8080", "127.0.0.2:8080")

# What the status line says after a round.
SUCCEEDED = "同步成功"
FAILED = "同步失败: "
DECODE_FAILED = "json decode failed"

# Verbatim bodies (status 200), by their file in tests/fixtures/replies, and the outcome of a
# round that ends with one. Each one that succeeds keeps the one-second interval, as the account's
# own answers do.
REPLIES = pathlib.Path(__file__).resolve().parent.parent / "fixtures" / "replies"


def reply(name):
    return (REPLIES / (name + ".json")).read_text(encoding="utf-8")


VERBATIM = {
    reply("update-soak-success"): SUCCEEDED,
    reply("update-soak-no-address"): SUCCEEDED,
    reply("update-soak-ip-with-entity"): SUCCEEDED,
    reply("update-soak-param-error"): FAILED + "请检查TOKEN、域名是否输入正确",
    reply("update-soak-busy"): FAILED + "service busy",
    reply("update-soak-cut-short"): DECODE_FAILED,
    reply("update-soak-code-wrong-type"): DECODE_FAILED,
}

# The program gives up on a transfer after this long.
TIMEOUT_MS = 5000


def transfer_error(fault):
    """The error text when the program's transfer fails under `fault` (it then asks the other
    host), or None when the transfer completes."""
    kind = fault["kind"] if fault else None
    if kind in ("hang", "part-then-hang"):
        return "Timeout was reached"
    if kind == "delay" and fault["delay_ms"] >= TIMEOUT_MS:
        return "Timeout was reached"
    if kind == "close-mid-body":
        return "Transferred a partial file"
    if kind == "oversized" and fault["size"] > MIB:
        return "Reply larger than 1 MiB"
    return None


def answer_seconds(fault):
    """Roughly how long the program waits for an answer under `fault`."""
    kind = fault["kind"] if fault else None
    if transfer_error(fault) == "Timeout was reached":
        return TIMEOUT_MS / 1000
    if kind == "delay":
        return fault["delay_ms"] / 1000
    if kind == "pieces":
        return (fault["pieces"] - 1) * max(fault["delay_ms"], 50) / 1000
    return 0.0


def oversized_body(size):
    start = '{"code":0,"desc":"'
    return (start + "x" * size)[:size]


def completed_outcome(fault, status):
    """The status line's text after a completed transfer with this fault and status, and the
    body the program received (None: the normal answer)."""
    if status != 200:
        return FAILED + f"http response error {status}", None
    kind = fault["kind"] if fault else None
    if kind == "not-json":
        return DECODE_FAILED, "<html>not json</html>"
    if kind == "oversized":
        return DECODE_FAILED, oversized_body(fault["size"])
    if kind == "verbatim":
        return VERBATIM[fault["body"]], fault["body"]
    return SUCCEEDED, None


def warm_up_orders():
    """Every kind once, and each transfer failure on both hosts, so that every outcome text
    appears."""
    orders = [
        {"kind": "status", "status": 500},
        {"kind": "delay", "delay_ms": 1500},
        {"kind": "delay", "delay_ms": 7000},
        {"kind": "hang", "count": 2},
        {"kind": "pieces", "pieces": 4, "delay_ms": 200},
        {"kind": "part-then-hang"},
        {"kind": "not-json"},
        {"kind": "oversized", "size": 3000},
        {"kind": "oversized", "size": 2 * MIB},
        {"kind": "oversized", "size": 2 * MIB, "count": 2},
        {"kind": "close-mid-body"},
        {"kind": "close-mid-body", "count": 2},
    ]
    orders += [{"kind": "verbatim", "body": body} for body in VERBATIM]
    return orders


def random_fault(rng):
    """One fault of the random mix: mostly quick ones, sometimes hangs and timeouts."""
    kind = rng.choices(
        ["status", "delay", "long-delay", "hang", "pieces", "part-then-hang", "not-json",
         "verbatim", "oversized", "too-large", "close-mid-body"],
        weights=[12, 10, 4, 6, 8, 3, 8, 10, 6, 6, 8])[0]
    if kind == "status":
        return {"kind": "status", "status": rng.choice([403, 404, 500, 502, 503])}
    if kind == "delay":
        return {"kind": "delay", "delay_ms": rng.randrange(100, 2500)}
    if kind == "long-delay":
        return {"kind": "delay", "delay_ms": rng.randrange(7000, 9000)}
    if kind == "pieces":
        return {"kind": "pieces", "pieces": rng.randrange(2, 7), "delay_ms": rng.randrange(50, 400)}
    if kind == "verbatim":
        return {"kind": "verbatim", "body": rng.choice(sorted(VERBATIM))}
    if kind == "oversized":
        return {"kind": "oversized", "size": rng.randrange(100, 200_000)}
    if kind == "too-large":
        return {"kind": "oversized", "size": rng.randrange(MIB + 1, 4 * MIB)}
    return {"kind": kind}


def random_orders(rng, asked):
    """The orders of one step of the random mix. Mostly a fault for whichever host is asked, for
    one to three requests; sometimes one for the host asked next (`asked`) only, or a failed
    transfer there followed by a fault on the other host, in the same round."""
    fault = random_fault(rng)
    mode = rng.random()
    if mode < 0.15:
        return [dict(fault, listener=asked)]
    if mode < 0.3:
        other = next(listener for listener in LISTENERS if listener != asked)
        failing = rng.choice([{"kind": "close-mid-body"}, {"kind": "hang"},
                              {"kind": "oversized", "size": 2 * MIB}])
        return [dict(failing, listener=asked), dict(fault, listener=other)]
    return [dict(fault, count=rng.choice([1, 1, 1, 2, 3]))]


class StandIn:
    def __init__(self, service):
        self.service = service
        self.ordered = 0  # faulted requests asked for so far

    def get(self, path):
        with urllib.request.urlopen(self.service + path, timeout=10) as reply:
            return reply.read()

    def order(self, order):
        query = dict(order)
        if query.get("kind") == "verbatim":
            query.setdefault("status", 200)
        self.get("/standin/fault?" + urllib.parse.urlencode(query))
        self.ordered += order.get("count", 1)
        print(f"{time.time():.3f} {json.dumps(order, ensure_ascii=False)}", flush=True)

    def records(self):
        return json.loads(self.get("/standin/requests"))

    def served(self):
        """How many requests got an injected fault so far."""
        return sum(1 for record in self.records() if record.get("fault"))

    def asked_next(self):
        """The host the program asks next: the last one asked, unless that transfer failed."""
        updates = [r for r in self.records() if r["path"].startswith("/api/dyndns/v2/update")]
        if not updates:
            return LISTENERS[0]
        last = updates[-1]
        if transfer_error(last["fault"]):
            return next(listener for listener in LISTENERS if listener != last["listener"])
        return last["listener"]

    def drain(self, deadline):
        """Waits until every fault ordered has been served, at most until `deadline`; moves the
        program to the other host when a fault waits there for long. True once all are served."""
        last = self.served()
        waited = 0.0
        while (served := self.served()) < self.ordered:
            if time.time() >= deadline:
                return False
            waited = 0.0 if served > last else waited + 0.5
            last = served
            time.sleep(0.5)
            if waited >= 6:
                self.order({"kind": "close-mid-body"})
                waited = 0.0
        return True


def main():
    service, seed = sys.argv[1], int(sys.argv[2])
    warm_until, random_from, random_until = map(float, sys.argv[3:6])
    # The last faults must be served well before the soak's quiet end.
    last_call = random_until + 20
    rng = random.Random(seed)
    stand_in = StandIn(service)

    orders = warm_up_orders()
    rng.shuffle(orders)
    for order in orders:
        stand_in.order(order)
    if not stand_in.drain(warm_until):
        print(f"{time.time():.3f} warm-up still running at its deadline", flush=True)
    drained = stand_in.drain(last_call)

    time.sleep(max(0.0, random_from - time.time()))
    while drained:
        time.sleep(rng.uniform(1.0, 6.0))  # normal answers in between
        if time.time() >= random_until:
            break
        for order in random_orders(rng, stand_in.asked_next()):
            stand_in.order(order)
        drained = stand_in.drain(last_call)
    if not drained:
        print(f"{time.time():.3f} faults left unserved: the program stopped asking", flush=True)
        sys.exit(1)
    print(f"{time.time():.3f} done: {stand_in.ordered} faulted requests", flush=True)


if __name__ == "__main__":
    main()

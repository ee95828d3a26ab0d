"""The stand-in service, run as its own process for one test."""
import json
import subprocess
import time
import urllib.parse
import urllib.request

SERVICE = "http://127.0.0.1:8080"


def wait_until(seconds, condition, step=0.1):
    """True once condition() is true, trying every `step` seconds for at most `seconds`."""
    end = time.monotonic() + seconds
    while True:
        if condition():
            return True
        if time.monotonic() > end:
            return False
        time.sleep(step)


def get(path):
    with urllib.request.urlopen(SERVICE + path, timeout=10) as answer:
        return answer.read().decode()


class StandIn:
    def __init__(self, program, artifacts, accounts):
        accounts_file = artifacts / "accounts.json"
        accounts_file.write_text(json.dumps({"accounts": accounts}))
        self.log = open(artifacts / "standin.log", "ab")
        self.process = subprocess.Popen([program, "--quiet", "--accounts", str(accounts_file)],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        if not wait_until(10, self._answers):
            raise RuntimeError("the stand-in service did not start")

    def _answers(self):
        try:
            get("/")
            return True
        except OSError:
            return False

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)
        self.log.close()

    def fault(self, **parameters):
        get(f"/standin/fault?{urllib.parse.urlencode(parameters)}")

    def clear(self):
        get("/standin/clear")

    def requests(self):
        return json.loads(get("/standin/requests"))

    def paths(self):
        return [record["path"] for record in self.requests() if record["path"].startswith("/api/")]

    def updates(self):
        return [r for r in self.requests() if r["path"].startswith("/api/dyndns/v2/update")]

    def wait_for_update(self, seconds=20):
        return wait_until(seconds, lambda: bool(self.updates()))

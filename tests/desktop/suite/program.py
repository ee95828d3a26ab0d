"""The program under test, started as its own process on the test desktop, and its window read
and driven through the accessibility bus."""
import os
import re
import signal
import subprocess

import morvex_window
from standin import wait_until


class Program:
    def __init__(self, path, log_path, environment):
        self.log_path = log_path
        log = open(log_path, "ab")
        self.process = subprocess.Popen([path], stdout=log, stderr=subprocess.STDOUT,
                                        env=environment)
        log.close()
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def wait_end(self, seconds=20):
        """The exit code once the program has ended by itself, or None if it goes on."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.alive():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait(timeout=20)

    def log(self):
        return open(self.log_path, errors="replace").read()

    # --- the window, through the accessibility bus ---------------------------------------------
    def window(self, seconds=20):
        found = []
        wait_until(seconds, lambda: found.append(morvex_window.main_window(self.pid)) or found[-1])
        return found[-1] if found else None

    def control(self, field):
        window = self.window()
        return None if window is None else morvex_window.control(window, field)

    def field(self, field):
        found = self.control(field)
        return None if found is None else morvex_window.text_of(found)

    def wait_for_field(self, field, pattern, seconds=10):
        return wait_until(seconds, lambda: re.search(pattern, self.field(field) or "") is not None)

    def type(self, field, text):
        morvex_window.type_into(self.control(field), text)

    def press(self, field):
        morvex_window.press(self.control(field))

    def windows(self, name=None):
        return morvex_window.windows(name, self.pid)


class Programs:
    """Copies of the program started by one test; the copies still running at its end are
    killed."""

    def __init__(self, path, desktop, artifacts):
        self.path = path
        self.desktop = desktop
        self.artifacts = artifacts
        self.started = []

    def start(self, name=None, **environment):
        variables = dict(os.environ, **environment)
        preload = os.environ.get("MORVEX_PROGRAM_PRELOAD")
        if preload:
            # Ahead of the sanitizer's runtime, which then need not come first.
            variables["LD_PRELOAD"] = preload
            variables["ASAN_OPTIONS"] = ":".join(
                filter(None, [variables.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        log = self.artifacts / f"{name or f'morvex-{len(self.started) + 1}'}.log"
        program = Program(self.path, log, variables)
        self.started.append(program)
        return program

    def logs(self):
        return [program.log() for program in self.started]

    def kill_all(self):
        for program in self.started:
            program.kill()

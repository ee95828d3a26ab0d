"""Updates that do not wait for the service's interval, on every kind of desktop: the tray's
"立即更新" makes one; the machine's wake-up (logind's PrepareForSleep(false) on a private system
bus) and a burst of network changes (real ones, made with ip(8) in the desktop's own network) each
make one once the network has settled, and none while the worker is stopped; and a change of the
address the service reports is told once per change, never for the first address: in a balloon
beside an XEmbed icon, as a desktop notification elsewhere. The time from each event to its
request is noted in the test's timing.txt."""
import datetime
import json
import os
import socket
import subprocess
import tempfile
import time

import pytest

import morvex_window
from desktop import NotificationWatch
from helpers import TITLE, debug_channel, store_settings
from standin import wait_until

# An account asked every five minutes: any update within a test is one the test caused.
TOKEN = "catch-up-token"
SLOW = [{"token": TOKEN, "hosts": [], "timeval": 300}]
# One asked every second, for the address changes.
FAST_TOKEN = "address-token"
FAST = [{"token": FAST_TOKEN, "hosts": [], "timeval": 1}]

OTHER_ADDRESS = "198.51.100.7"


def received(record):
    """When the stand-in read the request, as seconds since the epoch."""
    stamp = datetime.datetime.strptime(record["received"], "%Y-%m-%dT%H:%M:%S.%fZ")
    return stamp.replace(tzinfo=datetime.timezone.utc).timestamp()


def note_time(artifacts, what, seconds):
    with open(artifacts / "timing.txt", "a") as notes:
        notes.write(f"{what}: {seconds:.3f} s\n")


def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True, capture_output=True, timeout=30)


def after_the_floor(standin):
    """Waits until ten seconds have passed since the last update, so that only the settle time
    delays a catch-up."""
    last = received(standin.updates()[-1])
    time.sleep(max(0.0, last + 11 - time.time()))


def started_with_stored_settings(programs, standin, token, **environment):
    store_settings(token, "home.example")
    program = programs.start(**environment)
    assert program.window() is not None
    assert standin.wait_for_update(), "the stored settings led to no update"
    return program


@pytest.mark.accounts(SLOW)
def test_update_now_makes_one_update(desktop, standin, programs, artifacts, first_start):
    if not desktop.has_tray:
        pytest.skip("this desktop has no notification area, so no tray menu")
    program = started_with_stored_settings(programs, standin, TOKEN)
    assert desktop.tray.wait_for_icon(), "no icon in the notification area"
    if desktop.sni:
        assert desktop.tray.menu_labels() == ["显示窗口", "立即更新", "退出程序"]

    asked = time.time()
    desktop.tray.menu("立即更新",
                      opened=lambda: desktop.screenshot(artifacts / "01-tray-menu.png"))
    assert wait_until(10, lambda: len(standin.updates()) == 2), "立即更新 made no update"
    note_time(artifacts, "立即更新 to its request", received(standin.updates()[1]) - asked)
    time.sleep(3)
    assert len(standin.updates()) == 2, "立即更新 made more than one update"
    assert program.alive(), "立即更新 ended the program"

    # This desktop's program has no logind to hear (no system bus at all, or one without it):
    # it says so once and goes on.
    channel = debug_channel(program.pid)
    if channel is not None:
        said = [line for line in channel.splitlines()
                if "no system bus" in line or "logind is not on the system bus" in line]
        assert len(said) == 1, channel


@pytest.mark.accounts(SLOW)
def test_wake_up_makes_one_update_and_none_while_stopped(desktop, standin, programs, artifacts,
                                                        system_bus, first_start):
    system_bus.act_as_logind()
    program = started_with_stored_settings(programs, standin, TOKEN,
                                           DBUS_SYSTEM_BUS_ADDRESS=system_bus.address)
    after_the_floor(standin)

    woke = time.time()
    system_bus.prepare_for_sleep(True)
    system_bus.prepare_for_sleep(False)
    assert wait_until(30, lambda: len(standin.updates()) == 2), "the wake-up made no update"
    note_time(artifacts, "wake-up to its request", received(standin.updates()[1]) - woke)
    time.sleep(4)
    assert len(standin.updates()) == 2, "the wake-up made more than one update"

    # Stopped, the worker makes none, however the machine wakes.
    program.press("stop")
    assert program.wait_for_field("start", "^enabled$")
    system_bus.prepare_for_sleep(True)
    system_bus.prepare_for_sleep(False)
    # Past the settle time, with a margin (the last update is long enough ago).
    time.sleep(8)
    assert len(standin.updates()) == 2, "a wake-up made an update with the worker stopped"
    assert program.alive()


@pytest.mark.accounts(SLOW)
def test_a_silent_system_bus_holds_up_nothing(desktop, standin, programs, first_start):
    """A system bus that takes the connection and never answers: the window shows and the first
    update comes as with no bus at all; after a while the program gives the bus up, saying so
    once."""
    folder = tempfile.mkdtemp(prefix="silent-bus-", dir=os.environ.get("XDG_RUNTIME_DIR"))
    path = os.path.join(folder, "socket")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as silent:
        # The kernel completes each connection in the backlog; nobody reads what comes.
        silent.bind(path)
        silent.listen(16)
        program = started_with_stored_settings(programs, standin, TOKEN,
                                               DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={path}")
        channel = debug_channel(program.pid)
        if channel is not None:
            gave_up = "no system bus, so no update at wake-up: system bus: no answer in"
            assert wait_until(60, lambda: gave_up in debug_channel(program.pid)), \
                debug_channel(program.pid)
            time.sleep(1)
            assert debug_channel(program.pid).count(gave_up) == 1, debug_channel(program.pid)
        assert program.alive()
    os.unlink(path)
    os.rmdir(folder)


@pytest.mark.accounts(SLOW)
def test_a_burst_of_network_changes_makes_one_update_and_none_while_stopped(
        desktop, standin, programs, artifacts, first_start):
    if os.environ.get("MORVEX_DESKTOP_NET") != "private":
        pytest.skip("no network of the test's own here: the machine's is not the test's to change")
    program = started_with_stored_settings(programs, standin, TOKEN)
    after_the_floor(standin)
    addresses = [f"192.0.2.{host}/24" for host in (10, 11, 12)]
    try:
        changed = time.time()
        # Three addresses and a default route in a row: one burst, one update. (On the loopback
        # link: this network has no other, and the desktop's own connections stay untouched.)
        for address in addresses:
            ip("address", "add", address, "dev", "lo")
        ip("route", "add", "default", "dev", "lo")
        assert wait_until(30, lambda: len(standin.updates()) == 2), "the changes made no update"
        note_time(artifacts, "network change to its request",
                  received(standin.updates()[1]) - changed)
        time.sleep(5)
        assert len(standin.updates()) == 2, "one burst made more than one update"

        # Stopped, the worker makes none, however the network changes.
        program.press("stop")
        assert program.wait_for_field("start", "^enabled$")
        ip("route", "delete", "default", "dev", "lo")
        ip("address", "delete", addresses[0], "dev", "lo")
        time.sleep(8)
        assert len(standin.updates()) == 2, "a network change made an update with the worker stopped"
    finally:
        for undo in (["route", "delete", "default", "dev", "lo"],
                     *(["address", "delete", address, "dev", "lo"] for address in addresses)):
            subprocess.run(["ip", *undo], capture_output=True, timeout=30)
    assert program.alive()


def balloons_shown(program):
    """The balloons the program shows now (XEmbed): each window's own path on the accessibility
    bus (a new balloon is a new window) with its text."""
    shown = set()
    for window in program.windows():
        seen = morvex_window.looks(window)
        if seen is None or seen[1] == TITLE:
            continue
        for text in morvex_window.names(window, "label"):
            shown.add((window.path, text))
    return shown


@pytest.mark.accounts(FAST)
def test_an_address_change_is_told_once_per_change(desktop, standin, programs, artifacts,
                                                  first_start):
    watch = NotificationWatch(artifacts / "notifications.txt")
    program = started_with_stored_settings(programs, standin, FAST_TOKEN)
    assert program.wait_for_field("ip", r"^127\.0\.0\.1$"), program.field("ip")
    away = f"公网IP已变更: 127.0.0.1 → {OTHER_ADDRESS}"
    back = f"公网IP已变更: {OTHER_ADDRESS} → 127.0.0.1"
    xembed = desktop.has_tray and not desktop.sni
    balloons = set()

    def balloon_count(text):
        """How many balloons have shown `text` so far (looking now too)."""
        if xembed:
            balloons.update(shown for shown in balloons_shown(program) if "公网IP已变更" in shown[1])
        return sum(1 for _, said in balloons if said == text)

    def told(text):
        return balloon_count(text) if xembed else watch.text().count(text)

    # A few updates of the same first address: nothing to tell (looked for three seconds).
    wait_until(3, lambda: told(away) + told(back) > 0)
    assert "公网IP已变更" not in watch.text()
    assert not balloons, balloons

    # One update reports another address; the next ones the first again.
    reply = {"code": 0, "desc": "address updated", "ip": OTHER_ADDRESS, "timeval": 1}
    standin.fault(kind="verbatim", status=200, body=json.dumps(reply), count=1)
    # Qt shows one balloon at a time: the second replaces the first, which is looked for meanwhile.
    assert wait_until(15, lambda: told(away) >= 1 and told(back) >= 1), (balloons, watch.text())
    time.sleep(1)
    desktop.screenshot(artifacts / ("01-balloon.png" if xembed else "01-notification.png"))
    # Quiet: several more updates of the same address tell nothing more.
    wait_until(4, lambda: told(away) + told(back) > 2)
    watch.stop()
    assert (told(away), told(back)) == (1, 1), (balloons, watch.text())
    assert len(standin.updates()) >= 4
    if not xembed:
        assert 'string "morvex"' in watch.text()

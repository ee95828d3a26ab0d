"""The program as a user meets it, on every kind of desktop: first start, typing the token and
host name, Start, the first update, the token's hygiene, Esc, the updates resumed at the next
start, a second copy refused, the logo's link and the About box."""
import os
import pathlib
import re
import threading
import time

import pytest

import morvex_window
from helpers import (KEYRING_MARKER, STATUS_OK, TITLE, autostart_entry, debug_channel,
                     files_containing, settings_file, store_settings)
from standin import wait_until

# A token that nothing else contains, so that any copy of it can be found; its account asks for an
# update every second, so that a request is always near.
TOKEN = "Zq7-morvex-secret-T0ken"
ACCOUNTS = [{"token": TOKEN, "hosts": [], "timeval": 1}]


def browser(folder):
    """A browser that only notes the address it was asked to open."""
    opened = folder / "opened"
    script = folder / "browser"
    script.write_text(f'#!/bin/sh\necho "$1" >>"{opened}"\n')
    script.chmod(0o755)
    return script, opened


@pytest.mark.accounts(ACCOUNTS)
def test_first_start_start_and_resume(desktop, standin, programs, artifacts, first_start):
    first = programs.start("first")
    assert first.window() is not None, "the first start shows no window"
    if desktop.kind == "wayland-sni":
        # A native Wayland client, not one through Xwayland (which this sway does not even run).
        assert any(w["name"] == TITLE and w.get("shell") == "xdg_shell"
                   for w in desktop._sway_windows())
    time.sleep(1)
    desktop.screenshot(artifacts / "01-first-start.png", TITLE)
    assert standin.paths() == [], "the first start asked the service"
    assert re.search(r"^Exec=.*morvex", autostart_entry().read_text(), re.M)
    assert "auto_run=1" in settings_file().read_text()
    assert (first.field("token"), first.field("hostname")) == ("", "")
    assert first.field("level") == "服务级别：免费"
    assert (first.field("status"), first.field("ip"), first.field("expiry")) == ("", "", "")
    assert (first.field("start"), first.field("stop")) == ("enabled", "disabled")

    # The token and host name typed, then Start: the account query, then the update.
    first.type("token", TOKEN)
    first.type("hostname", "home.example")
    first.press("start")
    assert standin.wait_for_update(), "Start led to no update"
    paths = standin.paths()
    assert paths[0].startswith("/api/dyndns?") and paths[1].startswith("/api/dyndns/v2/update?")
    assert first.wait_for_field("status", STATUS_OK), first.field("status")
    assert first.wait_for_field("ip", r"127\.0\.0\.[12]"), first.field("ip")
    assert (first.field("start"), first.field("stop")) == ("disabled", "enabled")
    time.sleep(1)
    desktop.screenshot(artifacts / "02-after-update.png", TITLE)
    settings = settings_file().read_text()
    assert "hostname=home.example" in settings
    assert KEYRING_MARKER in settings
    assert TOKEN not in settings

    # The token is nowhere in clear: not in a file under HOME or the XDG folders (the keyring
    # keeps it encrypted), not in what the program printed or the service logged, not in the
    # program's command line or environment, not in the debug channel.
    homes = [os.environ[v] for v in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")]
    assert files_containing(TOKEN, *homes) == []
    assert TOKEN not in first.log()
    assert TOKEN not in (artifacts / "standin.log").read_text(errors="replace")
    for part in ("cmdline", "environ"):
        assert TOKEN.encode() not in pathlib.Path(f"/proc/{first.pid}/{part}").read_bytes()
    channel = debug_channel(first.pid)
    if channel is not None:
        assert "UpdateDynDNS" in channel
        assert TOKEN not in channel

    # Esc ends the program.
    desktop.keys(TITLE, "Escape")
    assert first.wait_end() == 0

    # The next start resumes the updates with no key pressed.
    standin.clear()
    second = programs.start("second")
    assert second.window() is not None
    assert standin.wait_for_update(), "the stored settings did not start the updates"
    assert (second.field("start"), second.field("stop")) == ("disabled", "enabled")
    desktop.screenshot(artifacts / "03-resumed.png", TITLE)

    # A second copy is refused with a warning and exit code 0; the first goes on.
    third = programs.start("third")
    boxes = []
    assert wait_until(20, lambda: boxes.extend(third.windows("morvex")) or boxes)
    box = boxes[0]
    words = morvex_window.names(box, "label")
    assert "程序已经运行" in words
    desktop.screenshot(artifacts / "04-second-copy.png", "morvex")
    morvex_window.press(morvex_window.descendants(box, "push button")[0])
    assert third.wait_end() == 0
    assert second.alive()
    second.kill()


@pytest.mark.accounts(ACCOUNTS)
def test_logo_opens_the_web_page_and_the_window_menu_the_about_box(
        desktop, standin, programs, artifacts, first_start):
    script, opened = browser(artifacts)
    program = programs.start(BROWSER=str(script), DEFAULT_BROWSER=str(script))
    assert program.window() is not None
    program.press("logo")
    assert wait_until(10, lambda: opened.exists() and opened.read_text().strip())
    assert opened.read_text().split() == ["http://127.0.0.1:8080/"]

    # The window menu (the Menu key here, a right click as well) ends with the About item.
    desktop.keys(TITLE, "Menu", "a")
    assert wait_until(20, lambda: program.windows("About morvex")), "no About box"
    time.sleep(0.5)
    desktop.screenshot(artifacts / "05-about-box.png", "About morvex")
    desktop.keys("About morvex", "Return")
    assert wait_until(10, lambda: not program.windows("About morvex"))
    desktop.keys(TITLE, "Escape")
    assert program.wait_end() == 0


@pytest.mark.accounts(ACCOUNTS)
def test_esc_after_a_stop_that_gave_up_ends_at_once(desktop, standin, programs, first_start):
    """Stop while both hosts hang, with Esc queued behind it: Stop gives up on the worker after
    five seconds, then Esc ends the window, at once and with exit code 0, without waiting for that
    worker again or tearing down what it still uses."""
    if desktop.wayland:
        pytest.skip("on Wayland a key typed while the window waits in Stop never reaches it "
                    "(seen on sway and GNOME alike)")
    store_settings(TOKEN, "home.example")
    program = programs.start()
    assert program.window() is not None
    assert standin.wait_for_update()
    standin.fault(kind="hang", count=2)
    before = len(standin.requests())
    assert wait_until(10, lambda: len(standin.requests()) > before)
    desktop.focus(TITLE)
    # Sent while the window waits in Stop: the key waits in the window system's queue.
    threading.Timer(0.5, lambda: desktop.keys(None, "Escape")).start()
    program.press("stop")  # the window answers only once the Stop steps are over
    assert program.wait_end(30) == 0
    assert not re.search(r"terminate called|system_error|Aborted", program.log())
    channel = debug_channel(program.pid)
    if channel is not None:
        assert "kill thread..." in channel
    standin.clear()

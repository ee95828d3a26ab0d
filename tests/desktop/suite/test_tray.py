"""The notification area, on each kind of desktop: the icon with its tooltip and menu, the start
balloon (a desktop notification where the tray speaks StatusNotifierItem), hiding and restoring
the window, a restarted tray host, the exit command; and, where there is no notification area at
all, a close box that never strands the window."""
import re
import subprocess
import time

import pytest

from desktop import NotificationWatch, XEmbedTray, run
from helpers import TITLE, store_settings
from standin import wait_until

TOKEN = "tray-token-4"
ACCOUNTS = [{"token": TOKEN, "hosts": [], "timeval": 1}]


def needs_tray(desktop):
    if not desktop.has_tray:
        pytest.skip("this desktop has no notification area")


def notification_daemon_shows(desktop, text):
    """True when the desktop's own notification daemon lists the text (mako, dunst; GNOME Shell
    files it in its message list, which it lets nobody read from outside, once it took it)."""
    if desktop.gnome:
        return True
    if desktop.wayland:
        return text in run("makoctl", "list", check=False).stdout
    # dunst tells only how many it shows.
    return run("dunstctl", "count", "displayed", check=False).stdout.strip() not in ("", "0")


@pytest.mark.accounts(ACCOUNTS)
def test_icon_menu_balloon_hide_and_restore(desktop, standin, programs, artifacts, first_start):
    needs_tray(desktop)
    watch = NotificationWatch(artifacts / "notifications.txt") if desktop.sni else None
    program = programs.start()
    assert program.window() is not None
    assert desktop.tray.wait_for_icon(), "no icon in the notification area"
    if desktop.sni:
        assert desktop.tray.menu_labels() == ["显示窗口", "立即更新", "退出程序"]
        # The start balloon goes to the desktop's notification daemon, which shows it.
        assert wait_until(10, lambda: "启动成功" in watch.text()), watch.text()
        assert 'string "morvex"' in watch.text()
        assert wait_until(10, lambda: notification_daemon_shows(desktop, "启动成功"))
        watch.stop()
    time.sleep(1)
    desktop.screenshot(artifacts / "01-window-and-tray.png")

    # The icon's command (a double click on XEmbed, a click where the host activates the item)
    # hides the window into the notification area and brings it back.
    desktop.tray.activate()
    assert wait_until(10, lambda: not desktop.visible(TITLE)), "the icon did not hide the window"
    assert program.alive()
    desktop.tray.activate()
    assert wait_until(10, lambda: desktop.visible(TITLE)), "the icon did not bring it back"

    # The close box hides the window into the tray; the menu's first item brings it back.
    desktop.close_box(TITLE)
    assert wait_until(10, lambda: not desktop.visible(TITLE)), "the close box did not hide it"
    assert program.alive(), "the close box ended the program"
    desktop.tray.menu("显示窗口")
    assert wait_until(10, lambda: desktop.visible(TITLE)), "the menu did not bring it back"

    # A restarted tray host gets the icon back.
    if desktop.tray_host_restarts:
        desktop.restart_tray_host()
        assert desktop.tray.wait_for_icon(30), "the icon did not come back to the restarted host"
    if desktop.sni:
        # While the start balloon is up (30 s) the item's tooltip holds its text; then its own.
        assert wait_until(40, lambda: desktop.tray.tooltip() == "HalvenorDDNS"), \
            desktop.tray.tooltip()
    desktop.keys(TITLE, "Escape")
    assert program.wait_end() == 0


def started_from_stored_settings(desktop, standin, programs):
    """The program started with a token and host name stored, its icon in the tray and its first
    update made."""
    needs_tray(desktop)
    store_settings(TOKEN, "home.example")
    program = programs.start()
    assert program.window() is not None
    assert desktop.tray.wait_for_icon()
    assert standin.wait_for_update()
    return program


@pytest.mark.accounts(ACCOUNTS)
def test_exit_command_waits_at_most_five_seconds_for_a_hung_request(desktop, standin, programs,
                                                                    first_start):
    program = started_from_stored_settings(desktop, standin, programs)
    standin.fault(kind="hang", count=2)
    before = len(standin.requests())
    assert wait_until(10, lambda: len(standin.requests()) > before)
    started = time.monotonic()
    desktop.tray.menu("退出程序")
    assert program.wait_end(30) == 1
    assert time.monotonic() - started < 10, "the exit waited for the hung request"
    standin.clear()


@pytest.mark.accounts(ACCOUNTS)
def test_exit_command_with_no_worker_ends_at_once(desktop, standin, programs, first_start):
    program = started_from_stored_settings(desktop, standin, programs)
    program.press("stop")
    assert program.wait_for_field("start", "^enabled$")
    desktop.tray.menu("退出程序")
    assert program.wait_end(10) == 1


def test_without_a_tray_the_close_box_minimises(desktop, standin, programs, artifacts,
                                               first_start):
    if desktop.has_tray:
        pytest.skip("this desktop has a notification area")
    program = programs.start()
    assert program.window() is not None
    assert wait_until(10, lambda: desktop.visible(TITLE))
    desktop.close_box(TITLE)
    if desktop.gnome:
        # A Wayland window is not told that it was minimised: it must at least not be hidden.
        time.sleep(2)
        assert desktop.visible(TITLE), "the close box hid the window with no tray to bring it back"
        assert program.alive()
        desktop.screenshot(artifacts / "01-minimised.png")
        return
    assert wait_until(10, lambda: desktop.minimised(TITLE)), "the close box did not minimise"
    assert program.alive()
    desktop.screenshot(artifacts / "01-minimised.png")

    # Once a notification area appears, the close box hides into it again.
    tray_host = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                                  "request", "--height", "24"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
    try:
        tray = XEmbedTray()
        assert tray.wait_for_icon(30), "the icon did not come to the new tray"
        # The user brings the minimised window back (activating it, as a task bar does).
        window = run("xdotool", "search", "--name", f"^{re.escape(TITLE)}$").stdout.split()[0]
        run("xdotool", "windowactivate", "--sync", window, check=False)
        assert wait_until(10, lambda: desktop.visible(TITLE) and not desktop.minimised(TITLE))
        desktop.close_box(TITLE)
        assert wait_until(10, lambda: not desktop.visible(TITLE) and not desktop.minimised(TITLE))
        assert program.alive()
        tray.menu("退出程序")
        assert program.wait_end() == 1
    finally:
        tray_host.terminate()
        tray_host.wait(timeout=10)

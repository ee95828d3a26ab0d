"""The window and the About box at scale 2: Qt's scale factor on X11, an output scale on Wayland.
The window scales as a whole, and the screenshots (looked at by a person) show the images sharp
and no text cut."""
import re
import time

import pytest

from desktop import run
from helpers import TITLE
from standin import wait_until


def window_size(desktop):
    if desktop.wayland:
        for window in desktop._sway_windows():
            if window["name"] == TITLE:
                return window["rect"]["width"], window["rect"]["height"]
        return None
    geometry = run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(TITLE)}$",
                   "getwindowgeometry").stdout
    found = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    return (int(found.group(1)), int(found.group(2))) if found else None


def run_at(desktop, programs, artifacts, scale, label):
    environment = {} if desktop.wayland else {"QT_SCALE_FACTOR": str(scale)}
    if desktop.wayland:
        run("swaymsg", "output", "HEADLESS-1", "scale", str(scale))
    program = programs.start(f"morvex-scale-{scale}", **environment)
    assert program.window() is not None
    assert wait_until(10, lambda: window_size(desktop) is not None)
    time.sleep(1)
    size = window_size(desktop)
    desktop.screenshot(artifacts / f"{label}-window.png", TITLE)
    desktop.keys(TITLE, "Menu", "a")
    assert wait_until(20, lambda: program.windows("About morvex")), "no About box"
    time.sleep(0.5)
    desktop.screenshot(artifacts / f"{label}-about-box.png", "About morvex")
    desktop.keys("About morvex", "Return")
    desktop.keys(TITLE, "Escape")
    assert program.wait_end() == 0
    if desktop.wayland:
        run("swaymsg", "output", "HEADLESS-1", "scale", "1")
    return size


def test_window_and_about_box_at_scale_two(desktop, standin, programs, artifacts, first_start):
    if desktop.kind not in ("x11-xembed", "wayland-sni"):
        pytest.skip("scale 2 is tried on one X11 and one Wayland desktop")
    size_1 = run_at(desktop, programs, artifacts, 1, "scale-1")
    size_2 = run_at(desktop, programs, artifacts, 2, "scale-2")
    if desktop.wayland:
        # The compositor counts in the output's own units: the window keeps its size there.
        assert size_2 == size_1
        return
    assert all(abs(b - 2 * a) <= 4 for a, b in zip(size_1, size_2)), (size_1, size_2)

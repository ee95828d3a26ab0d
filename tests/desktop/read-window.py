"""Prints what the main window of a running morvex shows, read through the accessibility bus as a
screen reader reads it, one field a line ("name<TAB>text"; line breaks inside a text as " | "):
    read-window.py [FIELD]
Fields: status, ip, level, expiry, hostname, start, stop (the buttons: enabled or
disabled). With FIELD, prints only that field's text. Exits 1 when no such window is there."""
import sys

import pyatspi

TITLE = "morvex v2.0"


def main_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != "morvex":
            continue
        for window in app:
            if window is not None and window.name == TITLE:
                return window
    return None


def fields(window):
    by_role = {}
    for child in window:
        by_role.setdefault(child.getRoleName(), []).append(child)
    # The controls come in the window's creation order: the boxes drawn from markup (public
    # address, level, expiry, then the logo) are fillers; the status line is the third label.
    boxes = by_role.get("filler", [])
    labels = by_role.get("label", [])
    buttons = {b.name: b for b in by_role.get("push button", [])}

    def text_of(accessible):
        return accessible.name.replace("\n", " | ") if accessible is not None else ""

    def text_field(role):
        found = by_role.get(role, [])
        if not found:
            return ""
        text = found[0].queryText()
        return text.getText(0, text.characterCount)

    def enabled(name):
        button = buttons.get(name)
        if button is None:
            return "missing"
        return "enabled" if button.getState().contains(pyatspi.STATE_SENSITIVE) else "disabled"

    return {
        "status": text_of(labels[2] if len(labels) > 2 else None),
        "ip": text_of(boxes[0] if boxes else None),
        "level": text_of(boxes[1] if len(boxes) > 1 else None),
        "expiry": text_of(boxes[2] if len(boxes) > 2 else None),
        "hostname": text_field("text"),
        "start": enabled("启动"),
        "stop": enabled("停止"),
    }


window = main_window()
if window is None:
    sys.exit(1)
shown = fields(window)
if len(sys.argv) > 1:
    print(shown.get(sys.argv[1], ""))
else:
    for name, text in shown.items():
        print(f"{name}\t{text}")

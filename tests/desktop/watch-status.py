"""Writes what morvex's main window announces on the accessibility bus for the status line and the
public address box, one announcement a line ("seconds-since-epoch<TAB>status|ip<TAB>text"):
    watch-status.py OUTFILE
Prints "ready" once it listens.

Each announcement is one change; the text is read when the announcement arrives, so when two
changes come within milliseconds both lines may show the later text. The status line (a label;
its text always starts with a date and time) announces a text only when it differs from the last
one. The address box (the markup box described as "公网IP地址") announces every text set, even an
unchanged one (Qt 6.4 announces every accessible name set)."""
import os
import re
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import morvex_window  # noqa: E402

STATUS = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  ")

out = open(sys.argv[1], "a", buffering=1, encoding="utf-8")


def on_name_change(event):
    try:
        seen = morvex_window.looks(event.source)
    except Exception as error:  # an error other than the object's having gone
        out.write(f"{time.time():.3f}\terror\t{error}\n")
        return
    if seen is None:  # gone before it could be read: a balloon, say; nothing of the window's
        return
    role, text, description = seen
    if role == "label" and STATUS.match(text):
        field = "status"
    elif role == "filler" and description == "公网IP地址":
        field = "ip"
    else:
        return
    out.write(f"{time.time():.3f}\t{field}\t{text}\n")


pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
print("ready", flush=True)
pyatspi.Registry.start()

"""Writes what morvex's main window announces on the accessibility bus for the status line and the
public address box, one announcement a line ("seconds-since-epoch<TAB>status|ip<TAB>text"):
    watch-status.py OUTFILE
Prints "ready" once it listens.

Each announcement is one change; the text is read when the announcement arrives, so when two
changes come within milliseconds both lines may show the later text. The status line (a label;
its text always starts with a date and time) announces a text only when it differs from the last
one. The address box (the markup box described as "公网IP地址") announces every text set, even an
unchanged one (Qt 6.4 announces every accessible name set)."""
import re
import sys
import time

import pyatspi

STATUS = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  ")

out = open(sys.argv[1], "a", buffering=1, encoding="utf-8")


def on_name_change(event):
    try:
        source = event.source
        role = source.getRoleName()
        text = source.name or ""
        if role == "label" and STATUS.match(text):
            field = "status"
        elif role == "filler" and source.description == "公网IP地址":
            field = "ip"
        else:
            return
    except Exception as error:  # a window going away while it is read
        out.write(f"{time.time():.3f}\terror\t{error}\n")
        return
    out.write(f"{time.time():.3f}\t{field}\t{text}\n")


pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
print("ready", flush=True)
pyatspi.Registry.start()

"""Prints what the main window of a running morvex shows, read through the accessibility bus as a
screen reader reads it, one field a line ("name<TAB>text"; line breaks inside a text as " | "):
    read-window.py [FIELD]
Fields: status, ip, level, expiry, hostname, token (a password field reads back as ''), start,
stop (the buttons: enabled or disabled), logo. With FIELD, prints only that field's text. Exits 1
when no such window is there."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import morvex_window  # noqa: E402

window = morvex_window.main_window()
if window is None:
    sys.exit(1)
shown = morvex_window.fields(window)
if len(sys.argv) > 1:
    print(shown.get(sys.argv[1], ""))
else:
    for name, text in shown.items():
        print(f"{name}\t{text}")

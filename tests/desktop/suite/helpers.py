"""What several desktop tests look at: the program's files, its debug channel, sanitizer reports."""
import os
import pathlib
import re

TITLE = "morvex v2.0"
STATUS_OK = r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  同步成功$"
KEYRING_MARKER = "token=(kept in the desktop keyring)"


def settings_file():
    return (pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "Local AppWizard-Generated Applications"
            / "morvex.conf")


def autostart_entry():
    return pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "autostart" / "morvex.desktop"


def forget_settings():
    """A first start: no settings and no auto-start entry (the keyring may keep an old token,
    which no marker points at any more)."""
    for path in (settings_file(), autostart_entry()):
        path.unlink(missing_ok=True)


def store_settings(token, hostname):
    """Settings as an earlier run left them, the token in clear (as from an older setup): the
    program uses it and moves it into the keyring."""
    settings_file().parent.mkdir(parents=True, exist_ok=True)
    settings_file().write_text(f"[morvex]\ntoken={token}\nhostname={hostname}\n")


def debug_channel(pid=None):
    """The program's lines in the debug channel, or None when it is not captured here."""
    log = os.environ.get("MORVEX_DEBUG_CHANNEL")
    if not log:
        return None
    lines = [line for line in open(log, errors="replace") if "morvex[" in line]
    if pid is not None:
        lines = [line for line in lines if f"morvex[{pid}]" in line]
    return "".join(lines)


SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|"
                       r"SUMMARY: [A-Za-z]+Sanitizer")


def sanitizer_reports(texts):
    return [text for text in texts if SANITIZER.search(text)]


def files_containing(needle, *roots):
    found = []
    for root in roots:
        for path in pathlib.Path(root).rglob("*"):
            try:
                if path.is_file() and not path.is_symlink() and needle.encode() in path.read_bytes():
                    found.append(str(path))
            except OSError:
                continue
    return found

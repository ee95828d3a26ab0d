"""morvex's main window as a screen reader sees it on the accessibility bus: each control found
by a name or description that does not change with what it shows (the buttons by their words,
the edits by their labels, the boxes that show the service's words by their descriptions, the
logo as the link "morvex"), never by its place. Used by the desktop tests and read-window.py."""
import pyatspi
from gi.repository import GLib

TITLE = "morvex v2.0"

# field: (role, "name" or "description", the name or description)
CONTROLS = {
    "token": ("password text", "name", "TOKEN"),
    "hostname": ("text", "name", "域名"),
    "start": ("push button", "name", "启动"),
    "stop": ("push button", "name", "停止"),
    "status": ("label", "description", "状态"),
    "ip": ("filler", "description", "公网IP地址"),
    "level": ("filler", "description", "服务级别"),
    "expiry": ("filler", "description", "到期日期"),
    "logo": ("link", "name", "morvex"),
}


# What the accessibility bus answers for an object that has gone, as a screen reader meets it when
# a window closes while it is read: Qt serves a window's objects only while the window exists, and
# a program that ended (or ends while it is asked) serves none. Any other error, a program that
# does not answer in time among them, still stops the reading.
GONE = ("No such object path", "org.freedesktop.DBus.Error.UnknownObject",
        "The application no longer exists", "org.freedesktop.DBus.Error.ServiceUnknown",
        "Message recipient disconnected from message bus without replying")


def gone(error):
    """True when an error of the accessibility bus says that the object asked has gone."""
    return isinstance(error, GLib.GError) and any(text in error.message for text in GONE)


def read(accessible, reading, otherwise=None):
    """reading(accessible), or `otherwise` once the accessible has gone (before or while it is
    read). Every reading of the window goes through here, so no caller meets the error of a
    control that vanished."""
    if accessible is None:
        return otherwise
    try:
        return reading(accessible)
    except GLib.GError as error:
        if gone(error):
            return otherwise
        raise


def children(accessible):
    """The objects inside `accessible` that are still there (none once it has gone: its count of
    children then reads as -1)."""
    found = []
    for i in range(max(read(accessible, lambda a: a.childCount, 0), 0)):
        child = read(accessible, lambda a: a.getChildAtIndex(i))
        if child is not None:
            found.append(child)
    return found


def looks(accessible):
    """(role, name, description) of an object, or None once it has gone. The role comes first:
    a gone object still answers its name and description as '', but not its role."""
    return read(accessible, lambda a: (a.getRoleName(), a.name or "", a.description or ""))


def has_state(accessible, state):
    """True while the object is there and in that state (a pyatspi.STATE_...)."""
    return read(accessible, lambda a: a.getState().contains(state), False)


def application(pid=None):
    """The running morvex on the accessibility bus (the copy with that process id, if given), or
    None."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        seen = looks(app)
        if seen is None or seen[1] != "morvex":
            continue
        if pid is None or read(app, lambda a: a.get_process_id()) == pid:
            return app
    return None


def windows(name=None, pid=None):
    """morvex's top-level windows (with the name given, if any)."""
    found = []
    for window in children(application(pid)):
        seen = looks(window)
        if seen is not None and (name is None or seen[1] == name):
            found.append(window)
    return found


def main_window(pid=None):
    found = windows(TITLE, pid)
    return found[0] if found else None


def control(window, field):
    """The control of the main window for one of CONTROLS, or None."""
    role, key, wanted = CONTROLS[field]
    for child in children(window):
        seen = looks(child)
        if seen is not None and seen[0] == role and seen[1 if key == "name" else 2] == wanted:
            return child
    return None


def _shown(accessible):
    role = accessible.getRoleName()
    if role in ("text", "password text"):
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    if role == "push button":
        return "enabled" if accessible.getState().contains(pyatspi.STATE_SENSITIVE) else "disabled"
    return accessible.name or ""


def text_of(accessible):
    """What a control shows: an edit's text, a button's state, a box's or label's words; None
    once it has gone."""
    return read(accessible, _shown)


def fields(window):
    """Every field's text, line breaks inside a text shown as " | "; "missing" for a field whose
    control is not there."""
    shown = {}
    for field in CONTROLS:
        text = text_of(control(window, field))
        shown[field] = "missing" if text is None else text.replace("\n", " | ")
    return shown


def _walk(accessible, role):
    """(object, name) of every object of that role inside `accessible` still there, however
    deep, in order."""
    for child in children(accessible):
        seen = looks(child)
        if seen is None:
            continue
        if seen[0] == role:
            yield child, seen[1]
        yield from _walk(child, role)


def descendants(accessible, role):
    """Every control of that role inside `accessible`, however deep, in order."""
    return [child for child, _ in _walk(accessible, role)]


def names(accessible, role):
    """The names of every control of that role inside `accessible`, however deep, in order, each
    read with its role (so that a control that has gone since is left out, not read as '')."""
    return [name for _, name in _walk(accessible, role)]


def press(accessible, action="Press"):
    """Runs one of the control's accessible actions, as a screen reader's user would."""
    actions = accessible.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == action:
            actions.doAction(i)
            return
    raise LookupError(f"{accessible.name!r} has no action {action!r}")


def type_into(accessible, text):
    """Replaces an edit's text, as a screen reader's user types it."""
    accessible.queryEditableText().setTextContents(text)

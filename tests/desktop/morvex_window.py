"""morvex's main window as a screen reader sees it on the accessibility bus: each control found
by a name or description that does not change with what it shows (the buttons by their words,
the edits by their labels, the boxes that show the service's words by their descriptions, the
logo as the link "morvex"), never by its place. Used by the desktop tests and read-window.py."""
import pyatspi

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


def application(pid=None):
    """The running morvex on the accessibility bus (the copy with that process id, if given), or
    None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "morvex":
            continue
        try:
            if pid is None or app.get_process_id() == pid:
                return app
        except Exception:  # a copy going away while it is asked
            continue
    return None


def windows(name=None, pid=None):
    """morvex's top-level windows (with the name given, if any)."""
    app = application(pid)
    if app is None:
        return []
    found = []
    for window in app:
        if window is not None and (name is None or window.name == name):
            found.append(window)
    return found


def main_window(pid=None):
    found = windows(TITLE, pid)
    return found[0] if found else None


def control(window, field):
    """The control of the main window for one of CONTROLS, or None."""
    role, key, wanted = CONTROLS[field]
    for child in window:
        if child is None or child.getRoleName() != role:
            continue
        if (child.name if key == "name" else child.description) == wanted:
            return child
    return None


def text_of(accessible):
    """What a control shows: an edit's text, a button's state, a box's or label's words."""
    role = accessible.getRoleName()
    if role in ("text", "password text"):
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    if role == "push button":
        return "enabled" if accessible.getState().contains(pyatspi.STATE_SENSITIVE) else "disabled"
    return accessible.name or ""


def fields(window):
    """Every field's text, line breaks inside a text shown as " | "."""
    shown = {}
    for field in CONTROLS:
        found = control(window, field)
        shown[field] = "missing" if found is None else text_of(found).replace("\n", " | ")
    return shown


def descendants(accessible, role):
    """Every control of that role inside `accessible`, however deep, in order."""
    found = []
    for child in accessible:
        if child is None:
            continue
        if child.getRoleName() == role:
            found.append(child)
        found.extend(descendants(child, role))
    return found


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

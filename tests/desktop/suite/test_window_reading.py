"""The window reading the suite shares (morvex_window.py), on every kind of desktop: a window that
goes while it is read (the About box, closed after its controls were found) reads as gone, from
the window itself to each of its controls, where the accessibility bus answers "No such object
path"; the window that stays reads on. Only the error of an object that has gone is taken as
gone."""
import pyatspi
import pytest
from gi.repository import GLib

import morvex_window
from helpers import TITLE
from standin import wait_until

ABOUT = "About morvex"


def test_a_window_that_went_reads_as_gone(desktop, programs, first_start):
    program = programs.start()
    assert program.window() is not None
    desktop.keys(TITLE, "Menu", "a")
    assert wait_until(20, lambda: program.windows(ABOUT)), "no About box"
    box = program.windows(ABOUT)[0]
    controls = morvex_window.children(box)
    assert [morvex_window.looks(c)[0] for c in controls] == ["image", "label", "label",
                                                              "push button"]
    assert morvex_window.names(box, "label")[0].startswith("morvex, Version ")

    desktop.keys(ABOUT, "Return")
    assert wait_until(10, lambda: not program.windows(ABOUT)), "the About box stayed"
    # Everything of the box, as the suite reads it, now reads as gone; no reading raises.
    assert morvex_window.looks(box) is None
    assert morvex_window.children(box) == []
    assert morvex_window.descendants(box, "label") == []
    assert morvex_window.names(box, "label") == []
    assert not morvex_window.has_state(box, pyatspi.STATE_SHOWING)
    assert set(morvex_window.fields(box).values()) == {"missing"}
    for gone in controls:
        assert morvex_window.looks(gone) is None
        assert morvex_window.text_of(gone) is None
        assert morvex_window.names(gone, "label") == []
    # The main window reads on as before.
    assert (program.field("start"), program.field("stop")) == ("enabled", "disabled")
    assert morvex_window.fields(program.window())["level"] == "服务级别：免费"
    desktop.keys(TITLE, "Escape")
    assert program.wait_end() == 0


# (message, whether it says the object has gone): what the bus answers for an object of a window
# that closed or of a program that ended; and errors that say something else, which still fail.
ERRORS = [
    ("No such object path '/org/a11y/atspi/accessible/2147483675'", True),
    ("GDBus.Error:org.freedesktop.DBus.Error.UnknownObject: no object here", True),
    ("The application no longer exists", True),
    ("org.freedesktop.DBus.Error.ServiceUnknown: The name :1.42 was not provided by any .service "
     "files", True),
    ("Message recipient disconnected from message bus without replying", True),
    ("Did not receive a reply. Possible causes include: the remote application did not send a "
     "reply", False),
    ("Timeout was reached", False),
    ("org.freedesktop.DBus.Error.UnknownMethod: No such interface 'org.a11y.atspi.Text'", False),
]


@pytest.mark.parametrize("message, is_gone", ERRORS)
def test_only_an_object_gone_reads_as_gone(message, is_gone):
    error = GLib.GError.new_literal(GLib.quark_from_string("atspi_error"), message, 1)

    def reading(_):
        raise error

    if is_gone:
        assert morvex_window.read(object(), reading, "gone") == "gone"
    else:
        with pytest.raises(GLib.GError):
            morvex_window.read(object(), reading, "gone")

"""The desktop the suite runs on, of one kind (see desktop-session.sh): its windows as the window
system shows them, keys, screenshots, its notification area and its notifications."""
import json
import os
import pathlib
import re
import signal
import subprocess
import time

import dbus

from standin import wait_until

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True, timeout=60)


# X11 key names the tests use, as keysyms for GNOME's remote desktop interface.
KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Menu": 0xFF67, "a": 0x61, "alt": 0xFFE9,
           "F4": 0xFFC1}


class Desktop:
    def __init__(self, kind, artifacts):
        self.kind = kind
        self.artifacts = artifacts
        self.gnome = kind.startswith("gnome")
        self.wayland = kind.startswith("wayland") or self.gnome
        self.has_tray = kind not in ("no-tray", "gnome-no-tray")
        self.sni = kind.endswith("-sni") or kind == "gnome"
        # GNOME Shell runs the notification area inside itself: it cannot be restarted alone.
        self.tray_host_restarts = not self.gnome
        self._remote = None
        if self.sni:
            self.tray = SniTray()
        elif self.has_tray:
            self.tray = XEmbedTray()
        else:
            self.tray = None

    # --- windows as the window system sees them ---------------------------------------------
    def _sway_windows(self):
        tree = json.loads(run("swaymsg", "-t", "get_tree").stdout)
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("name"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(tree)
        return found

    def _x11_window(self, title, visible_only=True):
        command = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else [])
        ids = run(*command, "--name", f"^{re.escape(title)}$", check=False).stdout.split()
        return ids[0] if ids else None

    def visible(self, title):
        """True while a window with this title is shown (mapped, not minimised)."""
        if self.gnome:
            # Nothing asks GNOME Shell for its windows from outside; the program's own account
            # of them, on the accessibility bus, says whether it shows one.
            import morvex_window
            import pyatspi
            return any(morvex_window.has_state(window, pyatspi.STATE_SHOWING)
                       for window in morvex_window.windows(title))
        if self.wayland:
            return any(w["name"] == title and w.get("visible") for w in self._sway_windows())
        return self._x11_window(title) is not None

    def minimised(self, title):
        """True when the window manager holds the window iconified (X11)."""
        window = self._x11_window(title, visible_only=False)
        if window is None:
            return False
        return "Iconic" in run("xprop", "-id", window, "WM_STATE", check=False).stdout

    def focus(self, title):
        if self.gnome:
            # The shell may still, or again, show its overview, which would take the keys; out
            # of it, the window that opened last has the focus.
            run("gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Set",
                "org.gnome.Shell", "OverviewActive", "<false>", check=False)
            time.sleep(0.5)
            return
        if self.wayland:
            run("swaymsg", f'[title="^{re.escape(title)}$"] focus', check=False)
            time.sleep(0.3)
        else:
            window = self._x11_window(title)
            if window:
                run("xdotool", "windowactivate", "--sync", window, check=False)

    def keys(self, title, *keys):
        """Presses keys (X11 keysym names) in the window with this title, or, with no title, in
        whatever window has the focus."""
        if title is not None:
            self.focus(title)
        if self.gnome:
            self._gnome_keys(keys)
        elif self.wayland:
            # One wtype for the whole sequence: each call adds and removes a keyboard, which
            # closes a popup opened by the keys before.
            command = ["wtype", "-s", "150"]
            for key in keys:
                command += ["-k", key, "-s", "300"]
            run(*command)
        else:
            run("xdotool", "key", "--delay", "150", *keys)

    def _gnome_keys(self, keys):
        """Keys through GNOME's remote desktop interface, as a remote keyboard types them."""
        interface = "org.gnome.Mutter.RemoteDesktop.Session"
        if self._remote is None:
            bus = dbus.SessionBus()
            desk = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
            path = desk.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
            self._remote = bus.get_object("org.gnome.Mutter.RemoteDesktop", path)
            self._remote.Start(dbus_interface=interface)
            # The session's first key only sets its keyboard up and reaches no window: a Shift.
            for pressed in (True, False):
                self._remote.NotifyKeyboardKeysym(dbus.UInt32(0xFFE1), pressed,
                                                  dbus_interface=interface)
            time.sleep(0.5)
        for key in keys:
            held = [KEYSYMS[part] for part in key.split("+")]
            for sym in held:
                self._remote.NotifyKeyboardKeysym(dbus.UInt32(sym), True, dbus_interface=interface)
            for sym in reversed(held):
                self._remote.NotifyKeyboardKeysym(dbus.UInt32(sym), False, dbus_interface=interface)
            time.sleep(0.3)

    def close_box(self, title):
        """What the window's close box does: Alt+F4 on X11 and GNOME, the compositor's kill on
        sway."""
        if self.gnome:
            self.keys(title, "alt+F4")
        elif self.wayland:
            run("swaymsg", f'[title="^{re.escape(title)}$"] kill')
        else:
            self.keys(title, "alt+F4")

    def screenshot(self, path, title=None):
        path = pathlib.Path(path)
        if self.gnome:
            self.focus(title)
            # The shell takes screenshots only for the name of its own screenshot tool.
            bus = dbus.SessionBus()
            bus.request_name("org.gnome.Screenshot")
            shell = bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
            shell.Screenshot(False, False, str(path), dbus_interface="org.gnome.Shell.Screenshot")
        elif self.wayland:
            geometry = []
            if title:
                for window in self._sway_windows():
                    if window["name"] == title:
                        r = window["rect"]
                        geometry = ["-g", f"{r['x']},{r['y']} {r['width']}x{r['height']}"]
            run("grim", *geometry, str(path), check=False)
        else:
            window = self._x11_window(title) if title else None
            run("import", "-window", window or "root", str(path), check=False)

    # --- the tray host ------------------------------------------------------------------------
    def restart_tray_host(self):
        pid_file = pathlib.Path(os.environ["XDG_RUNTIME_DIR"]) / "tray-host.pid"
        old = int(pid_file.read_text())
        os.kill(old, signal.SIGTERM)
        wait_until(10, lambda: not pathlib.Path(f"/proc/{old}").exists())
        time.sleep(1)
        log = open(self.artifacts / "tray-host.log", "ab")
        host = subprocess.Popen(["sh", "-c", os.environ["MORVEX_TRAY_HOST"]], stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)
        pid_file.write_text(str(host.pid))
        if self.sni:
            wait_until(30, self.tray.host_registered)


class XEmbedTray:
    """An XEmbed tray (trayer): the icon is a small window of the program's, clicked with the
    pointer; its menu is a popup answered from the keyboard."""

    def icon(self):
        for window in run("xdotool", "search", "--class", "morvex", check=False).stdout.split():
            geometry = run("xdotool", "getwindowgeometry", window, check=False).stdout
            size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            if size and int(size.group(1)) <= 48 and int(size.group(2)) <= 48:
                return window
        return None

    def wait_for_icon(self, seconds=20):
        return wait_until(seconds, lambda: self.icon() is not None)

    def activate(self):
        """The icon's command: a double click."""
        run("xdotool", "mousemove", "--window", self.icon(), "4", "4", "click", "--repeat", "2",
            "--delay", "80", "1")

    @staticmethod
    def _shown_windows():
        return set(run("xdotool", "search", "--onlyvisible", "--class", "morvex",
                       check=False).stdout.split())

    def menu(self, label, opened=None):
        """Chooses an entry of the icon's menu; `opened` runs while the menu is up."""
        steps = {"显示窗口": ["Down", "Return"], "立即更新": ["Down", "Down", "Return"],
                 "退出程序": ["Down", "Down", "Down", "Return"]}[label]
        before = self._shown_windows()
        run("xdotool", "mousemove", "--window", self.icon(), "4", "4", "click", "3")
        # The keys go to the menu only once it is up (a window of its own), which may take a
        # while on a busy machine.
        if not wait_until(10, lambda: self._shown_windows() - before):
            raise AssertionError("the icon's menu did not open")
        time.sleep(0.2)
        if opened is not None:
            opened()
        run("xdotool", "key", "--delay", "150", *steps)

    def tooltip(self):
        return None  # an XEmbed icon keeps its tooltip to itself


class SniTray:
    """A StatusNotifierItem host: the icon is the program's item on the session bus, activated
    and its menu clicked over D-Bus, as the host does when the user clicks."""

    def __init__(self):
        self.bus = dbus.SessionBus()

    def host_registered(self):
        try:
            watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
            return bool(watcher.Get(WATCHER, "IsStatusNotifierHostRegistered",
                                    dbus_interface=dbus.PROPERTIES_IFACE))
        except dbus.DBusException:
            return False

    def item(self):
        """(bus name, object path) of the program's item, or None."""
        try:
            watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
            items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                dbus_interface=dbus.PROPERTIES_IFACE)
        except dbus.DBusException:
            return None
        # The program's is the only item on the test desktop. waybar and xfce note it as
        # "NAME/PATH", GNOME's extension as "NAME@/PATH".
        for entry in items:
            name, _, path = str(entry).replace("@/", "/", 1).partition("/")
            return name, "/" + path
        return None

    def _object(self, item):
        return self.bus.get_object(item[0], item[1])

    def _property(self, item, name):
        return self._object(item).Get(ITEM, name, dbus_interface=dbus.PROPERTIES_IFACE)

    def icon(self):
        return self.item()

    def wait_for_icon(self, seconds=20):
        return wait_until(seconds, lambda: self.item() is not None)

    def _call(self, name, path, method, *arguments):
        # gdbus sends exactly the types the methods declare (a variant as "<0>").
        run("gdbus", "call", "--session", "--dest", name, "--object-path", path, "--method",
            method, *arguments)

    def activate(self):
        """The host's activation of the icon: a click."""
        name, path = self.item()
        self._call(name, path, f"{ITEM}.Activate", "0", "0")

    def tooltip(self):
        tooltip = self._property(self.item(), "ToolTip")
        return str(tooltip[2])  # (icon name, icon pixmaps, title, text)

    def menu_labels(self):
        return [label for label, _ in self._entries()]

    def _entries(self):
        item = self.item()
        menu = self.bus.get_object(item[0], str(self._property(item, "Menu")))
        _, layout = menu.GetLayout(0, -1, [], dbus_interface="com.canonical.dbusmenu")
        entries = []
        for child in layout[2]:
            entry_id, properties = child[0], child[1]
            if "label" in properties:
                entries.append((str(properties["label"]), int(entry_id)))
        return entries

    def menu(self, label, opened=None):
        """A click on an entry of the icon's menu, as the host reports it (the host shows no menu
        for `opened` to see)."""
        item = self.item()
        entry = dict(self._entries())[label]
        self._call(item[0], str(self._property(item, "Menu")), "com.canonical.dbusmenu.Event",
                   str(entry), "clicked", "<0>", "0")


class NotificationWatch:
    """Every desktop notification asked for on the session bus from now on."""

    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
            stdout=open(path, "w"), stderr=subprocess.STDOUT)
        time.sleep(0.5)

    def text(self):
        return pathlib.Path(self.path).read_text(errors="replace")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)

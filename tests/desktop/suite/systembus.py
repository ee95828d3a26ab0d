"""A private system bus of the test's own (a real dbus-daemon), on which the test speaks as logind:
the program under test is pointed at it with DBUS_SYSTEM_BUS_ADDRESS."""
import os
import pathlib
import shutil
import subprocess
import tempfile

import dbus
import dbus.lowlevel

from standin import wait_until

LOGIND = "org.freedesktop.login1"
CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path={socket}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
"""


class PrivateSystemBus:
    def __init__(self):
        # A socket's path has room for about 100 bytes: in the session's short runtime folder.
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="system-bus-",
                                                    dir=os.environ.get("XDG_RUNTIME_DIR")))
        self.socket = self.folder / "socket"
        config = self.folder / "system-bus.conf"
        config.write_text(CONFIG.format(socket=self.socket))
        self.process = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(10, self.socket.exists):
            raise RuntimeError("the private system bus did not start")
        self.address = f"unix:path={self.socket}"
        self._logind = None

    def act_as_logind(self):
        """Owns logind's name on this bus, as logind does."""
        self._logind = dbus.bus.BusConnection(self.address)
        self._logind.request_name(LOGIND)

    def prepare_for_sleep(self, sleeping):
        """logind's signal: True as the machine goes to sleep, False once it is back."""
        signal = dbus.lowlevel.SignalMessage("/org/freedesktop/login1",
                                             "org.freedesktop.login1.Manager", "PrepareForSleep")
        signal.append(sleeping, signature="b")
        self._logind.send_message(signal)
        self._logind.flush()

    def stop(self):
        if self._logind is not None:
            self._logind.close()
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)

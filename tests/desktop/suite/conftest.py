"""Fixtures of the desktop suite: the desktop it runs on (started by with-desktop.sh --kind), the
stand-in service, and the program. Run it inside with-desktop.sh:
    /usr/bin/python3 -m pytest tests/desktop/suite --morvex PROGRAM --standin STANDIN
Every kind of desktop runs the same suite; what a kind cannot do is skipped with its reason."""
import os
import pathlib
import shutil
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from desktop import Desktop  # noqa: E402
from helpers import forget_settings, sanitizer_reports  # noqa: E402
from program import Programs  # noqa: E402
from standin import StandIn  # noqa: E402
from systembus import PrivateSystemBus  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--morvex", required=True, help="the program under test")
    parser.addoption("--standin", required=True, help="the stand-in service")


@pytest.fixture(scope="session")
def desktop():
    return Desktop(os.environ.get("MORVEX_DESKTOP_KIND", "x11-xembed"),
                   pathlib.Path(os.environ["MORVEX_ARTIFACTS"]))


@pytest.fixture
def artifacts(desktop, request):
    """A folder of this test's own for its screenshots and logs."""
    folder = desktop.artifacts / request.node.name
    shutil.rmtree(folder, ignore_errors=True)  # nothing left from an earlier run
    folder.mkdir(parents=True)
    return folder


@pytest.fixture
def standin(request, artifacts):
    """The stand-in service on 127.0.0.1:8080 and 127.0.0.2:8080 with the demo account, and, with
    @pytest.mark.accounts([...]), those accounts too."""
    marker = request.node.get_closest_marker("accounts")
    service = StandIn(request.config.getoption("--standin"), artifacts,
                      marker.args[0] if marker else [])
    yield service
    service.stop()


@pytest.fixture
def programs(request, desktop, artifacts):
    """Starts copies of the program; whatever still runs at the end is killed, and no copy may
    have a sanitizer report in its output."""
    started = Programs(request.config.getoption("--morvex"), desktop, artifacts)
    yield started
    started.kill_all()
    assert sanitizer_reports(started.logs()) == []


@pytest.fixture
def system_bus():
    """A private system bus, on which the test speaks as logind."""
    bus = PrivateSystemBus()
    yield bus
    bus.stop()


@pytest.fixture
def first_start():
    """No settings and no auto-start entry, as on a first start."""
    forget_settings()


def pytest_configure(config):
    config.addinivalue_line("markers", "accounts(list): stand-in accounts besides the demo one")

"""The built phystest under real X11 window managers in Xvfb, openbox and muffin (Cinnamon's):
what a task bar or a pager asks of the manager for the window, a minimise or a shade (roll-up),
is undone, and the window is back in its normal state, shown.

Needs Debian's openbox, muffin, cinnamon-settings-daemon (the settings muffin reads), dbus-daemon
and at-spi2-core.

Usage: test_wmstates.py PATH_TO_PHYSTEST [unittest options]
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspibus import start_buses, start_daemon  # noqa: E402
from phystestwindow import SCREEN, WM_CLASS  # noqa: E402
from Xlib import X, Xatom, protocol  # noqa: E402
from xsession import Program, XServer, end_process, wait_until  # noqa: E402

PHYSTEST = None  # set from the command line
TIMEOUT = 15.0

# muffin 6, built for Wayland too, takes X11 or Wayland from the login session and ends at
# start where there is none, as under Xvfb: it is told which.
MANAGERS = {"openbox": ["openbox", "--sm-disable"], "muffin": ["muffin", "--x11"]}
NORMAL_STATE, ICONIC_STATE = 1, 3
ADD = 1
FROM_PAGER = 2


class WindowManagerStates(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="phystest-wm-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.log = open(os.path.join(self.tmp, "log"), "wb")
        self.addCleanup(self.log.close)

    def start_manager(self, name):
        env = dict(os.environ, HOME=self.tmp, XDG_CONFIG_HOME=self.tmp, XDG_RUNTIME_DIR=self.tmp,
                   XDG_CACHE_HOME=self.tmp, GSETTINGS_BACKEND="memory")
        env.pop("WAYLAND_DISPLAY", None)
        env = start_buses(self.tmp, env, self.log, self.addCleanup)
        server = XServer(*SCREEN)
        self.addCleanup(server.close)
        env.update(server.env)
        wm_log = os.path.join(self.tmp, f"{name}.log")
        with open(wm_log, "wb") as log:
            wm = start_daemon(MANAGERS[name], env, log)
        self.addCleanup(end_process, wm)
        check = server.atom("_NET_SUPPORTING_WM_CHECK")
        wait_until(lambda: server.root.get_full_property(check, 0) is not None
                   or wm.poll() is not None, TIMEOUT, name)
        if wm.poll() is not None:
            with open(wm_log, "rb") as log:
                self.fail(f"{name} ended at start with status {wm.returncode}:\n"
                          + log.read().decode(errors="replace"))
        return server, env

    def plain_window(self, server):
        """A window of the test's own, which the manager minimises and shades as asked."""
        window = server.root.create_window(0, 0, 200, 100, 0, X.CopyFromParent, X.InputOutput,
                                           X.CopyFromParent, background_pixel=0)
        window.set_wm_name("plain")
        window.set_wm_class("plain", "Plain")
        window.map()
        server.display.sync()
        wait_until(lambda: self.state(server, window)["wm_state"] == NORMAL_STATE, TIMEOUT,
                   "the manager to manage the plain window")
        return window

    @staticmethod
    def state(server, window):
        net = window.get_full_property(server.atom("_NET_WM_STATE"), Xatom.ATOM)
        wm = window.get_full_property(server.atom("WM_STATE"), server.atom("WM_STATE"))
        return {"wm_state": wm.value[0] if wm else None,
                "net": {server.display.get_atom_name(a) for a in (net.value if net else [])},
                "viewable": window.get_attributes().map_state == X.IsViewable}

    @staticmethod
    def ask(server, window, type_name, data):
        """Asks the manager for a change of the window's state, as a task bar or pager does."""
        event = protocol.event.ClientMessage(window=window, client_type=server.atom(type_name),
                                             data=(32, (data + [0] * 5)[:5]))
        server.root.send_event(event,
                               event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        server.display.sync()

    def test_minimise_and_shade_are_undone(self):
        requests = {
            "minimise": (("WM_CHANGE_STATE", [ICONIC_STATE]),
                         lambda s: s["wm_state"] == ICONIC_STATE),
            "shade": (("_NET_WM_STATE", [ADD, None, 0, FROM_PAGER]),
                      lambda s: "_NET_WM_STATE_SHADED" in s["net"]),
        }
        for name in MANAGERS:
            server, env = self.start_manager(name)
            with Program(server, [PHYSTEST], env=env, wm_class=WM_CLASS) as app:
                app.wait_for_main_window()
                for what, ((type_name, data), done) in requests.items():
                    with self.subTest(manager=name, request=what):
                        data = [server.atom("_NET_WM_STATE_SHADED") if d is None else d
                                for d in data]
                        plain = self.plain_window(server)
                        # The manager takes requests in turn: once the plain window has done
                        # as asked, it has been asked of the program's too.
                        self.ask(server, app.main_window, type_name, data)
                        self.ask(server, plain, type_name, data)
                        wait_until(lambda: done(self.state(server, plain)), TIMEOUT,
                                   f"{name} to {what} the plain window")

                        def normal():
                            s = self.state(server, app.main_window)
                            return (s["wm_state"] == NORMAL_STATE and s["viewable"]
                                    and not s["net"] & {"_NET_WM_STATE_HIDDEN",
                                                        "_NET_WM_STATE_SHADED"})
                        try:
                            wait_until(normal, TIMEOUT, "the window back in its normal state")
                        except TimeoutError as e:
                            self.fail(f"{e}: {self.state(server, app.main_window)}\n"
                                      f"{app.output()}")
                        plain.destroy()
                self.assertTrue(app.running(), app.output())


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

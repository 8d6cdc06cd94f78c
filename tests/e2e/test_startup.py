"""The built phystest where the start-up environment or the desktop works against it: no
display, closed or broken standard streams, a session bus that never answers, low limits of
memory and descriptors, windows destroyed by another X client, a paste with nothing on the
clipboard, an executable name that gives an empty title. Each case checks the exit status, what
is printed and that the program keeps going where it should.

Usage: test_startup.py PATH_TO_PHYSTEST [unittest options]
"""

import glob
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspibus import start_reporting_address  # noqa: E402
from phystestwindow import EXIT, MEMO, NEXT, WM_CLASS, dismiss_box, settled_capture  # noqa: E402
from xsession import Program, XServer, end_process, wait_until  # noqa: E402

PHYSTEST = None  # set from the command line
# With PHYSTEST_STARTUP_TRANSCRIPT=1 it prints how long a start took where it is measured.
TRANSCRIPT = os.environ.get("PHYSTEST_STARTUP_TRANSCRIPT") == "1"

# Starts the program with the standard streams named closed, or with standard error a pipe
# nobody reads any more; Python ignores SIGPIPE, which the program would inherit, so it is put
# back first.
STREAMS_WRAPPER = """
import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
if sys.argv[1] == "unread":
    reader, writer = os.pipe()
    os.close(reader)
    os.dup2(writer, 2)
else:
    for fd in sys.argv[1].split(","):
        os.close(int(fd))
os.execv(sys.argv[2], sys.argv[2:])
"""

# An unknown locale makes Qt warn at a key press; no XDG_RUNTIME_DIR makes it warn at start.
WARNING_ENV = {"XDG_RUNTIME_DIR": None, "LC_ALL": "xx_XX.UTF-8"}


def without_display_env(**changes):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
    env.update(changes)
    return env


NOBODY = 65534


def tasks_of(uid):
    """How many threads the user runs, which its limit of processes counts."""
    count = 0
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.stat(f"/proc/{entry}").st_uid == uid:
                count += len(os.listdir(f"/proc/{entry}/task"))
        except OSError:
            pass
    return count


def readable_copy(path):
    """A copy of the file that every user may read, for a client started as another user."""
    fd, copy = tempfile.mkstemp(prefix="xauth-")
    with open(path, "rb") as f:
        os.write(fd, f.read())
    os.fchmod(fd, 0o644)
    os.close(fd)
    return copy


class NoDisplayTest(unittest.TestCase):
    def test_one_line_and_status_1(self):
        with tempfile.TemporaryDirectory() as runtime:
            cases = (
                ("no DISPLAY", without_display_env()),
                ("DISPLAY with no server", without_display_env(DISPLAY=":65012")),
                ("Wayland forced, no compositor",
                 without_display_env(QT_QPA_PLATFORM="wayland", XDG_RUNTIME_DIR=runtime)),
            )
            for name, env in cases:
                with self.subTest(name):
                    done = subprocess.run([PHYSTEST], env=env, cwd=runtime, capture_output=True,
                                          stdin=subprocess.DEVNULL, timeout=60)
                    err = done.stderr.decode(errors="replace")
                    # A signal, SIGABRT with its core dump say, shows as a negative status.
                    self.assertEqual(done.returncode, 1, err)
                    self.assertEqual(done.stdout, b"")
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertIn("no display", err)
                    self.assertIn(f"xvfb-run -a {PHYSTEST}", err)
                    self.assertEqual(os.listdir(runtime), [], "left files behind")


    def test_wayland_display_without_qt_plugin(self):
        """On a Wayland display and no X one, with Qt's Wayland plugin taken out of its plugin
        folder (in a mount namespace of the test's own), the line names the plugin; with the
        display's socket gone, it says again that there is no display."""
        platforms = glob.glob("/usr/lib/*/qt6/plugins/platforms")
        namespace = ["unshare", "--map-root-user", "--mount"]
        if len(platforms) != 1 or subprocess.run(namespace + ["true"]).returncode != 0:
            self.skipTest("needs Debian's Qt plugin folder and a mount namespace")
        with tempfile.TemporaryDirectory() as runtime, tempfile.TemporaryDirectory() as standin:
            for name in os.listdir(platforms[0]):
                if "wayland" not in name:
                    shutil.copy(os.path.join(platforms[0], name), standin)
            display = socket.socket(socket.AF_UNIX)
            display.bind(os.path.join(runtime, "wayland-7"))
            display.listen()
            env = without_display_env(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="wayland-7",
                                      XDG_SESSION_TYPE="wayland")

            def one_line():
                done = subprocess.run(
                    namespace + ["sh", "-c", 'mount --bind "$0" "$1" && exec "$2"',
                                 standin, platforms[0], PHYSTEST],
                    env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
                err = done.stderr.decode(errors="replace")
                self.assertEqual(done.returncode, 1, err)
                self.assertEqual(len(err.splitlines()), 1, err)
                return err

            self.assertIn("Qt's Wayland plugin is missing", one_line())
            self.assertIn("qt6-wayland", one_line())
            display.close()
            os.unlink(os.path.join(runtime, "wayland-7"))
            self.assertIn("no display", one_line())


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer(1024, 768)
        self.addCleanup(self.server.close)

    def start(self, argv=None, env=None, wm_class=WM_CLASS):
        app = Program(self.server, argv or [PHYSTEST], env=env, wm_class=wm_class)
        self.addCleanup(app.close)
        app.wait_for_main_window()
        return app

    def box_comes_and_goes(self, app):
        app.click(*NEXT)
        box = app.wait_for_other_window()
        wait_until(lambda: getattr(self.server.input_focus(), "id", None) == box.id, 10,
                   "the message box to take the keyboard focus")
        self.server.key("Return")
        app.wait_until_gone(box)

    def test_standard_streams_closed_or_unread(self):
        cases = (("standard error closed", "2"), ("all three closed", "0,1,2"),
                 ("standard error unread", "unread"))
        for name, how in cases:
            with self.subTest(name):
                app = self.start([sys.executable, "-c", STREAMS_WRAPPER, how, PHYSTEST],
                                 env=WARNING_ENV)
                self.server.key("Tab")
                self.box_comes_and_goes(app)
                self.assertTrue(app.running(), app.output())
                self.server.delete_window(app.main_window)
                self.assertEqual(app.wait_exit(10), 0, app.output())
                app.close()

    def test_session_bus_that_never_answers(self):
        # A session bus stopped: it takes connections and answers none.
        log = open(os.path.join(self.server.tmpdir, "bus.log"), "wb")
        self.addCleanup(log.close)
        bus, address = start_reporting_address(
            ["dbus-daemon", "--session", "--nofork", f"--address=unix:dir={self.server.tmpdir}"],
            dict(os.environ), log)
        self.addCleanup(end_process, bus)
        os.kill(bus.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, bus.pid, signal.SIGCONT)
        started = time.monotonic()
        app = Program(self.server, [PHYSTEST], wm_class=WM_CLASS,
                      env={"DBUS_SESSION_BUS_ADDRESS": address})
        self.addCleanup(app.close)
        # The bus is waited for two seconds; libdbus would wait 25 at each call.
        app.wait_for_main_window(timeout=10)
        painted = settled_capture(self.server, app.main_window, blank_allowed=False)
        self.assertTrue(painted)
        if TRANSCRIPT:
            print(f"painted after {time.monotonic() - started:.1f} s", file=sys.stderr)
        said = app.output().splitlines()
        self.assertEqual(len(said), 1, said)
        self.assertIn("session bus", said[0])
        self.box_comes_and_goes(app)
        app.click(*EXIT)
        self.assertEqual(app.wait_exit(10), 0, app.output())

    def test_resource_limits(self):
        # Qt alone froze its window at its first paint or before at 100 to 300 MB of address
        # space, for want of threads, froze at 16 descriptors and GLib aborted below.
        runs = [("as", 300 * 10**6), ("nofile", 16)]
        ends = [("as", 90 * 10**6), ("nofile", 12), ("nofile", 8)]
        if "ASAN_OPTIONS" in os.environ:
            # AddressSanitizer reserves terabytes of address space as it starts.
            runs, ends = runs[1:], ends[1:]
        env = dict(os.environ, **self.server.env)
        ways = {limit: ["prlimit", f"--{limit}={value}"] for limit, value in ends}
        if os.geteuid() == 0:
            # Threads that cannot be started, which Qt would wait for: root has no limit of
            # processes, the user nobody has, counted with what it runs already.
            ends.append(("nproc", tasks_of(NOBODY) + 4))
            ways["nproc"] = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                             "--clear-groups", "prlimit", f"--nproc={ends[-1][1]}"]
            env["XAUTHORITY"] = readable_copy(self.server.authfile)
            self.addCleanup(os.remove, env["XAUTHORITY"])
        for limit, value in ends:
            with self.subTest(limit=limit, value=value):
                done = subprocess.run([*ways[limit], PHYSTEST], env=env, capture_output=True,
                                      stdin=subprocess.DEVNULL, timeout=30)
                said = done.stderr.decode(errors="replace").splitlines()
                self.assertEqual(done.returncode, 1, said)
                self.assertEqual(len(said), 1, said)
                self.assertRegex(said[0], "too (few|little)|could not be started")
                # The address space the program says it needs, which its libraries make
                # larger on one release than on another, must be enough: just above it, the
                # window comes up and works.
                if needed := re.search(r"(\d+) MB are needed", said[0]):
                    runs.insert(0, ("as", (int(needed[1]) + 2) << 20))
        for limit, value in runs:
            with self.subTest(limit=limit, value=value):
                app = self.start(["prlimit", f"--{limit}={value}", PHYSTEST])
                self.assertTrue(settled_capture(self.server, app.main_window, blank_allowed=False))
                self.box_comes_and_goes(app)
                app.click(*EXIT)
                self.assertEqual(app.wait_exit(10), 0, app.output())
                app.close()

    def test_main_window_destroyed_by_another_client(self):
        app = self.start()
        app.main_window.destroy()
        self.server.display.sync()
        self.assertEqual(app.wait_exit(10), 0, app.output())

    def test_box_destroyed_by_another_client(self):
        app = self.start()
        app.click(*NEXT)
        box = app.wait_for_other_window()
        box.destroy()
        self.server.display.sync()
        # Ended as a dismissal: the handler has gone on to question 2, whose box comes next.
        time.sleep(0.5)
        self.box_comes_and_goes(app)
        app.click(*EXIT)
        self.assertEqual(app.wait_exit(10), 0, app.output())

    def test_paste_with_nothing_on_the_clipboard(self):
        # No client owns the clipboard or the primary selection on a fresh server.
        ways = (
            ("Ctrl+V", lambda app: self.server.key("v", ["Control_L"])),
            ("Shift+Insert", lambda app: self.server.key("Insert", ["Shift_L"])),
            ("middle click", lambda app: app.click(*MEMO, button=2)),
        )
        for name, paste in ways:
            with self.subTest(name):
                app = self.start()
                app.click(*MEMO)
                paste(app)
                self.server.type_text("x")
                time.sleep(0.5)
                self.assertTrue(app.running(), app.output())
                self.box_comes_and_goes(app)
                app.click(*EXIT)
                self.assertEqual(app.wait_exit(10), 0, app.output())
                app.close()

    def test_empty_title(self):
        for name in (".hidden", "..."):
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                link = os.path.join(folder, name)
                os.symlink(PHYSTEST, link)
                # Qt names the class after the file when the title is empty.
                app = self.start([link], wm_class=(name, name))
                x = self.server
                self.assertEqual(x.text_property(app.main_window, "_NET_WM_NAME"), "Тест")
                app.click(*NEXT)

                def check(box, name=name):
                    # What a window manager shows: the first of the two that is there.
                    for prop in ("_NET_WM_NAME", "WM_NAME"):
                        caption = x.text_property(box, prop)
                        if caption is not None:
                            break
                    self.assertEqual(caption, "", prop)
                    self.assertEqual(x.wm_class(box), (name, name))

                # Enter only once the box has the keyboard: before, it would go to the window.
                dismiss_box(self, app, name, check)
                x.delete_window(app.main_window)
                self.assertEqual(app.wait_exit(10), 0, app.output())
                app.close()


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

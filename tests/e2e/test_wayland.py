"""The built phystest on real Wayland compositors: weston inside Xvfb, whose X11 backend takes
the XTEST input of the Xvfb, and headless sway, asked through its IPC. Both roads are taken:
with an X display (XWayland) the program is an X client; without one it is a Wayland client.

Usage: test_wayland.py PATH_TO_PHYSTEST [unittest options]
"""

import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phystestwindow import CLIENT, DESKTOP_ID, EXIT, NEXT, OK, TITLE, WM_CLASS  # noqa: E402
from xsession import Program, XServer, end_process, wait_until  # noqa: E402
import test_nowrite as nowrite  # noqa: E402
from Xlib import X, display as xdisplay, ext as xext  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402

PHYSTEST = None  # set from the command line

SCREEN = (1024, 768)  # the compositor's output, at the top left of a larger Xvfb screen
OUTSIDE = (SCREEN[0] + 8, SCREEN[1] + 8)
# weston's desktop below its panel, whose clock would change the screen.
DESKTOP = (0, 32, SCREEN[0] - 1, SCREEN[1] - 1)
# A session of the desktop: what it sets, and nothing of the caller's choosing.
SESSION = {"XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": None, "DISPLAY": None,
           "XAUTHORITY": None, "XDG_CURRENT_DESKTOP": None, "QT_WAYLAND_DECORATION": None}


def changed_box(before, after, width, area=None):
    """(left, top, right, bottom), inclusive, of the pixels that differ between two captures
    of 32 bits a pixel, looking only inside area (left, top, right, bottom) when given; or
    None."""
    height = len(before) // (width * 4)
    left, top, right, bottom = area or (0, 0, width - 1, height - 1)

    def pixel(capture, x, y):
        return capture[(y * width + x) * 4:(y * width + x) * 4 + 3]

    def row(capture, y):
        return capture[(y * width + left) * 4:(y * width + right + 1) * 4]

    rows = [y for y in range(top, bottom + 1) if row(before, y) != row(after, y)]
    if not rows:
        return None
    columns = [x for x in range(left, right + 1)
               if any(pixel(before, x, y) != pixel(after, x, y) for y in rows[::7])]
    return columns[0], rows[0], columns[-1], rows[-1]


def grounded_box(before, after, ground, width, area):
    """(left, top, right, bottom) of the runs of 100 pixels or more in a row, inside area, that
    have turned the colour ground (captures of 32 bits a pixel); or None. A box of Qt's frame
    is of that colour all along its frame's top and bottom rows."""
    runs = []
    for y in range(area[1], area[3] + 1):
        start = None
        for x in range(area[0], area[2] + 2):
            i = (y * width + x) * 4
            turned = x <= area[2] and after[i:i + 3] == ground and before[i:i + 3] != ground
            if turned and start is None:
                start = x
            elif not turned and start is not None:
                if x - start >= 100:
                    runs.append((start, y, x - 1))
                start = None
    if not runs:
        return None
    return (min(r[0] for r in runs), runs[0][1], max(r[2] for r in runs), runs[-1][1])


def caption_ink(capture, width, frame):
    """The first and last columns of the caption in Qt's frame (left, top, right, bottom): what
    differs from the title bar's ground between the window icon and the buttons."""
    left, top, right, _ = frame
    ground = capture[((top + 3) * width + left + 31) * 4:][:3]
    columns = [x for x in range(left + 31, right - 71)
               if any(capture[((top + y) * width + x) * 4:][:3] != ground for y in range(6, 25))]
    return columns[0], columns[-1]


def qt_version(program):
    """The version of the Qt libraries that program loads, as a tuple of numbers."""
    linked = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    core = re.search(r"libQt6Core\.so\.6 => (\S+)", linked).group(1)
    return tuple(int(n) for n in os.path.realpath(core).rsplit(".so.", 1)[1].split("."))


def click(server, x, y):
    """A click at x, y of the compositor's output. weston's X11 backend follows the pointer
    only once it has entered its window, so the pointer comes in from outside first."""
    for point in (OUTSIDE, (x, y)):
        xtest.fake_input(server.display, X.MotionNotify, x=point[0], y=point[1])
        server.display.sync()
        time.sleep(0.2)
    server.click(x, y)


class Weston:
    """weston with its X11 backend on an Xvfb, one output filling the Xvfb's screen, so that a
    point of the Xvfb is the same point of the compositor (and of its XWayland)."""

    def __init__(self, server, xwayland):
        self.server = server
        self.runtime = tempfile.mkdtemp(prefix="weston-", dir=server.tmpdir)
        os.chmod(self.runtime, 0o700)
        self.socket = os.path.join(self.runtime, "wayland-phystest")
        self.log_path = os.path.join(self.runtime, "weston.log")
        self._log = open(self.log_path, "wb")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, **server.env)
        env.pop("WAYLAND_DISPLAY", None)
        argv = ["weston", "--backend=x11-backend.so", f"--width={SCREEN[0]}",
                f"--height={SCREEN[1]}", "--socket=wayland-phystest", "--idle-time=0"]
        if xwayland:
            argv.append("--xwayland")
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=self._log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.x_display = None
        try:
            wait_until(lambda: self._alive() and os.path.exists(self.socket), 20, "weston's socket")
            if xwayland:
                self.x_display = wait_until(
                    lambda: self._alive() and re.search(r"xserver listening on display (:\d+)",
                                                        self.log()), 20, "weston's XWayland")[1]
            # The desktop shell's panel is drawn once it is up; wait for the screen to settle.
            previous = [None]

            def settled():
                time.sleep(0.3)
                now = server.root.get_image(0, 0, *SCREEN, X.ZPixmap, 0xFFFFFFFF).data
                same, previous[0] = now == previous[0], now
                return same and len(set(now[::4 * 131])) > 2

            wait_until(settled, 20, "weston's desktop")
        except BaseException:
            self.close()
            raise

    def _alive(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"weston ended with {self.proc.returncode}:\n{self.log()}")
        return True

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def screen(self):
        return self.server.root.get_image(0, 0, *SCREEN, X.ZPixmap, 0xFFFFFFFF).data

    def close(self):
        end_process(self.proc)
        self._log.close()


class XWayland(XServer):
    """weston's XWayland, looked at with the helpers of XServer; input goes to the compositor."""

    def __init__(self, name, tmpdir):
        self.width, self.height = SCREEN
        self.timeout, self.proc, self._log = 15.0, None, None
        self._spare_keycodes, self._remapped = None, {}
        self.name, self.authfile = name, os.devnull
        self.tmpdir = tempfile.mkdtemp(prefix="xwayland-", dir=tmpdir)
        # python-xlib mixes up the RANDR events of two displays in one process; none is needed.
        saved = xext.__extensions__
        xext.__extensions__ = [e for e in saved if e[0] != "RANDR"]
        try:
            self.display = xdisplay.Display(name)
        finally:
            xext.__extensions__ = saved
        self.root = self.display.screen().root

    @property
    def env(self):
        return {"DISPLAY": self.name, "XAUTHORITY": None}


@contextlib.contextmanager
def display_locked(server):
    """Xvfb started with -displayfd makes no lock file, and weston picks its XWayland's display
    by lock files alone: without one it takes the Xvfb's number, and clients of that number
    reach the Xvfb. The lock is the Xvfb's, as it would have written it; one already there for
    its number is stale, since the Xvfb holds that number's sockets."""
    path = f"/tmp/.X{server.name.lstrip(':')}-lock"
    written = f"{path}.{os.getpid()}"
    with open(written, "w") as lock:
        lock.write(f"{server.proc.pid:10d}\n")
    os.chmod(written, 0o444)
    os.replace(written, path)
    try:
        yield
    finally:
        os.unlink(path)


class WestonTest(unittest.TestCase):
    @contextlib.contextmanager
    def weston(self, xwayland):
        with XServer(OUTSIDE[0] + 8, OUTSIDE[1] + 8) as server, display_locked(server):
            compositor = Weston(server, xwayland)
            try:
                yield compositor
            finally:
                compositor.close()

    def start(self, compositor, x_display):
        """The program in a Wayland session that has an X display too."""
        env = dict(SESSION, WAYLAND_DISPLAY=compositor.socket, **x_display.env)
        return Program(x_display, [PHYSTEST], env=env, wm_class=WM_CLASS, timeout=20)

    def test_x11_road_through_xwayland(self):
        with self.weston(xwayland=True) as compositor:
            xw = XWayland(compositor.x_display, compositor.server.tmpdir)
            self.addCleanup(xw.close)
            outer = compositor.server
            with self.start(compositor, xw) as app:
                w = app.wait_for_main_window()
                wait_until(lambda: xw.geometry(w)[2:] == CLIENT, 10, "the window's size")
                hints = xw.normal_hints(w)
                self.assertEqual((hints.min_width, hints.min_height), CLIENT)
                self.assertEqual((hints.max_width, hints.max_height), CLIENT)
                self.assertEqual(xw.text_property(w, "_NET_WM_NAME"), TITLE)

                # A maximise request, as a task bar or a keyboard shortcut sends it.
                atom = xw.atom
                request = xevent.ClientMessage(
                    window=w, client_type=atom("_NET_WM_STATE"),
                    data=(32, [1, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                               atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]))
                xw.root.send_event(request, event_mask=X.SubstructureRedirectMask
                                   | X.SubstructureNotifyMask)
                xw.display.sync()
                time.sleep(1)
                self.assertTrue(app.running(), app.output())
                self.assertEqual(xw.geometry(w)[2:], CLIENT, "maximised")

                cx, cy = xw.geometry(w)[:2]
                click(outer, cx + NEXT[0], cy + NEXT[1])
                box = app.wait_for_other_window()
                wait_until(lambda: getattr(xw.input_focus(), "id", None) == box.id, 10,
                           "the box to take the focus")
                self.assertEqual(xw.text_property(box, "WM_NAME"), "phystest")
                # Stacking order of the root's children: the box's frame lies above the window's.
                frames = [c.id for c in xw.root.query_tree().children]
                self.assertGreater(frames.index(self.frame_of(xw, box)),
                                   frames.index(self.frame_of(xw, w)), "box beneath the window")
                click(outer, cx + EXIT[0], cy + EXIT[1])
                time.sleep(1)
                self.assertTrue(app.running(), "the window took a click past its modal box")
                outer.key("Return")
                app.wait_until_gone(box)
                click(outer, cx + EXIT[0], cy + EXIT[1])
                self.assertEqual(app.wait_exit(10), 0, app.output())

            # The compositor's own close box on its frame, above the client's top right.
            with self.start(compositor, xw) as app:
                w = app.wait_for_main_window()
                wait_until(lambda: xw.geometry(w)[2:] == CLIENT, 10, "the window's size")
                # weston frames and places the window a while after it is made, and a click
                # before that goes nowhere; so the click comes again, where the window is then,
                # until the program has gone.
                for _ in range(5):
                    time.sleep(0.5)
                    cx, cy = xw.geometry(w)[:2]
                    click(outer, cx + CLIENT[0] - 14, cy - 13)
                    with contextlib.suppress(TimeoutError):
                        self.assertEqual(app.wait_exit(3), 0, app.output())
                        break
                else:
                    self.fail("the compositor's close box did not end the program")

    @staticmethod
    def frame_of(xw, window):
        while True:
            parent = window.query_tree().parent
            if parent.id == xw.root.id:
                return window.id
            window = parent

    def test_wayland_road(self):
        with self.weston(xwayland=False) as compositor:
            outer = compositor.server

            def parked_screen():
                """The screen with the pointer on the panel, left out of the comparisons, so
                that neither the cursor nor a hovered control changes what is compared."""
                xtest.fake_input(outer.display, X.MotionNotify, x=SCREEN[0] // 2, y=4)
                outer.display.sync()
                time.sleep(0.5)
                return compositor.screen()

            root = tempfile.mkdtemp(prefix="phystest-wayland-")
            self.addCleanup(shutil.rmtree, root, True)
            nowrite.PHYSTEST = PHYSTEST
            run = nowrite.TracedRun(root)
            env = dict(run.env(), **SESSION, WAYLAND_DISPLAY=compositor.socket)
            empty = parked_screen()
            with Program(outer, run.argv(), env=env, cwd=run.dirs["work"], timeout=30) as app:
                def changed_since(before):
                    if not app.running():
                        raise RuntimeError(app.output())
                    return changed_box(before, parked_screen(), SCREEN[0], DESKTOP)

                def located():
                    """The client area's origin and the right and top edges of Qt's frame,
                    once the window stands still: equal borders left, right and below, the
                    title bar above."""
                    def framed():
                        found = changed_since(empty)
                        if found is None or found != changed_since(empty):
                            return None
                        left, top, right, bottom = found
                        border = (right - left + 1 - CLIENT[0]) // 2
                        title = bottom - top + 1 - CLIENT[1] - border
                        if right - left + 1 == CLIENT[0] + 2 * border and 0 <= border <= 8 \
                                and title > border:
                            return left + border, bottom - border - CLIENT[1] + 1, right, top
                        return None

                    return wait_until(framed, 20, "a window of 755 × 492 in Qt's frame")

                def box_by(x, y):
                    """The screen before and with the box that a click at x, y brings."""
                    before = parked_screen()
                    click(outer, x, y)
                    wait_until(lambda: changed_since(before), 10, "the box")
                    time.sleep(1)
                    return before, parked_screen()

                def frame_button(x, y):
                    """A click on a button of Qt's frame, which must leave the program alive."""
                    click(outer, x, y)
                    time.sleep(1)
                    self.assertTrue(app.running(), app.output())

                cx, cy, right, top = located()
                with_window, with_box = box_by(cx + NEXT[0], cy + NEXT[1])
                # The box where it covers the client area; the frame's title only greys.
                client = (cx, cy, cx + CLIENT[0] - 1, cy + CLIENT[1] - 1)
                bl, bt, br, bb = changed_box(with_window, with_box, SCREEN[0], client)
                # A control of the window that the box leaves uncovered: "Выход" or an option.
                target = next((cx + x, cy + y) for x, y in (EXIT, (80, 160), NEXT)
                              if not (bl <= cx + x <= br and bt <= cy + y <= bb))
                click(outer, *target)
                self.assertTrue(app.running(), "the window took a click past its modal box")
                self.assertIsNone(changed_since(with_box),
                                  "the window came in front of its box or took the click")
                outer.key("Return")
                wait_until(lambda: changed_since(with_box), 10, "the box to go")

                # Qt's frame offers minimise, the third button from the right; the window
                # comes back, placed anew by the compositor.
                frame_button(right - 62, top + 14)
                cx, cy, right, top = located()

                # Its maximise, the second button, which Qt 6.4 offers in spite of the fixed
                # size: the window lives on at its size.
                frame_button(right - 39, top + 14)
                cx, cy, right, top = located()

                # The short box that the registration's "ОК" gives for empty fields: its
                # caption whole, clear of where the frame cuts it, and its maximise kills
                # nothing and leaves the screen as it was.
                with_window, with_box = box_by(cx + OK[0], cy + OK[1])
                ground = with_box[((top + 3) * SCREEN[0] + cx + 28) * 4:][:3]
                box = grounded_box(with_window, with_box, ground, SCREEN[0], DESKTOP)
                ink = caption_ink(with_box, SCREEN[0], box)
                # Qt's frame cuts the caption 76 px left of its right edge.
                self.assertLess(ink[1], box[2] - 76 - 4,
                                f"caption at {ink} in the box's frame {box}: cut")
                frame_button(box[2] - 39, box[1] + 14)
                # Qt 6.8 leaves the box maximised, though it can still be dismissed.
                if qt_version(PHYSTEST) < (6, 8):
                    self.assertIsNone(changed_since(with_box), "the box moved or changed size")
                outer.key("Return")
                wait_until(lambda: changed_since(with_box), 10, "the box to go")
                click(outer, cx + EXIT[0], cy + EXIT[1])
                self.assertEqual(app.wait_exit(10), 0, app.output())
        self.assert_kept_to_itself(run, compositor.socket)

    def assert_kept_to_itself(self, run, socket):
        """What the traced run on X11 must hold, with the compositor's socket for the
        display. A Wayland client also looks for the user's own keyboard layouts
        (libxkbcommon), Mesa's driver options (~/.drirc, EGL) and cursor themes
        (libwayland-cursor, as the client draws its pointer itself); none exists here. Qt's
        font database has fontconfig try the names of its embedded faces (":/...") as files."""
        calls = nowrite.read_trace(run.trace_prefix)
        self.assertTrue(any(c.name == "execve" for c in calls), "the trace is empty")
        cwd = run.dirs["work"]
        allowed = nowrite.SYSTEM_PREFIXES + run.platform_settings() + (
            os.path.join(run.dirs["config"], "xkb"), os.path.join(run.dirs["home"], ".xkb"),
            os.path.join(run.dirs["home"], ".drirc"), os.path.join(run.dirs["data"], "icons"),
            os.path.join(run.dirs["home"], ".cursors"), os.path.join(run.dirs["home"], ".icons"))
        executable = os.path.realpath(PHYSTEST)
        bad = []
        for c in calls:
            given, path, flags = c.path_and_flags(cwd)
            if c.name in nowrite.OPEN_CALLS:
                writing = c.name == "creat" or any(f in flags for f in nowrite.WRITE_FLAGS)
                if writing and path not in nowrite.WRITABLE_DEVICES:
                    bad.append(c)
                elif not (given.startswith(":") or path == executable
                          or (os.path.dirname(path) == os.path.dirname(executable)
                              and "O_DIRECTORY" in flags)
                          or any(nowrite.under(path, place) for place in allowed)):
                    bad.append(c)
            elif c.name in nowrite.CHANGING_CALLS and not (
                    c.name == "mkdir" and path == run.dirs["runtime"]
                    and c.result.startswith("-1 EEXIST")):
                bad.append(c)
            elif c.name == "connect":
                found = nowrite._UNIX_ADDRESS.search(c.args)
                if not found or nowrite.unescape(found.group(2)) not in (socket, run.session_bus):
                    bad.append(c)
            elif c.name in ("bind", "listen", "accept", "accept4") or (
                    c.name in nowrite.PROCESS_CALLS and "CLONE_THREAD" not in c.args) or (
                    c.name == "socket" and not c.args.startswith("AF_UNIX,")):
                bad.append(c)
        self.assertEqual(run.snapshot(), run.before, "files appeared, went or changed")
        self.maxDiff = None
        self.assertEqual([str(c) for c in bad], [], "touched more than its own and the display")


class SwayTest(unittest.TestCase):
    """Headless sway, which needs no display and runs only as an ordinary user; it has no
    input devices, so it is asked through its IPC."""

    def setUp(self):
        self.tmpdir = tempfile.mkdtemp(prefix="sway-")
        self.addCleanup(shutil.rmtree, self.tmpdir, True)
        self.runtime = os.path.join(self.tmpdir, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.tmpdir, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]}\nxwayland disable\n")
        as_user = []
        if os.geteuid() == 0:
            os.chmod(self.tmpdir, 0o755)
            shutil.chown(self.runtime, "nobody")
            as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        env = {"PATH": os.environ["PATH"], "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.log = open(os.path.join(self.tmpdir, "sway.log"), "wb")
        self.addCleanup(self.log.close)
        self.proc = subprocess.Popen([*as_user, "sway", "-c", config], env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(end_process, self.proc)

        def ready():
            if self.proc.poll() is not None:
                raise RuntimeError(f"sway ended with {self.proc.returncode}")
            names = os.listdir(self.runtime)
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            return ipc and wayland and (ipc[0], wayland[0])

        ipc, wayland = wait_until(ready, 20, "sway's sockets")
        self.ipc = os.path.join(self.runtime, ipc)
        self.socket = os.path.join(self.runtime, wayland)

    def swaymsg(self, *args):
        out = subprocess.run(["swaymsg", "-s", self.ipc, *args], check=True, timeout=10,
                             capture_output=True, stdin=subprocess.DEVNULL).stdout
        return json.loads(out) if out.strip() else None

    def window(self):
        """The program's window in sway's tree, or None."""
        pending = [self.swaymsg("-t", "get_tree")]
        while pending:
            node = pending.pop()
            if node.get("app_id") == DESKTOP_ID:
                return node
            pending += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def run_program(self):
        run_dir = tempfile.mkdtemp(prefix="runtime-", dir=self.tmpdir)
        env = {k: v for k, v in os.environ.items() if k not in SESSION}
        env.update(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=self.socket,
                   XDG_RUNTIME_DIR=run_dir)
        output = open(os.path.join(self.tmpdir, "program.log"), "w+b")
        self.addCleanup(output.close)
        proc = subprocess.Popen([PHYSTEST], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(end_process, proc)
        return proc, lambda: (output.seek(0), output.read().decode(errors="replace"))[1]

    def test_size_identity_fullscreen_request_and_close(self):
        proc, output = self.run_program()
        window = wait_until(lambda: proc.poll() is None and self.window(), 20, "the window")
        self.assertEqual(window["name"], TITLE)
        self.assertEqual(window["shell"], "xdg_shell")
        self.assertTrue(window["type"] == "floating_con", "sway tiled a fixed-size window")
        self.assertEqual((window["geometry"]["width"], window["geometry"]["height"]), CLIENT)

        self.swaymsg(f"[app_id={DESKTOP_ID}]", "fullscreen", "enable")
        time.sleep(1)
        self.assertIsNone(proc.poll(), output())
        window = self.window()
        self.assertEqual((window["geometry"]["width"], window["geometry"]["height"]), CLIENT)

        self.swaymsg(f"[app_id={DESKTOP_ID}]", "kill")
        self.assertEqual(proc.wait(10), 0, output())


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

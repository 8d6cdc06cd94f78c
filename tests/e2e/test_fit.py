"""The built phystest scaled on small screens: under Xvfb with openbox, at the scales
QT_SCALE_FACTOR, QT_FONT_DPI or Xft.dpi ask for, the whole window, frame included, is on the
screen; where it fits at that scale, it is exactly as large as on a large screen. A scale of no
screen gives scale 1 and one line saying so. Made smaller through RandR with the test on, the
screen still holds the window.

Usage: test_fit.py PATH_TO_PHYSTEST [unittest options]
With PHYSTEST_FIT_TRANSCRIPT=1 it prints each window's outer rectangle, its client size and
the places its frame took.

Needs Debian's openbox, besides what xsession.py needs.
"""

import os
import sys
import time
import unittest

from Xlib import X
from Xlib.protocol import event as xevent

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspibus import start_daemon  # noqa: E402
from phystestwindow import CLIENT, WM_CLASS  # noqa: E402
from xsession import Program, XServer, end_process, wait_until  # noqa: E402

PHYSTEST = None  # set from the command line
TIMEOUT = 15.0
# How long a frame keeps still before it counts as placed, in seconds.
SETTLE = 0.5
# Pixels the program keeps free on each axis when it makes the scale smaller, and one of rounding.
SLACK = 5
TRANSCRIPT = os.environ.get("PHYSTEST_FIT_TRANSCRIPT") == "1"


# The ways a scale is asked for; the number of pixels per inch is given for a scale of 1.
WAYS = ["QT_SCALE_FACTOR", "QT_FONT_DPI", "Xft.dpi"]
SCALE_SETTINGS = ("QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS")


def setting(by, scale):
    return {by: str(scale) if by == "QT_SCALE_FACTOR" else str(round(96 * scale))}


class FitTest(unittest.TestCase):
    def start(self, screen, settings):
        """phystest on an X screen of that size under openbox, with those settings of the scale
        (environment variables or Xft.dpi); returns its window's outer rectangle and its client
        size, in pixels."""
        server = XServer(*screen)
        self.addCleanup(server.close)
        env = dict.fromkeys(SCALE_SETTINGS)
        env.update((name, value) for name, value in settings.items() if name != "Xft.dpi")
        if "Xft.dpi" in settings:
            # What a desktop's settings put in the X resources.
            server.root.change_property(server.atom("RESOURCE_MANAGER"), 31, 8,
                                        f"Xft.dpi:\t{settings['Xft.dpi']}\n".encode())
            server.display.sync()
        log = open(os.path.join(server.tmpdir, "openbox.log"), "wb")
        self.addCleanup(log.close)
        wm = start_daemon(["openbox", "--sm-disable"], dict(os.environ, **server.env), log)
        self.addCleanup(end_process, wm)
        check = server.atom("_NET_SUPPORTING_WM_CHECK")
        wait_until(lambda: server.root.get_full_property(check, 0) is not None
                   or wm.poll() is not None, TIMEOUT, "openbox")
        self.wait_for_frames(server)
        # Every place a frame takes on the screen, from before the program starts.
        server.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        server.display.sync()
        app = Program(server, [PHYSTEST], wm_class=WM_CLASS, env=env)
        self.addCleanup(app.close)
        app.wait_for_main_window()
        self.app = app
        window = app.main_window
        extents = server.atom("_NET_FRAME_EXTENTS")

        def placed():
            frame = window.get_full_property(extents, 0)
            x, y, w, h = server.geometry(window)
            return frame and (x, y) != (0, 0) and (frame.value, (x, y, w, h))
        wait_until(placed, TIMEOUT, "the framed window")
        self.shown = self.frame_places(server, window.query_tree().parent)
        (left, right, top, bottom), (x, y, w, h) = placed()
        return (x - left, y - top, w + left + right, h + top + bottom), (w, h)

    def frame_places(self, server, frame):
        """Each outer rectangle the frame had while shown, in order, until it has kept still
        for a while."""
        places, shown, place = [], False, None
        settled = time.monotonic() + SETTLE
        while time.monotonic() < settled:
            if not server.display.pending_events():
                time.sleep(0.02)
                continue
            event = server.display.next_event()
            if getattr(event, "window", None) != frame:
                continue
            if event.type == X.ConfigureNotify:
                border = 2 * event.border_width
                place = (event.x, event.y, event.width + border, event.height + border)
                settled = time.monotonic() + SETTLE
            shown = {X.MapNotify: True, X.UnmapNotify: False}.get(event.type, shown)
            if shown and place and (not places or places[-1] != place):
                places.append(place)
        return places

    def wait_for_frames(self, server):
        """Until openbox answers what frame it would give a window: it says it is there some
        time before it does."""
        probe = server.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                          event_mask=X.PropertyChangeMask)
        extents = server.atom("_NET_FRAME_EXTENTS")

        def answered():
            request = xevent.ClientMessage(window=probe, client_type=server.atom(
                "_NET_REQUEST_FRAME_EXTENTS"), data=(32, [0] * 5))
            server.root.send_event(request, X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            server.display.sync()
            return probe.get_full_property(extents, 0) is not None
        wait_until(answered, TIMEOUT, "openbox's frames")
        probe.destroy()
        server.display.sync()

    def test_whole_window_on_small_screens(self):
        for screen in [(1024, 768), (1366, 768)]:
            for scale in [1.5, 2]:
                for by in WAYS:
                    with self.subTest(screen=screen, scale=scale, by=by):
                        (x, y, w, h), client = self.start(screen, setting(by, scale))
                        if TRANSCRIPT:
                            print(screen, scale, by, (x, y, w, h), client, self.shown,
                                  file=sys.stderr)
                        self.assertGreaterEqual(min(x, y), 0)
                        self.assertLessEqual(x + w, screen[0])
                        self.assertLessEqual(y + h, screen[1])
                        # Nor ever off it on the way there: the frame's places, seen to the
                        # last, which is where the window stays.
                        self.assertEqual(self.shown[-1:], [(x, y, w, h)])
                        for fx, fy, fw, fh in self.shown:
                            self.assertTrue(min(fx, fy) >= 0 and fx + fw <= screen[0]
                                            and fy + fh <= screen[1], self.shown)
                        # Made smaller than asked only as far as needed: it then fills the
                        # screen's width or its height, but for the few pixels kept free for
                        # rounding and a hundredth of the scale.
                        if client[0] < CLIENT[0] * scale - 1:
                            self.assertTrue(w >= screen[0] - SLACK - CLIENT[0] / 100
                                            or h >= screen[1] - SLACK - CLIENT[1] / 100, (w, h))
                        # Never below the size at 96 pixels per inch.
                        self.assertGreaterEqual(client, CLIENT)

    def test_unchanged_where_it_fits(self):
        for screen, scale in [((1366, 768), 1.25), ((1024, 768), 1), ((1366, 768), 1.5)]:
            for by in WAYS:
                with self.subTest(screen=screen, scale=scale, by=by):
                    _, small = self.start(screen, setting(by, scale))
                    _, large = self.start((2560, 1600), setting(by, scale))
                    self.assertEqual(small, large)

    def test_kept_on_a_screen_made_smaller(self):
        # As when a projector is plugged in with the test on: the window is moved, not made
        # again, and it is moved only as far as it must be.
        frame, _ = self.start((1024, 768), {})
        server, window = self.app.server, self.app.main_window
        extents = server.atom("_NET_FRAME_EXTENTS")

        def outer():
            left, right, top, bottom = window.get_full_property(extents, 0).value
            x, y, w, h = server.geometry(window)
            return x - left, y - top, w + left + right, h + top + bottom

        for screen in [(800, 600), (640, 480)]:
            with self.subTest(screen=screen):
                server.resize(*screen)

                def on_screen():
                    x, y, w, h = outer()
                    fits = [(0, screen[i] - size) for i, size in enumerate((w, h))]
                    # Where the window is larger than the screen, its left or top is the
                    # screen's.
                    return all(low <= at <= high if high >= 0 else at == 0
                               for at, (low, high) in zip((x, y), fits))
                try:
                    wait_until(on_screen, TIMEOUT, "the window on the screen")
                except TimeoutError:
                    self.fail(f"{outer()} on {screen}, before {frame}")
                self.assertTrue(self.app.running(), self.app.output())
        self.assertEqual(self.app.windows(), [window])

    def test_scale_of_no_screen(self):
        # Qt alone hangs at no scale, draws one pixel at a negative one, and dies of the picture
        # at a hundred.
        cases = [("QT_SCALE_FACTOR", v) for v in ("0", "1e-9", "-1", "abc", "nan", "1e9")]
        cases += [("QT_FONT_DPI", v) for v in ("10000", "-96", "0")]
        cases += [("QT_SCREEN_SCALE_FACTORS", "0"), ("Xft.dpi", "10000")]
        for name, value in cases:
            with self.subTest(name=name, value=value):
                _, client = self.start((1024, 768), {name: value})
                self.assertEqual(client, CLIENT)
                time.sleep(0.5)
                self.assertTrue(self.app.running())
                said = self.app.output().splitlines()
                self.assertEqual(len(said), 1, said)
                self.assertIn(f"{name} {value}", said[0])
                self.assertIn("scale 1", said[0])


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

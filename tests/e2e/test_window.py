"""The built phystest in a real X session (Xvfb, no window manager): its window, its
message boxes, and how it ends.

Usage: test_window.py PATH_TO_PHYSTEST [unittest options]
"""

import contextlib
import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phystestwindow import (CLIENT, EXIT, NEXT, QUESTIONS, SCREEN, TITLE, WM_CLASS,  # noqa: E402
                            dismiss_box, option, settled_capture)
from xsession import Program, XServer  # noqa: E402

PHYSTEST = None  # set from the command line

# The executable is called phystest, so that is the application title and the window class.
APP_TITLE = "phystest"


class WindowTest(unittest.TestCase):
    @contextlib.contextmanager
    def running(self, *args):
        """A fresh X server with phystest started on it and its window mapped."""
        with XServer(*SCREEN) as server, Program(server, [PHYSTEST, *args], wm_class=WM_CLASS) as app:
            app.wait_for_main_window()
            yield app

    def assert_frame(self, app):
        x, w = app.server, app.main_window
        self.assertEqual(x.text_property(w, "WM_NAME"), TITLE)
        self.assertEqual(x.text_property(w, "_NET_WM_NAME"), TITLE)
        self.assertEqual(x.wm_class(w), WM_CLASS)
        # No window manager: the client area is the whole window and stays where it was put.
        centred = ((SCREEN[0] - CLIENT[0]) // 2, (SCREEN[1] - CLIENT[1]) // 2)
        self.assertEqual(x.geometry(w), (*centred, *CLIENT))
        hints = x.normal_hints(w)
        self.assertIsNotNone(hints, "no WM_NORMAL_HINTS")
        p_min_size, p_max_size = 16, 32
        self.assertTrue(hints.flags & p_min_size and hints.flags & p_max_size, hints.flags)
        self.assertEqual((hints.min_width, hints.min_height), CLIENT)
        self.assertEqual((hints.max_width, hints.max_height), CLIENT)
        self.assertEqual(len(app.windows()), 1, "more than the one window at start")

    def dismiss_box(self, app, when):
        """Checks the message box's identity and place, and presses Enter on it."""
        x = app.server

        def check(box):
            self.assertEqual(x.text_property(box, "WM_NAME"), APP_TITLE, when)
            self.assertEqual(x.wm_class(box), WM_CLASS, when)
            # Transient for the test window, so that task bars show no entry of its own.
            transient_for = box.get_wm_transient_for()
            self.assertEqual(getattr(transient_for, "id", None), app.main_window.id, when)
            bx, by, bw, bh = x.geometry(box)
            self.assertEqual((bx, by), ((SCREEN[0] - bw) // 2, (SCREEN[1] - bh) // 2),
                             f"{when}: box not centred on the screen")

        return dismiss_box(self, app, when, check)

    def close_and_expect_0(self, app, how):
        if how == "close box":
            app.server.delete_window(app.main_window)
        else:
            app.click(*EXIT)
        self.assertEqual(app.wait_exit(10), 0, app.output())

    def test_window_title_class_size_and_place(self):
        with self.running() as app:
            self.assert_frame(app)
            self.close_and_expect_0(app, "close box")

    def test_closing_ends_with_status_0(self):
        def answer_a_few(app):
            # Right (no box), wrong (a box), right: the program is in the middle of the test.
            for question, right in ((1, True), (2, False), (3, True)):
                answer = QUESTIONS[question - 1]["right"]
                app.click(*option(answer if right else answer % 5 + 1))
                app.click(*NEXT)
                if not right:
                    self.dismiss_box(app, "after a wrong answer")

        cases = (
            ("close box at start", None, "close box"),
            ("Выход at start", None, "Выход"),
            ("Выход after three answers", answer_a_few, "Выход"),
            ("close box after three answers", answer_a_few, "close box"),
        )
        for name, before, how in cases:
            with self.subTest(name), self.running() as app:
                if before:
                    before(app)
                self.close_and_expect_0(app, how)

    def test_arguments_change_nothing(self):
        with self.running() as app:
            plain = settled_capture(app.server, app.main_window, blank_allowed=False)
            self.close_and_expect_0(app, "close box")
        with self.running("-title", "Foo", "-geometry", "300x200+5+5", "-reverse",
                          "-style", "windows", "foo.txt") as app:
            self.assert_frame(app)
            # -reverse would mirror the layout and -style repaint the controls.
            self.assertTrue(settled_capture(app.server, app.main_window, blank_allowed=False) == plain,
                            "the window looks different when started with arguments")
            self.close_and_expect_0(app, "close box")

    def test_whole_test_without_choosing(self):
        with self.running() as app:
            for question in range(1, 11):
                app.click(*NEXT)
                self.dismiss_box(app, f"question {question} left unanswered")
            self.assertTrue(app.running(), app.output())
            # The question area is gone: where the next button was, a click brings up nothing.
            app.click(*NEXT)
            time.sleep(0.5)
            self.assertEqual(len(app.windows()), 1, "a window besides the test window")
            self.assertTrue(app.running(), app.output())
            self.close_and_expect_0(app, "close box")


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

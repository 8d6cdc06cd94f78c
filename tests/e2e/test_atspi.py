"""The built phystest as a screen reader sees it: read over AT-SPI by a real client (pyatspi)
on a private D-Bus session bus with its own accessibility bus, under a private Xvfb.

Usage: test_atspi.py PATH_TO_PHYSTEST [unittest options]

Needs Debian's at-spi2-core, dbus-daemon and python3-pyatspi, besides what xsession.py needs.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspibus import become_subreaper, reap_orphans, start_buses  # noqa: E402
from phystestwindow import (NEXT, OPTIONS_1, STEM_1, STEM_2, TITLE, WM_CLASS, WRONG_1,  # noqa: E402
                            shown_captions)
from xsession import Program, XServer, wait_until  # noqa: E402

PHYSTEST = None  # set from the command line
pyatspi = None  # imported once the private bus is up: the client binds to a bus at first use
Atspi = GLib = None

TIMEOUT = 15.0
# How the program has a reader speak where no focus is: Qt 6.8 has an announcement event, before
# it a notification is shown with the text.
QT_VERSION = tuple(int(n) for n in os.environ.get("PHYSTEST_QT_VERSION", "0").split("."))
ANNOUNCING = ("object:announcement" if QT_VERSION >= (6, 8)
              else "object:state-changed:showing")

# What the window holds at start, as the client is to read it: in creation order, which the
# program gives its objects in.
LABELS = shown_captions("TLabel")
BUTTONS = shown_captions("TButton", "TBitBtn")

EVENTS = []  # texts announced to the client, oldest first


def setUpModule():
    global pyatspi, Atspi, GLib
    become_subreaper()
    tmpdir = tempfile.mkdtemp(prefix="atspi-")
    unittest.addModuleCleanup(shutil.rmtree, tmpdir, ignore_errors=True)
    unittest.addModuleCleanup(reap_orphans)
    log = open(os.path.join(tmpdir, "bus.log"), "wb")
    unittest.addModuleCleanup(log.close)
    env = start_buses(tmpdir, dict(os.environ, XDG_RUNTIME_DIR=tmpdir), log,
                      unittest.addModuleCleanup)
    os.environ.clear()
    os.environ.update(env)
    import pyatspi as client
    from gi.repository import Atspi as atspi, GLib as glib
    pyatspi, Atspi, GLib = client, atspi, glib
    # Listening from before any program starts, as a screen reader does: a program asks the
    # registry which events are wanted when it starts, and one registered meanwhile may be
    # missed.
    pyatspi.Registry.registerEventListener(record_announcement, ANNOUNCING)
    unittest.addModuleCleanup(pyatspi.Registry.deregisterEventListener, record_announcement,
                              ANNOUNCING)


def record_announcement(event):
    if event.type == "object:announcement":
        EVENTS.append(event.any_data)
    elif event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
        EVENTS.append(event.source.name)


def pump():
    """Lets the client take in what arrived on the bus (events, cache updates)."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(predicate, what, timeout=TIMEOUT):
    def pumped():
        pump()
        return predicate()
    return wait_until(pumped, timeout, what)


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def walk(node):
    """The showing objects below node, depth first in the order the program gives them."""
    for child in children(node):
        if showing(child):
            yield child
            yield from walk(child)


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1)


def dump(node, depth=0):
    """The whole tree below node as role: name lines, hidden objects marked, for failures."""
    lines = []
    for child in children(node):
        mark = "" if showing(child) else "  (hidden)"
        lines.append(f"{'  ' * depth}{child.getRoleName()}: {child.name}{mark}")
        lines += dump(child, depth + 1)
    return lines


class AtspiTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer(1024, 768)
        self.addCleanup(self.server.close)
        self.app = Program(self.server, [PHYSTEST], wm_class=WM_CLASS, env={
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
        self.addCleanup(self.app.close)
        self.app.wait_for_main_window()
        self.application = wait_for(self.find_application, "phystest on the accessibility bus")
        # Complete once the last control created, the panel's button, reads as shown.
        try:
            wait_for(lambda: any(n.name == "ОК" for n in self.reread()), "the window's controls")
        except TimeoutError as e:
            raise TimeoutError(f"{e}; the client sees:\n{self.tree()}") from None

    def find_application(self):
        if not self.app.running():
            raise RuntimeError(f"phystest ended:\n{self.app.output()}")
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clear_cache()
        for application in children(desktop):
            try:
                if application.get_process_id() == self.app.proc.pid:
                    return application
            except GLib.Error:
                pass  # one that has just left the bus
        return None

    def reread(self):
        """The showing objects as the program has them now, not as the client cached them."""
        self.application.clear_cache()
        return list(walk(self.application))

    def tree(self):
        return "\n".join(dump(self.application))

    def window(self):
        return next(w for w in children(self.application) if w.name == TITLE)

    def of_role(self, nodes, *roles):
        return [n for n in nodes if n.getRole() in roles]

    def test_start_state_reads_as_shown(self):
        app = self.application
        nodes = self.reread()
        tree = self.tree()
        # Each part on its own, so that one wrong role or text doesn't hide the others.
        with self.subTest("application"):
            self.assertEqual(app.name, "phystest", tree)
        with self.subTest("window"):
            windows = [(w.getRoleName(), w.name) for w in children(app) if showing(w)]
            self.assertEqual(windows, [("frame", TITLE)], tree)
        with self.subTest("labels"):
            labels = self.of_role(nodes, pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC)
            self.assertEqual([n.name for n in labels], LABELS, tree)
        with self.subTest("options"):
            options = self.of_role(nodes, pyatspi.ROLE_RADIO_BUTTON)
            self.assertEqual([n.name for n in options], OPTIONS_1, tree)
        with self.subTest("buttons"):
            buttons = self.of_role(nodes, pyatspi.ROLE_PUSH_BUTTON)
            self.assertEqual([n.name for n in buttons], BUTTONS, tree)
        with self.subTest("texts"):
            # The memo first, named by the question it holds, then the registration entries, all
            # read through the Text interface.
            texts = self.of_role(nodes, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
            self.assertEqual([(n.name, text_of(n)) for n in texts],
                             [("Вопрос 1 из 10", STEM_1), ("Фамилия", ""), ("Имя", ""), ("Отчество", "")], tree)
        self.close_and_expect_0()

    def test_wrong_answer_box_then_next_question_announced(self):
        x = self.server
        window = self.window()
        self.app.click(*NEXT)
        box = self.app.wait_for_other_window()

        def dialog():
            self.application.clear_cache()
            for node in children(self.application):
                if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and showing(node):
                    return node
            return None
        try:
            found = wait_for(dialog, "the message box on the accessibility bus")
        except TimeoutError as e:
            self.fail(f"{e}\n{self.tree()}")
        self.assertEqual(found.name, "phystest", self.tree())
        self.assertIn(WRONG_1, [n.name for n in walk(found)], self.tree())

        wait_until(lambda: getattr(x.input_focus(), "id", None) == box.id, TIMEOUT,
                   "the message box to take the keyboard focus")
        pump()
        del EVENTS[:]
        x.key("Return")
        self.app.wait_until_gone(box)

        try:
            wait_for(lambda: "Вопрос 2 из 10. " + STEM_2 in EVENTS,
                     f"the next question announced ({ANNOUNCING})")
        except TimeoutError as e:
            self.fail(f"{e}; announced: {EVENTS}")
        # Question 1 described the window at start; it is not to be heard again there.
        window.clear_cache()
        self.assertEqual(window.description, "")
        memo = self.of_role(self.reread(), pyatspi.ROLE_TEXT)[0]
        self.assertEqual(text_of(memo), STEM_2, self.tree())
        self.close_and_expect_0()

    def close_and_expect_0(self):
        """The accessibility bridge must let the program end cleanly."""
        self.server.delete_window(self.app.main_window)
        self.assertEqual(self.app.wait_exit(10), 0, self.app.output())


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

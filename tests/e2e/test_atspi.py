"""The built phystest as a screen reader sees it: read over AT-SPI by a real client (pyatspi)
on a private D-Bus session bus with its own accessibility bus, under a private Xvfb.

Usage: test_atspi.py PATH_TO_PHYSTEST [unittest options]

Needs Debian's at-spi2-core, dbus-daemon and python3-pyatspi, besides what xsession.py needs.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspibus import become_subreaper, reap_orphans, start_buses  # noqa: E402
from phystestwindow import (CLIENT, CONTROLS, FIELDS, NEXT, OK, OPTIONS_1, QUESTIONS, STEM_1,  # noqa: E402
                            STEM_2, TITLE, WM_CLASS, WRONG_1, option)
from xsession import Program, XServer, wait_until  # noqa: E402
from Xlib import Xatom  # noqa: E402

PHYSTEST = None  # set from the command line
pyatspi = None  # imported once the private bus is up: the client binds to a bus at first use
Atspi = GLib = None

TIMEOUT = 15.0
# How the program has a reader speak where no focus is: Qt 6.8 has an announcement event, before
# it a notification is shown with the text in a label, which readers braille too.
QT_VERSION = tuple(int(n) for n in os.environ.get("PHYSTEST_QT_VERSION", "0").split("."))
ANNOUNCING = ("object:announcement" if QT_VERSION >= (6, 8)
              else "object:state-changed:showing")

# What the window holds at start, as the client is to read it: in creation order, which the
# program gives its objects in.


def as_listed(parent="Form1"):
    """The names of the controls in the order the client walks them: a panel's children in
    the window table's order, the window's as they are read, by rows from the top, each row from
    the left."""
    names = [c["name"] for c in CONTROLS.values() if c["parent"] == parent]
    if parent == "Form1":
        names.sort(key=lambda n: (CONTROLS[n]["rect"][1], CONTROLS[n]["rect"][0]))
    for name in names:
        yield name
        yield from as_listed(name)


def shown_captions(*kinds):
    return [CONTROLS[n]["caption"] for n in as_listed()
            if CONTROLS[n]["kind"] in kinds and CONTROLS[n]["shown"]]


LABELS = shown_captions("TLabel")
BUTTONS = shown_captions("TButton", "TBitBtn")

EVENTS = []  # texts announced to the client, oldest first
CARRIERS = []  # the notifications that carried them, where one does
NAMES = ("Ivanov", "Petr", "Ilich")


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
        CARRIERS.append(event.source)
        EVENTS.append("".join(label.name for label in event.source
                              if label.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC)))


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


def attributes_of(node):
    return dict(a.split(":", 1) for a in node.getAttributes())


def place_in_set(node):
    """An option's place in its set and the set's size as readers find them: from its attributes,
    else from the members of its set, which are given last first."""
    attributes = attributes_of(node)
    if "posinset" in attributes:
        return int(attributes["posinset"]), int(attributes["setsize"])
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_MEMBER_OF:
            members = [relation.getTarget(i).name for i in range(relation.getNTargets())]
            return len(members) - members.index(node.name), len(members)
    return None


class ReaderCase(unittest.TestCase):
    """A started program and the client's view of it."""

    def setUp(self):
        self.start()

    def start(self, env=None, root=None, screen=(1024, 768)):
        """Starts the program on a new X server, with the given text properties on its root
        window (X resources, say), and waits until the client reads the whole window."""
        self.server = XServer(*screen)
        self.addCleanup(self.server.close)
        x = self.server
        for name, text in (root or {}).items():
            x.root.change_property(x.atom(name), Xatom.STRING, 8, text.encode())
        x.display.sync()
        self.app = Program(self.server, [PHYSTEST], wm_class=WM_CLASS, env={
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1", **(env or {})})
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

    def controls(self):
        """The window's controls by name, hidden ones too, listed as as_listed() has them. What
        carries announcements is none of them."""
        self.application.clear_cache()
        found = {}
        for parent, node in (("Form1", self.window()),):
            pending = [(parent, node)]
            while pending:
                parent, node = pending.pop()
                names = [n for n in as_listed(parent) if CONTROLS[n]["parent"] == parent]
                listed = [c for c in children(node) if c.getRole() != pyatspi.ROLE_STATUS_BAR]
                for name, child in zip(names, listed):
                    found[name] = child
                    if CONTROLS[name]["kind"] == "TPanel":
                        pending.append((name, child))
        return found

    def type_names(self, names=NAMES):
        for n, (field, name) in enumerate(zip(FIELDS, names), 1):
            self.app.click(*field)
            time.sleep(0.3)
            self.server.type_text(name)
            wait_for(lambda: text_of(self.controls()[f"Edit{n}"]) == name, f"{name} typed")

    def dismiss_boxes(self):
        """Dismisses every box up, the last one first, by Enter, as a person would."""
        x = self.server
        while True:
            time.sleep(0.3)
            others = [w for w in self.app.windows() if w.id != self.app.main_window.id]
            if not others:
                return
            box = others[-1]
            wait_until(lambda: getattr(x.input_focus(), "id", None) == box.id, TIMEOUT,
                       "a box to take the keyboard focus")
            x.key("Return")
            self.app.wait_until_gone(box)

    def close_and_expect_0(self):
        """The accessibility bridge must let the program end cleanly."""
        self.server.delete_window(self.app.main_window)
        self.assertEqual(self.app.wait_exit(10), 0, self.app.output())



class AtspiTest(ReaderCase):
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
            self.assertEqual([place_in_set(n) for n in options], [(k, 5) for k in range(1, 6)])
        with self.subTest("buttons"):
            buttons = self.of_role(nodes, pyatspi.ROLE_PUSH_BUTTON)
            self.assertEqual([n.name for n in buttons], BUTTONS, tree)
        with self.subTest("heading"):
            # The result's, hidden until then, of the first level, which readers say.
            heading = self.controls()["Label11"]
            self.assertEqual((heading.getRole(), attributes_of(heading).get("level")),
                             (pyatspi.ROLE_HEADING, "1"))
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
        # Named by its caption and its message, which readers braille of it.
        self.assertEqual(found.name, "phystest. " + WRONG_1, self.tree())
        self.assertIn(WRONG_1, [n.name for n in walk(found)], self.tree())

        wait_until(lambda: getattr(x.input_focus(), "id", None) == box.id, TIMEOUT,
                   "the message box to take the keyboard focus")
        pump()
        del EVENTS[:], CARRIERS[:]
        x.key("Return")
        self.app.wait_until_gone(box)

        try:
            wait_for(lambda: "Вопрос 2 из 10. " + STEM_2 in EVENTS,
                     f"the next question announced ({ANNOUNCING})")
        except TimeoutError as e:
            self.fail(f"{e}; announced: {EVENTS}")
        # What carried it shows nowhere, as the client keeps its states: a tool that tracks the
        # objects showing would take it for a control at the screen's corner.
        pump()
        self.assertFalse([c for c in CARRIERS if showing(c)], self.tree())
        # Question 1 is announced at start, never kept as the window's description.
        window.clear_cache()
        self.assertEqual(window.description, "")
        memo = self.of_role(self.reread(), pyatspi.ROLE_TEXT)[0]
        self.assertEqual(text_of(memo), STEM_2, self.tree())
        self.close_and_expect_0()


def actions_of(node):
    """The names of the actions the object offers."""
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except (NotImplementedError, GLib.Error):
        return []


def press(node, index):
    """Calls the object's action by its index, as a client that read the list earlier would;
    whether the call was taken."""
    try:
        return bool(Atspi.Action.do_action(node, index))
    except GLib.Error:
        return False


# The controls that take actions in each state, as the mouse and the keys would reach them: the
# ones shown, and none of them while a box is up.
QUESTION_AREA = {"Memo1", *(f"RadioButton{n}" for n in range(1, 6))}
PANEL = {"Edit1", "Edit2", "Edit3", "Button11"}
TAKING_ACTIONS = {
    "panel up": QUESTION_AREA | PANEL | {"Button1", "Button21"},
    "box up": set(),
    "question on show": QUESTION_AREA | {"Button2", "Button21"},
    "after the result": {"Button21"},
}


class ActionTest(ReaderCase):
    """Assistive technology acts on the window only as the mouse and the keys can: a hidden
    control and the window under a box take no action."""

    def snapshot(self):
        """What a person or a client can tell of the window: every object shown with its
        name, checked state and text, the one with the focus, hidden or not, and the boxes."""
        self.application.clear_cache()
        shown = []
        for node in walk(self.application):
            state = node.getState()
            text = text_of(node) if "Text" in pyatspi.listInterfaces(node) else None
            shown.append((node.getRoleName(), node.name, state.contains(pyatspi.STATE_CHECKED),
                          text))
        focused = [(n.getRoleName(), n.name) for n in self.controls().values()
                   if n.getState().contains(pyatspi.STATE_FOCUSED)]
        return shown, focused, len(self.app.windows())

    def check_state(self, state):
        """Every control offers its actions only where it takes them; a call of any of its
        first two actions (press or toggle, and focus) where it takes none changes nothing."""
        for name, node in self.controls().items():
            offered = actions_of(node)
            with self.subTest(state=state, control=name):
                if name in TAKING_ACTIONS[state]:
                    self.assertTrue(offered, f"{name} offers no action")
                    continue
                if CONTROLS[name]["kind"] in ("TLabel", "TImage"):
                    continue  # nothing to press
                before = self.snapshot()
                for index in (0, 1):
                    press(node, index)
                time.sleep(0.3)  # a button's press is carried out 100 ms later
                after = self.snapshot()
                self.assertEqual(after, before, f"{name} pressed by its action {offered}")
                self.assertEqual(offered, [], f"{name} offers {offered}")

    def wait_box(self):
        return self.app.wait_for_other_window()

    def question_on_show(self):
        memo = self.controls()["Memo1"]
        if not showing(memo):
            return None
        text = text_of(memo)
        return next(i + 1 for i, q in enumerate(QUESTIONS) if q["stem"] == text)

    def answer_rest_right(self):
        """Answers every question on show rightly, by clicking, until the result is shown;
        returns the count and the grade shown."""
        for _ in range(20):  # a bound, should a press leave the question on show
            if (n := self.question_on_show()) is None:
                break
            self.app.click(*option(QUESTIONS[n - 1]["right"]))
            time.sleep(0.2)
            self.app.click(*NEXT)
            time.sleep(0.3)
            self.dismiss_boxes()
        shown = {c: self.controls()[c].name for c in ("Label3", "Label6", "Label11")}
        return shown["Label3"], shown["Label6"], shown["Label11"]

    def test_each_state(self):
        self.check_state("panel up")
        self.app.click(*NEXT)  # nothing selected: the box names the right answer
        self.wait_box()
        self.check_state("box up")
        self.dismiss_boxes()
        self.type_names()
        self.app.click(*OK)
        wait_for(lambda: not showing(self.controls()["Panel1"]), "the panel to go")
        self.check_state("question on show")
        self.answer_rest_right()
        self.check_state("after the result")

    def test_press_raising_a_box_answered_while_it_is_up(self):
        # Nothing is selected: the next button's press raises the box naming the right answer.
        started = time.monotonic()
        pressed = press(self.controls()["Button1"], 0)
        took = time.monotonic() - started
        self.assertTrue(pressed)
        self.assertLess(took, 1.0)
        self.app.wait_for_other_window()
        self.dismiss_boxes()

    def test_hidden_next_button_during_a_box_scores_nothing(self):
        # The box of question 1 is up; the client presses next button 2, now the run's.
        self.app.click(*NEXT)
        self.wait_box()
        pressed = press(self.controls()["Button2"], 0)
        self.dismiss_boxes()
        count, grade, _ = self.answer_rest_right()
        self.assertEqual((count, grade), ("9", "4"), f"press taken: {pressed}")

    def test_hidden_ok_after_registering_changes_no_name(self):
        self.type_names()
        self.app.click(*OK)
        wait_for(lambda: not showing(self.controls()["Panel1"]), "the panel to go")
        controls = self.controls()
        try:
            controls["Edit1"].queryEditableText().setTextContents("")
        except GLib.Error:
            pass
        press(controls["Button11"], 0)
        self.dismiss_boxes()
        _, _, heading = self.answer_rest_right()
        self.assertEqual(heading, "Результат тестирования - " + " ".join(NAMES))

    def test_ok_during_the_last_box_registers_nothing(self):
        self.type_names()  # never confirmed
        for n in range(1, 10):
            self.app.click(*option(QUESTIONS[n - 1]["right"]))
            time.sleep(0.1)
            self.app.click(*NEXT)
            wait_for(lambda: self.question_on_show() == n + 1, f"question {n + 1}")
        self.app.click(*NEXT)  # question 10 without an answer
        self.wait_box()
        press(self.controls()["Button11"], 0)
        self.dismiss_boxes()
        heading = wait_for(lambda: showing(self.controls()["Label11"])
                           and self.controls()["Label11"].name, "the result")
        self.assertEqual(heading, "Результат тестирования -   ")


class TextRequestTest(ReaderCase):
    """A name field's text changes asked for by a client stay inside its text, whatever the
    offsets and lengths, and each is done at once."""

    def test_offsets_and_lengths_out_of_the_text(self):
        self.type_names()
        field = self.controls()["Edit1"]
        editable = field.queryEditableText()
        big = 2**31 - 1
        # Qt's bridge stretches an inserted text to the length given before the field sees it;
        # under AddressSanitizer those 4 GB take a second or so to allocate.
        limit = 5.0 if "ASAN_OPTIONS" in os.environ else 1.0
        cases = [  # the call, the text after it
            (lambda: editable.insertText(20, "x", 1), "Ivanovx"),
            (lambda: editable.insertText(10**6, "y", 1), "Ivanovxy"),
            (lambda: editable.insertText(big, "z", 1), "Ivanovxyz"),
            (lambda: editable.insertText(-5, "a", 1), "aIvanovxyz"),
            (lambda: editable.insertText(1, "b", big), "abIvanovxyz"),
            (lambda: editable.deleteText(9, big), "abIvanovx"),
            (lambda: editable.deleteText(-big, 2), "Ivanovx"),
            (lambda: editable.deleteText(big, 0), "Ivanovx"),
            (lambda: editable.setTextContents("Sidorov"), "Sidorov"),
        ]
        for n, (call, expected) in enumerate(cases):
            with self.subTest(case=n):
                started = time.monotonic()
                try:
                    call()
                except GLib.Error as e:
                    self.fail(f"the call failed: {e}\n{self.app.output()}")
                took = time.monotonic() - started
                self.assertEqual(text_of(field), expected)
                self.assertLess(took, limit)
        self.assertTrue(self.app.running(), self.app.output())

    def test_extents_of_any_range_answered_at_once(self):
        self.type_names()
        field = self.controls()["Edit1"]
        whole = Atspi.Text.get_range_extents(field, 0, len(NAMES[0]), Atspi.CoordType.SCREEN)
        # Qt's bridge asks the field for each offset from the start to the end given.
        for start, end in [(-5, 2**31 - 1), (-2**31, 2**31 - 1), (0, -1)]:
            with self.subTest(start=start, end=end):
                started = time.monotonic()
                try:
                    extents = Atspi.Text.get_range_extents(field, start, end,
                                                           Atspi.CoordType.SCREEN)
                except GLib.Error as e:
                    self.fail(f"no answer: {e}")
                self.assertLess(time.monotonic() - started, 1.0)
                self.assertEqual((extents.x, extents.y, extents.width, extents.height),
                                 (whole.x, whole.y, whole.width, whole.height))

    def test_refused_edits_report_failure(self):
        self.type_names()
        fields = [self.controls()[f"Edit{n}"] for n in (1, 2)]
        self.app.click(*NEXT)  # a box over the window, then the panel gone
        self.app.wait_for_other_window()
        hidden_after = {"under a box": False, "hidden": True}
        for where, hide in hidden_after.items():
            if hide:
                self.dismiss_boxes()
                self.app.click(*OK)
                wait_for(lambda: not showing(self.controls()["Panel1"]), "the panel to go")
            for field, name in zip(fields, NAMES):
                editable = field.queryEditableText()
                calls = {"insert": lambda: editable.insertText(0, "x", 1),
                         "delete": lambda: editable.deleteText(0, 2),
                         "set": lambda: editable.setTextContents("Sidorov")}
                for call, edit in calls.items():
                    with self.subTest(where=where, call=call):
                        self.assertFalse(edit())
                        self.assertEqual(text_of(field), name)


def drawn_at(x, y):
    """The control drawn at x, y of the client area at start, by the window table: a
    container's own above it, windowed controls above the labels and the picture, later ones
    above earlier ones; None on the bare picture, which is decoration."""
    def rank(item):
        index, c = item
        return (c["parent"] != "Form1", c["kind"] not in ("TLabel", "TImage"), index)
    hits = [(i, c) for i, c in enumerate(CONTROLS.values()) if c["shown"]
            and c["rect"][0] <= x < c["rect"][0] + c["rect"][2]
            and c["rect"][1] <= y < c["rect"][1] + c["rect"][3]]
    top = max(hits, key=rank)[1]["name"] if hits else None
    return None if top == "Image1" else top


# A screen on which the window fits at every scale, so that the scale asked for is the one used.
ROOMY = (2560, 1600)


class GeometryTest(ReaderCase):
    """The rectangles a client reads are the ones drawn, at every scale a desktop sets, and
    pointing at a control finds it, not the picture beneath."""

    def setUp(self):
        pass  # each case starts the program at its scale

    def check_scale(self, scale):
        x0, y0, width, height = self.server.geometry(self.app.main_window)
        self.assertLessEqual(abs(width - CLIENT[0] * scale), 1)
        self.assertLessEqual(abs(height - CLIENT[1] * scale), 1)
        controls = self.controls()
        for name, c in CONTROLS.items():
            if not c["shown"]:
                continue
            node = controls[name]
            with self.subTest(scale=scale, control=name):
                x, y, w, h = c["rect"]
                extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                got = (extents.x, extents.y, extents.width, extents.height)
                drawn = (x0 + x * scale, y0 + y * scale, w * scale, h * scale)
                self.assertTrue(all(abs(a - b) <= 2 for a, b in zip(got, drawn)),
                                f"{name}: read {got}, drawn {tuple(map(round, drawn))}")
                if name == "Memo1":  # and its first character inside it, where the stem starts
                    cx, cy, cw, ch = node.queryText().getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
                    self.assertTrue(got[0] <= cx < cx + cw <= got[0] + got[2] / 4 and
                                    got[1] <= cy < cy + ch <= got[1] + got[3] / 2,
                                    f"the first character at {(cx, cy, cw, ch)}, the memo at {got}")
                self.check_characters(node, got)
                cx, cy = x + w // 2, y + h // 2
                expected = drawn_at(cx, cy)
                hit = self.window().queryComponent().getAccessibleAtPoint(
                    round(x0 + cx * scale), round(y0 + cy * scale), pyatspi.DESKTOP_COORDS)
                found = (hit.getRoleName(), hit.name) if hit else None
                want = ((controls[expected].getRoleName(), controls[expected].name)
                        if expected else None)
                self.assertEqual(found, want, f"pointing at the centre of {name}")
        self.check_box(scale)
        self.close_and_expect_0()

    def check_characters(self, node, control):
        """A text's first and last characters read inside its control, and pointing at the
        first finds it."""
        try:
            text = node.queryText()
        except NotImplementedError:
            return
        if not text.characterCount:
            return
        x, y, w, h = control
        for offset in (0, text.characterCount - 1):
            cx, cy, cw, ch = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
            self.assertTrue(x - 1 <= cx and cx + cw <= x + w + 1 and cw > 0 and
                            y - 1 <= cy and cy + ch <= y + h + 1 and ch > 0,
                            f"character {offset} at {(cx, cy, cw, ch)}, the control at {control}")
        cx, cy, cw, ch = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
        # Left of its middle, which a text box may count as the place after it.
        self.assertEqual(text.getOffsetAtPoint(cx + cw // 4, cy + ch // 2, pyatspi.DESKTOP_COORDS),
                         0, f"pointing at the first character of {node.name!r}")

    def check_box(self, scale):
        """A box reads where it is drawn, and its message inside it, found by pointing."""
        self.app.click(round(NEXT[0] * scale), round(NEXT[1] * scale))
        box = self.app.wait_for_other_window()

        def message():
            self.application.clear_cache()
            return next((n for n in walk(self.application) if n.name == WRONG_1), None)
        label = wait_for(message, "the box's message on the accessibility bus")
        dialog = label.parent
        drawn = self.server.geometry(box)
        for node, inside in ((dialog, None), (label, drawn)):
            extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            got = (extents.x, extents.y, extents.width, extents.height)
            with self.subTest(scale=scale, control=node.getRoleName()):
                if inside is None:
                    self.assertTrue(all(abs(a - b) <= 2 for a, b in zip(got, drawn)),
                                    f"the box: read {got}, drawn {drawn}")
                else:
                    x, y, w, h = inside
                    self.assertTrue(x <= got[0] and got[0] + got[2] <= x + w and
                                    y <= got[1] and got[1] + got[3] <= y + h and got[2] > w / 2,
                                    f"the message: read {got}, the box drawn at {inside}")
                    hit = dialog.queryComponent().getAccessibleAtPoint(
                        got[0] + got[2] // 2, got[1] + got[3] // 2, pyatspi.DESKTOP_COORDS)
                    self.assertEqual(hit and hit.name, WRONG_1, "pointing at the message")
        wait_until(lambda: getattr(self.server.input_focus(), "id", None) == box.id, TIMEOUT,
                   "the message box to take the keyboard focus")
        self.server.key("Return")
        self.app.wait_until_gone(box)

    def test_scale_factor(self):
        for scale in (1, 1.25, 1.5, 2):
            with self.subTest(set_by="QT_SCALE_FACTOR", scale=scale):
                self.start(env={"QT_SCALE_FACTOR": str(scale)}, screen=ROOMY)
                self.check_scale(scale)
                self.doCleanups()

    def test_xft_dpi(self):
        for scale in (1.25, 1.5, 2):
            with self.subTest(set_by="Xft.dpi", scale=scale):
                self.start(root={"RESOURCE_MANAGER": f"Xft.dpi:\t{round(96 * scale)}\n"},
                           screen=ROOMY)
                self.check_scale(scale)
                self.doCleanups()


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

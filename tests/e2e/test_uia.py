"""phystest.exe, the program built for Windows, read as Windows screen readers read it, through
UI Automation, under Wine 10 (whose UI Automation client works; Wine 8's has no CUIAutomation)
on a private X server with openbox. A small client built here reads every element of the
program's windows and the focus-changed events; one run through the test is read at start, with
each box up, at a question and at the result, and checked against the controls as the program
draws them: names, control types, AutomationIds, rectangles, what is enabled and offscreen, and
the order in which the focus moves.

Usage: test_uia.py PATH_TO_PHYSTEST_EXE [unittest options]
Environment: PHYSTEST_WINDOW_TABLE (as for the other scripts).
"""

import os
import subprocess
import sys
import threading
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phystestwindow import (CONTROLS, MISSING_NAMES, QUESTIONS, WRONG_1,  # noqa: E402
                            dismiss_box, settled_capture)
from test_wine import HERE, TIMEOUT, Wine, take_test  # noqa: E402
from xsession import Program, run_tests  # noqa: E402

EXE = None  # set from the command line

# UI Automation's control types.
BUTTON, EDIT, IMAGE, RADIO, TEXT, GROUP, WINDOW = 50000, 50004, 50006, 50013, 50020, 50026, 50032
# How far a label's rectangle may be from the table's: the table comes from the program built
# for Linux against the Qt of the system the test runs in, whose font engine measured each line
# of a caption a pixel lower under Debian 13's Qt 6.8 than the Windows build's GDI one.
LABEL_SLACK = 2
TYPE_OF_KIND = {"TImage": IMAGE, "TLabel": TEXT, "TButton": BUTTON, "TBitBtn": BUTTON,
                "TRadioButton": RADIO, "TEdit": EDIT, "TMemo": EDIT, "TPanel": GROUP}


def unescape(field):
    return (field.replace("\\\\", "\0").replace("\\t", "\t").replace("\\n", "\n")
            .replace("\\r", "\r").replace("\0", "\\"))


def parse_tree(out):
    """The client's listing as windows: (client origin, elements), each element a dict."""
    windows = []
    for line in out.splitlines():
        fields = line.split("\t")
        if fields[0] == "window":
            windows.append(((int(fields[1]), int(fields[2])), []))
            continue
        depth, kind, name, ident, left, top, width, height, enabled, offscreen, focused = fields
        # Qt 6.8 begins an AutomationId with the application object's class; Qt 6.4 does not.
        ident = unescape(ident).removeprefix("QApplication.")
        windows[-1][1].append({
            "depth": int(depth), "type": int(kind), "name": unescape(name), "id": ident,
            "rect": [int(left), int(top), int(width), int(height)], "enabled": enabled == "1",
            "offscreen": offscreen == "1", "focused": focused == "1"})
    return windows


class FocusListener:
    """The client listening for focus-changed events while the program is driven."""

    def __init__(self, wine, client):
        self.proc = subprocess.Popen(["wine", client, "focus"], env=dict(os.environ, **wine.env),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.events = []
        ready = threading.Event()

        def read():
            for line in self.proc.stdout:
                text = line.decode("utf-8", "replace").rstrip("\r\n")
                if text == "ready":
                    ready.set()
                elif "\t" in text:
                    kind, name = text.split("\t", 1)
                    self.events.append((int(kind), unescape(name)))
            ready.set()
        self.reader = threading.Thread(target=read, daemon=True)
        self.reader.start()
        if not ready.wait(TIMEOUT) or self.proc.poll() is not None:
            raise RuntimeError("the UI Automation client did not start listening")

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(TIMEOUT)
        self.reader.join(TIMEOUT)


class UiaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = Wine()
        cls.client = os.path.join(cls.wine.tmpdir, "uiaclient.exe")
        subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O1", "-o", cls.client,
                        os.path.join(HERE, "uiaclient.c"), "-lole32", "-loleaut32"],
                       check=True, timeout=120)
        cls.trees = {}
        wm_class = (os.path.basename(EXE).lower(),) * 2
        try:
            with Program(cls.wine.server, ["wine", EXE], env=cls.wine.env, wm_class=wm_class,
                         timeout=TIMEOUT) as app:
                app.wait_for_main_window()
                settled_capture(app.server, app.main_window, timeout=TIMEOUT)
                cls.read("start")
                listener = FocusListener(cls.wine, cls.client)
                try:
                    # Read with each box up, at the first question and at the result.
                    reporter = unittest.TestCase()
                    boxes = {"names left empty": "names box", "a wrong answer": "wrong box"}
                    take_test(app, lambda app, when: dismiss_box(
                        reporter, app, when, lambda box: cls.read(boxes[when])),
                        lambda: cls.read("question"))
                    cls.read("result")
                finally:
                    listener.close()
                cls.focus_events = listener.events
                print(f"\nfocus-changed events: {listener.events}", file=sys.stderr)
        except BaseException:
            cls.wine.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()

    @classmethod
    def read(cls, state):
        status, out = cls.wine.run([cls.client, "tree"])
        if status:
            raise RuntimeError(f"the UI Automation client ended with {status}: {out}")
        print(f"\n{state}, as read:\n{out}", file=sys.stderr)
        cls.trees[state] = parse_tree(out)

    def windows(self, state):
        """The main window's elements by AutomationId with its client origin, and the boxes'
        element lists."""
        main, boxes = None, []
        for origin, elements in self.trees[state]:
            if elements and elements[0]["id"] == "Form1":
                main = origin, {e["id"]: e for e in elements}
            else:
                boxes.append(elements)
        self.assertIsNotNone(main, f"{state}: no main window among {self.trees[state]}")
        return main, boxes

    def assert_controls(self, state, shown, names=None, enabled=True):
        """Every control listed in shown is an element of its control type, named by its
        caption as drawn (or as names gives), where the program draws it, onscreen and enabled
        as asked; every other control is not read as shown."""
        (origin, elements), _ = self.windows(state)
        names = names or {}
        for control in CONTROLS.values():
            ident = ".".join(["Form1"] + (["Panel1"] if control["parent"] == "Panel1" else [])
                             + [control["name"]])
            element = elements.get(ident)
            with self.subTest(state=state, control=control["name"]):
                if control["name"] not in shown:
                    self.assertTrue(element is None or element["offscreen"],
                                    f"hidden, but read as shown: {element}")
                    continue
                self.assertIsNotNone(element, f"not read; read: {sorted(elements)}")
                name = names.get(control["name"], control["caption"])
                self.assertEqual((element["type"], element["name"]),
                                 (TYPE_OF_KIND[control["kind"]], name))
                rect = [element["rect"][0] - origin[0], element["rect"][1] - origin[1],
                        *element["rect"][2:]]
                if control["kind"] != "TLabel":
                    self.assertEqual(rect, control["rect"], "rectangle")
                else:
                    # A label takes its caption's size, known only for the table's caption,
                    # and one may be placed by its font's line spacing.
                    known = 4 if name == control["caption"] else 2
                    slack = max(abs(a - b) for a, b in zip(rect[:known], control["rect"]))
                    self.assertLessEqual(slack, LABEL_SLACK, f"rectangle {rect}")
                self.assertEqual((element["offscreen"], element["enabled"]), (False, enabled))

    def assert_box(self, state, message):
        """The box is a window named by its caption that holds the message once, as text, and
        the OK button, which has the focus; the main window's controls under it are not
        enabled."""
        _, boxes = self.windows(state)
        self.assertEqual(len(boxes), 1, boxes)
        box = boxes[0]
        # Captioned with the application title: the file name up to its first dot.
        caption = os.path.basename(EXE).split(".")[0]
        self.assertEqual((box[0]["type"], box[0]["name"]), (WINDOW, caption))
        read = [(e["type"], e["name"]) for e in box[1:]]
        self.assertIn((BUTTON, "OK"), read)
        self.assertEqual([n for e in box for n in (e["name"],) if message in n], [message],
                         f"the message is to be read once, as text: {read}")
        self.assertIn((TEXT, message), read)
        self.assertEqual([e["name"] for e in box[1:] if e["focused"]], ["OK"])

    def test_start(self):
        shown = {name for name, control in CONTROLS.items() if control["shown"]}
        self.assert_controls("start", shown, {
            "Panel1": CONTROLS["Label7"]["caption"], "Memo1": "Вопрос 1 из 10",
            **{f"Edit{i}": CONTROLS[f"Label{i + 7}"]["caption"] for i in (1, 2, 3)}})

    def test_boxes_read_as_windows_own_with_the_window_under_them_disabled(self):
        for state, message in (("names box", MISSING_NAMES), ("wrong box", WRONG_1)):
            with self.subTest(state):
                self.assert_box(state, message)
        shown = {name for name, control in CONTROLS.items() if control["shown"]}
        self.assert_controls("names box", shown, {
            "Panel1": CONTROLS["Label7"]["caption"], "Memo1": "Вопрос 1 из 10",
            **{f"Edit{i}": CONTROLS[f"Label{i + 7}"]["caption"] for i in (1, 2, 3)}},
            enabled=False)

    def test_question(self):
        first = QUESTIONS[0]
        self.assert_controls(
            "question", {"Image1", "Label4", "Label5", "Memo1", "Button1", "Button21",
                         *(f"RadioButton{i}" for i in range(1, 6))},
            {"Memo1": "Вопрос 1 из 10",
             **{f"RadioButton{i}": text for i, text in enumerate(first["options"], 1)}})

    def test_result_with_its_heading_read_as_text(self):
        (_, elements), _ = self.windows("result")
        read = {ident.split(".")[-1]: e["name"] for ident, e in elements.items()}
        self.assertTrue(read.get("Label11", "").startswith(CONTROLS["Label11"]["caption"]), read)
        self.assert_controls(
            "result", {"Image1", "Label4", "Label5", "Label11", "Label2", "Label3", "Label1",
                       "Label6", "Button21"},
            {name: read.get(name) for name in ("Label11", "Label2", "Label3", "Label6")})
        # The first answer was wrong, the rest right.
        self.assertEqual((read.get("Label3"), read.get("Label6")), ("9", "4"))

    def test_focus_moves_as_the_test_is_taken(self):
        """The controls that take the focus, in order, each once: the box's button while it is
        up, and the control that had it before once it is gone, but after the wrong answer,
        whose next button is hidden."""
        ok, box_ok, next_button = CONTROLS["Button11"]["caption"], "OK", "Далее  >>"
        fields = [CONTROLS[f"Label{i}"]["caption"] for i in (8, 9, 10)]
        expected = [(BUTTON, ok), (BUTTON, box_ok), (BUTTON, ok),
                    *((EDIT, name) for name in fields), (BUTTON, ok)]
        for question in QUESTIONS:
            wrong = question is QUESTIONS[0]
            chosen = question["right"] % 5 + 1 if wrong else question["right"]
            expected += [(RADIO, question["options"][chosen - 1]), (BUTTON, next_button)]
            if wrong:
                expected.append((BUTTON, box_ok))
        # Windows come and go with the activation, and Wine reports each control's focus
        # twice: only the controls' changes are compared.
        seen = [e for e in self.focus_events if e[0] != WINDOW]
        seen = [e for i, e in enumerate(seen) if i == 0 or e != seen[i - 1]]
        self.assertEqual(seen, expected, f"all events: {self.focus_events}")

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    EXE = os.path.abspath(sys.argv.pop(1))
    sys.exit(run_tests())

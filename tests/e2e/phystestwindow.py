"""What the end-to-end scripts know of phystest's window and the helpers they share for its
message boxes and its picture. The window's controls and the questions come from the program's
own code: the test-support program named by PHYSTEST_WINDOW_TABLE, which CTest sets, makes the
window offscreen and prints them with the questions and the registration's message."""

import json
import os
import subprocess
import time

from xsession import wait_until


def _read_window():
    tool = os.environ.get("PHYSTEST_WINDOW_TABLE")
    if not tool:
        raise SystemExit("PHYSTEST_WINDOW_TABLE: the path to the built windowtable is not set")
    done = subprocess.run([tool], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if done.returncode:
        raise SystemExit(f"{tool} ended with {done.returncode}:\n{done.stderr.decode()}")
    return json.loads(done.stdout)


_WINDOW = _read_window()
CONTROLS = {c["name"]: c for c in _WINDOW["controls"]}  # in creation order
QUESTIONS = _WINDOW["questions"]  # "stem", "options", "right" (1 to 5), "wrong": its message
MISSING_NAMES = _WINDOW["missingNames"]  # the registration's message

TITLE = _WINDOW["title"]
WM_CLASS = ("phystest", "phystest")
# The name of the installed desktop entry, which a Wayland window gives as its app id.
DESKTOP_ID = "invalid.phystest.phystest"
CLIENT = tuple(_WINDOW["client"])
SCREEN = (1024, 768)  # the X screen the scripts start it on


def _centre(name):
    x, y, w, h = CONTROLS[name]["rect"]
    return (x + w // 2, y + h // 2)


def _next_button():
    """By the next button's lower part, below the panel; all ten lie there."""
    x, y, w, h = CONTROLS["Button1"]["rect"]
    return (x + w // 2, y + h - 8)


# Points in the client area, clear of the registration panel that lies over the question area at
# start, but for the panel's own.
NEXT = _next_button()
EXIT = _centre("Button21")
MEMO = _centre("Memo1")  # the question box
FIELDS = [_centre(name) for name in ("Edit1", "Edit2", "Edit3")]
OK = _centre("Button11")

OPTIONS_1 = QUESTIONS[0]["options"]
STEM_1 = QUESTIONS[0]["stem"]
STEM_2 = QUESTIONS[1]["stem"]
WRONG_1 = QUESTIONS[0]["wrong"]


def option(n):
    """A point on option button n (1 to 5) by its left end, left of the panel."""
    x, y = CONTROLS[f"RadioButton{n}"]["rect"][:2]
    return (x + 8, y + 8)


def dismiss_box(test, app, when, check=None):
    """Waits for the message box to take the keyboard focus, hands it to check, if any, and
    presses Enter on it."""
    x = app.server
    try:
        box = app.wait_for_other_window()
        wait_until(lambda: getattr(x.input_focus(), "id", None) == box.id, app.timeout,
                   "the message box to take the keyboard focus")
    except TimeoutError as e:
        test.fail(f"{when}: {e}\n{app.output()}")
    if check:
        check(box)
    x.key("Return")
    app.wait_until_gone(box)
    time.sleep(0.2)  # a person's pace; input meanwhile would only queue up
    return box


def settled_capture(server, window, area=None, timeout=10.0, blank_allowed=True):
    """The pixels of the window, or of area in it, once they have stopped changing; with
    blank_allowed false, only once they are not all one colour either."""
    previous = [None]

    def stable():
        time.sleep(0.1)
        now = server.capture(window, area)
        same = now == previous[0] and (blank_allowed or len(set(now[::4 * 97])) > 1)
        previous[0] = now
        return now if same else None

    return wait_until(stable, timeout, "the window's picture to settle")

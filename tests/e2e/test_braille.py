"""What a pupil reading braille meets: the built phystest taken with keys alone while the real
Orca brailles it on brltty's virtual display of 40 cells, whose other end this test holds: it
reads the cells as the display would show them and presses the display's panning keys.

brltty runs as the test's user, with no screen of its own, its BrlAPI on a local socket of its
own and a key in the test's folder, which Orca is given through its environment; it writes no
settings of its own. The session, Orca's speech and the keys are test_orca.py's.

Usage: test_braille.py PATH_TO_PHYSTEST [unittest options]
With PHYSTEST_ORCA_TRANSCRIPT=1 it prints, besides what test_orca.py prints, each line the
display showed after a step and what was read of it by panning.

Needs Debian's brltty and python3-brlapi, besides what test_orca.py needs.
"""

import os
import re
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_orca  # noqa: E402
from atspibus import start_daemon  # noqa: E402
from phystestwindow import QUESTIONS, WM_CLASS  # noqa: E402
from test_orca import NEXT, OrcaSession  # noqa: E402
from xsession import Program, end_process, wait_until  # noqa: E402

PHYSTEST = None  # set from the command line
TRANSCRIPT = test_orca.TRANSCRIPT
TIMEOUT = 20.0
CELLS = 40
# Where brltty's BrlAPI puts its local sockets, one per number.
BRLAPI_SOCKETS = "/var/lib/BrlAPI"
# The display's string: a backslash escapes a quote, itself, or a character by its hex code.
_ESCAPE = re.compile(r'\\(X[0-9A-Fa-f]{2}|.)')
# Orca 48 brailles no object's context, which Orca 43 did: its generator still reads the setting
# "enableBrailleContext", but its settings no longer have it. The focused OK button of a box is
# then "OK button" alone, and only the box's own line, as it comes up, shows the message. Where
# between the two the setting went is not known here; it is taken to be 45.
CONTEXTLESS_ORCA = (45,)
CAPTION = "phystest"  # a box's: the program's file name


def orca_version():
    """The installed Orca's version as a tuple of numbers."""
    shown = subprocess.run(["orca", "--version"], capture_output=True, text=True,
                           check=True).stdout
    return tuple(int(n) for n in re.search(r"(\d+)\.(\d+)", shown).groups())


def _unescape(text):
    def one(found):
        code = found.group(1)
        return chr(int(code[1:], 16)) if len(code) == 3 and code[0] == "X" else code
    return _ESCAPE.sub(one, text)


class Display:
    """The display end of brltty's virtual driver: what its text cells show, line by line."""

    def __init__(self, path):
        self._socket = socket.socket(socket.AF_UNIX)
        wait_until(lambda: self._connect(path), TIMEOUT, "brltty's virtual display socket")
        self._socket.sendall(f"cells {CELLS}\n".encode())
        self.shown = []
        self._changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _connect(self, path):
        try:
            self._socket.connect(path)
            return True
        except OSError:
            return False

    def _read(self):
        try:
            for line in self._socket.makefile("rb"):
                words = line.decode("utf-8", "replace").rstrip("\r\n")
                if words.startswith('Visual "') and words.endswith('"'):
                    with self._changed:
                        self.shown.append(_unescape(words[len('Visual "'):-1]))
                        self._changed.notify_all()
        except OSError:
            pass  # closed at the end

    def mark(self):
        with self._changed:
            return len(self.shown)

    def wait(self, predicate, what, mark=0, timeout=TIMEOUT):
        """Waits until some line shown since mark satisfies predicate; returns that line."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                found = [line for line in self.shown[mark:] if predicate(line)]
                if found:
                    return found[-1]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"the display showed no {what} within {timeout} s; "
                                         f"it showed {self.shown[mark:]!r}")
                self._changed.wait(left)

    def current(self):
        with self._changed:
            return self.shown[-1] if self.shown else ""

    def press(self, command):
        """A key of the display, by the brltty command it gives; returns what is shown after
        it, or None if nothing changed within a while."""
        mark, before = self.mark(), self.current()
        self._socket.sendall(f"{command}\n".encode())
        try:
            self.wait(lambda line: True, f"anything after {command}", mark, timeout=1.5)
        except AssertionError:
            return None
        time.sleep(0.3)  # the last of what one key gives
        shown = self.current()
        return None if shown == before else shown

    def read_line(self, text, windows=16):
        """Reads the line on the display as a person does: back to its start, then forwards by
        panning, window by window, until text has been read or the line ends. A window after
        a pan may start with what the one before ended with, which is read once."""
        for _ in range(windows):
            if self.press("FWINLT") is None:
                break
        read = self.current()
        for _ in range(windows):
            if text in read.rstrip():
                break
            shown = self.press("FWINRT")
            if shown is None:
                break
            cut = next((k for k in range(min(len(read), len(shown)), 0, -1)
                        if read.endswith(shown[:k])), 0)
            read = read[:len(read) - cut] + shown
        return read.rstrip()

    def close(self):
        self._socket.close()


class BrailleTest(OrcaSession):
    def start_braille(self, tmp, env, log):
        number = next(n for n in range(70, 1000)
                      if not os.path.exists(os.path.join(BRLAPI_SOCKETS, str(n))))
        key = os.path.join(tmp, "brlapi.key")
        with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as f:
            f.write(os.urandom(16).hex())
        display = os.path.join(tmp, "display.sock")
        brltty = start_daemon(
            ["brltty", "--no-daemon", "--standard-error", "--stay-privileged",
             "--configuration-file=/dev/null", "--preferences-file=/dev/null",
             f"--writable-directory={tmp}", f"--updatable-directory={tmp}",
             f"--pid-file={os.path.join(tmp, 'brltty.pid')}",
             "--braille-driver=vr", f"--braille-device=server:{display}",
             "--screen-driver=no", "--speech-driver=no",
             f"--api-parameters=host=:{number},auth=keyfile:{key}"], env, log)
        self.addCleanup(end_process, brltty)
        self.display = Display(display)
        self.addCleanup(self.display.close)
        self.display.wait(lambda line: line.startswith("no screen"), "brltty's start")
        return dict(env, BRLAPI_HOST=f":{number}", BRLAPI_AUTH=key)

    def assert_read(self, name, keys, spoken, text, from_start=True):
        """After the keys, once Orca has spoken, the display shows text, starting with it when
        from_start, and a person reads all of it by panning."""
        mark = self.display.mark()
        self.step(name, keys, spoken)
        if from_start:
            self.display.wait(lambda line: line.startswith(text[:CELLS]),
                              f"{text[:CELLS]!r} at its start after {name}", mark)
        read = self.display.read_line(text)
        if TRANSCRIPT:
            print(f"   display: {self.display.shown[mark:]!r}\n   read: {read!r}", file=sys.stderr)
        self.assertIn(text, read, f"not read after {name}; the display showed "
                      f"{self.display.shown[mark:]!r}")

    def assert_box_read(self, name, keys, message):
        """After the keys a box comes up with message, which a person reads on the display:
        by panning from the focused button where Orca brailles the box around it; elsewhere
        the box's line, its caption and the message, starts with as much as the cells hold."""
        if self.orca < CONTEXTLESS_ORCA:
            self.assert_read(name, keys, message, message, from_start=False)
            return
        mark, log_mark = self.display.mark(), self.speech.log_mark()
        self.step(name, keys, message)
        whole = f"{CAPTION}. {message}"
        self.display.wait(lambda line: line.startswith(whole[:CELLS]),
                          f"{whole[:CELLS]!r} at the start of the box's line after {name}", mark)
        # The rest, the answer, is never on the cells: Orca's log says it was on that line.
        wait_until(lambda: any(whole in line for line in self.speech.brailled(log_mark)),
                   TIMEOUT, f"{whole!r} in a line Orca brailled after {name}")
        if TRANSCRIPT:
            print(f"   display: {self.display.shown[mark:]!r}", file=sys.stderr)

    def test_stems_messages_and_result_on_the_display(self):
        self.orca = orca_version()
        if self.orca >= CONTEXTLESS_ORCA:
            print(f"\nOrca {'.'.join(map(str, self.orca))} brailles a box's focused button "
                  f"alone: of each box's line only the first {CELLS} cells are checked on the display, "
                  "the rest in Orca's log, not that panning reads it.", file=sys.stderr)
        env = dict.fromkeys(os.environ)
        env.update(self.env)
        app = Program(self.server, [PHYSTEST], wm_class=WM_CLASS, env=env)
        self.addCleanup(app.close)
        app.wait_for_main_window()
        self.assert_read("start", [], NEXT, asked(1))

        self.register_by_keys()
        # Question 1 right, by the arrow keys from the next button: question 2 comes with no box.
        self.step("Tab to the next button", ["Tab"], NEXT)
        self.step("Up to option 5", ["Up"], "Испарение")
        self.step("Up to option 4", ["Up"], "Электромагнитная индукция")
        self.step("Tab back to the next button", ["Tab"], NEXT)
        self.assert_read("Return: right", ["Return"], "Вопрос 2 из 10", asked(2))
        # Then none chosen: wrong, with the box each time, up to the result.
        for k in range(2, 11):
            self.step(f"Tab to next button {k}", ["Tab"], NEXT)
            self.assert_box_read(f"Return: wrong {k}", ["Return"], QUESTIONS[k - 1]["wrong"])
            if k < 10:
                self.assert_read("Return: the box goes", ["Return"], f"Вопрос {k + 1} из 10",
                                 asked(k + 1))
        self.assert_read("Return: the box goes", ["Return"], "Ваша оценка", test_orca.RESULT)
        self.server.delete_window(app.main_window)
        self.assertEqual(app.wait_exit(10), 0, app.output())


def asked(number):
    """What is announced of question number as it comes up, in one line."""
    return f"Вопрос {number} из 10. " + re.sub(" ?\n", " ", QUESTIONS[number - 1]["stem"])

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

"""What a blind pupil hears: the built phystest taken with keys alone, from the registration to
the result, while the real Orca reads it aloud through speech-dispatcher and espeak-ng.

Everything runs privately in a temporary folder: an Xvfb, a D-Bus session with its own
accessibility bus, a speech-dispatcher whose sound goes to ALSA's null device, and Orca with
its own settings, whose debug log says what it speaks ("SPEECH OUTPUT" lines).

Usage: test_orca.py PATH_TO_PHYSTEST [unittest options]
With PHYSTEST_ORCA_TRANSCRIPT=1 it prints what Orca spoke at each step, and the lines it put
on braille as its log says them.

Needs Debian's orca, speech-dispatcher and speech-dispatcher-espeak-ng, besides what
atspibus.py and xsession.py need.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspibus import become_subreaper, reap_orphans, start_buses, start_daemon  # noqa: E402
from phystestwindow import MISSING_NAMES, QUESTIONS, STEM_1, STEM_2, TITLE, WM_CLASS  # noqa: E402
from xsession import Program, XServer, end_process, wait_until  # noqa: E402

PHYSTEST = None  # set from the command line
TRANSCRIPT = os.environ.get("PHYSTEST_ORCA_TRANSCRIPT") == "1"
TIMEOUT = 20.0

NEXT = "Далее  >>"
STEM_1_START = STEM_1.partition(" \n")[0]  # what is heard of it: the first line
# One answer right: question 1's, or the tenth's.
RESULT = ("Результат тестирования - Ivanov Ivan Ivanovich. "
          "Из 10 предложенных вопросов вы ответили на 1. Ваша оценка - 2")
# What Orca would say, in its English, of what the window has not: the role of what carries an
# announcement, never to be heard or reviewed as itself, and a popup, which no control opens.
NEVER_SAID = ("notification", "popup")
# Orca's echo of the keys its own commands are on, in its English.
KEY_ECHOES = {"return ", "plus ", "dash "}
# Flat review goes down at most this many lines: the window has fewer.
REVIEW_LINES = 14

# Sound goes nowhere: without an audio server the default device would block the synthesis.
ASOUNDRC = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"
SPEECHD_CONF = """\
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
LogLevel 3
LogDir "{logdir}"
"""

_STAMPED = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ")
# The text ends at the quote that only the voice it is spoken in follows, if anything.
# The voice is one, or a list of one per part (flat review's).
_UTTERANCE = re.compile(r"^(.*?)'(\s*\[?\{'[^\n]*\}\]?|\s+voice=\S+)?\s*$", re.S)

# A line of say-all: the object, the text, its offsets.
_SAID_ALL = re.compile(r"SAY ALL: .*? '(.*?)' \(\d+-\d+, current: -?\d+\)", re.S)


class Speech:
    """What Orca speaks, read from its debug log through a terminal: Orca writes that log
    without flushing it, and a file that is a terminal is line-buffered."""

    def __init__(self):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        self._slave = slave
        self.said = []
        self._open = None
        self._log = []
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                return
            pending += chunk
            *lines, pending = pending.split(b"\n")
            with self._changed:
                for line in lines:
                    self._take(line.decode("utf-8", "replace"))
                self._changed.notify_all()

    def _take(self, line):
        # An utterance that holds line breaks goes on until a line that ends it.
        self._log.append(line)
        if "SPEECH OUTPUT: '" in line:
            self._open = line[line.index("SPEECH OUTPUT: '") + len("SPEECH OUTPUT: '"):]
        elif self._open is not None and not _STAMPED.match(line):
            self._open += "\n" + line
        else:
            self._open = None
            return
        found = _UTTERANCE.match(self._open)
        if found:
            self.said.append(found.group(1))
            self._open = None

    def mark(self):
        with self._changed:
            return len(self.said)

    def brailled(self, since):
        """The braille lines Orca logged since a log mark."""
        with self._changed:
            return [line.split("BRAILLE LINE:", 1)[1].strip()
                    for line in self._log[since:] if "BRAILLE LINE:" in line]

    def read_all(self, since):
        """The lines say-all handed to speech since the log's mark: Orca logs them as it reads
        on, not as speech output."""
        with self._changed:
            log = "\n".join(self._log[since:])
        return _SAID_ALL.findall(log)

    def log_mark(self):
        with self._changed:
            return len(self._log)

    def wait(self, predicate, what, mark=0, timeout=TIMEOUT):
        """Waits until predicate holds for the utterances spoken since mark; returns them."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while not predicate(self.said[mark:]):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(
                        f"Orca did not speak {what} within {timeout} s; it spoke "
                        f"{self.said[mark:]!r}; its speech log ends:\n" + "\n".join([line for line in self._log if "SPEECH" in line][-20:]))
                self._changed.wait(left)
            return self.said[mark:]

    def settle(self, mark, quiet=1.5, timeout=8.0):
        """For the transcript only: what is spoken since mark once Orca has been quiet a while."""
        deadline = time.monotonic() + timeout
        with self._changed:
            count, last = len(self.said), time.monotonic()
            while time.monotonic() < min(deadline, last + quiet):
                self._changed.wait(0.1)
                if len(self.said) != count:
                    count, last = len(self.said), time.monotonic()
            return self.said[mark:]

    def close(self):
        os.close(self._slave)
        os.close(self.master)


def one_line(text):
    """The text with its line breaks and runs of blanks as single blanks, as heard."""
    return " ".join(text.split())


class Typed(str):
    """Text typed key by key, as opposed to the name of one key."""


def orca_release():
    """Orca's major version, from its --version ("43.1")."""
    found = subprocess.run(["orca", "--version"], capture_output=True, text=True)
    return int(re.search(r"\d+", found.stdout).group())


def other_orcas():
    """Orca refuses to start beside another of the same user, found by process name."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                           capture_output=True, text=True)
    return found.stdout.split()


class OrcaSession(unittest.TestCase):
    """A private desktop session with Orca running in it, and the helpers that drive it."""

    @classmethod
    def setUpClass(cls):
        if other_orcas():
            raise RuntimeError("another Orca of this user is running; this one would not start")

    def setUp(self):
        become_subreaper()
        tmp = tempfile.mkdtemp(prefix="orca-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        self.addCleanup(reap_orphans)
        dirs = {name: os.path.join(tmp, name) for name in
                ("home", "config", "data", "cache", "runtime", "prefs", "speechd", "logs")}
        for path in dirs.values():
            os.makedirs(path, mode=0o700)
        with open(os.path.join(dirs["home"], ".asoundrc"), "w") as f:
            f.write(ASOUNDRC)
        with open(os.path.join(dirs["speechd"], "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF.format(logdir=dirs["logs"]))
        log = open(os.path.join(dirs["logs"], "daemons.log"), "wb")
        self.addCleanup(log.close)
        self.daemon_log = log.name
        env = dict(os.environ, HOME=dirs["home"], XDG_CONFIG_HOME=dirs["config"],
                   XDG_DATA_HOME=dirs["data"], XDG_CACHE_HOME=dirs["cache"],
                   XDG_RUNTIME_DIR=dirs["runtime"], GSETTINGS_BACKEND="memory",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for name in ("LANGUAGE", "SPEECHD_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY"):
            env.pop(name, None)
        env = start_buses(tmp, env, log, self.addCleanup)

        self.server = XServer(1024, 768)
        self.addCleanup(self.server.close)
        env.update(self.server.env)
        # A window manager, as on a pupil's desktop: it activates the windows a reader follows.
        wm = start_daemon(["openbox", "--sm-disable"], env, log)
        self.addCleanup(end_process, wm)
        check = self.server.atom("_NET_SUPPORTING_WM_CHECK")
        wait_until(lambda: self.server.root.get_full_property(check, 0) is not None
                   or wm.poll() is not None, TIMEOUT, "openbox")
        self.assertIsNone(wm.poll(), "openbox ended at start")

        socket = os.path.join(dirs["runtime"], "speechd.sock")
        speechd = start_daemon(["speech-dispatcher", "--run-single", "--timeout", "0",
                                "--config-dir", dirs["speechd"], "--socket-path", socket,
                                "--log-dir", dirs["logs"]], env, log)
        self.addCleanup(end_process, speechd)
        wait_until(lambda: os.path.exists(socket) or speechd.poll() is not None, TIMEOUT,
                   "speech-dispatcher's socket")
        self.assertIsNone(speechd.poll(), "speech-dispatcher ended at start")
        env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"

        env = self.start_braille(tmp, env, log)
        self.speech = Speech()
        self.addCleanup(self.speech.close)
        # Orca ignores SIGTERM while idle; end_process goes on to SIGKILL.
        orca = start_daemon(["orca", "--user-prefs", dirs["prefs"],
                             "--debug-file", self.speech.path], env, log)
        self.addCleanup(end_process, orca, 1.0)
        try:
            self.speech.wait(lambda said: said, "anything at start")
        except AssertionError as e:
            with open(self.daemon_log, errors="replace") as f:
                raise AssertionError(f"{e}\ndaemons:\n{f.read()[-3000:]}") from None
        self.env = env

    def start_braille(self, tmp, env, log):
        """Starts a braille display for Orca, none here; returns the environment Orca starts in."""
        return env

    def step(self, name, keys, *expected, once=()):
        """Presses keys, then waits until each expected text is in something Orca speaks, and
        each text of once in exactly one utterance; returns what it spoke meanwhile."""
        mark, log_mark = self.speech.mark(), self.speech.log_mark()
        for key in keys:
            if isinstance(key, Typed):
                self.server.type_text(key)
            elif isinstance(key, tuple):
                self.server.key(key[0], key[1:])
            else:
                self.server.key(key)

        def heard(said):
            return all(any(text in s for s in said) for text in expected + once)
        said = self.speech.wait(heard, f"{expected + once} after {name}", mark)
        if TRANSCRIPT:
            said = self.speech.settle(mark)
            print(f"\n== {name}", file=sys.stderr)
            for s in said:
                print(f"   {s!r}", file=sys.stderr)
            for line in self.speech.brailled(log_mark):
                print(f"   braille: {line}", file=sys.stderr)
        for text in once:
            self.assertEqual(sum(s.count(text) for s in said), 1, f"{text!r} once in {said!r}")
        self.assert_names_none(said, NEVER_SAID)
        return said

    def command(self, keys, timeout=5.0):
        """Gives Orca one of its own commands; returns what it then spoke, key echoes left out,
        or nothing if it spoke nothing else within timeout."""
        mark = self.speech.mark()
        for key in keys:
            self.server.key(key[0], key[1:]) if isinstance(key, tuple) else self.server.key(key)

        def spoken(said):
            return [s for s in said if s not in KEY_ECHOES]
        try:
            self.speech.wait(spoken, f"anything after {keys}", mark, timeout)
        except AssertionError:
            return []
        return spoken(self.speech.settle(mark, quiet=0.6))

    def say_all(self, quiet=2.0, timeout=15.0):
        """Orca's say-all from where it is: what it spoke, key echoes left out, then the lines
        it read, once it has read no more for a while."""
        mark, log_mark = self.speech.mark(), self.speech.log_mark()
        self.server.key("KP_Add")
        deadline = time.monotonic() + timeout
        read, last = [], time.monotonic()
        while time.monotonic() < min(deadline, last + quiet):
            time.sleep(0.2)
            now = self.speech.read_all(log_mark)
            if now != read:
                read, last = now, time.monotonic()
        spoken = [s for s in self.speech.said[mark:] if s not in KEY_ECHOES]
        return spoken + read

    def review(self, name):
        """Reads the window again with Orca's own commands: where-am-I, say-all, then flat
        review from its top line down to its last. Returns the three, what was spoken and the
        lines."""
        where = self.command(["KP_Enter"])
        said_all = self.say_all()
        lines = [" ".join(self.command([("KP_Home", "KP_Insert")]))]
        while len(lines) < REVIEW_LINES:
            line = " ".join(self.command(["KP_Page_Up"], timeout=2.0))
            if not line or line == lines[-1]:
                break
            lines.append(line)
        self.command(["KP_Subtract"])
        if TRANSCRIPT:
            print(f"\n== review at {name}\n   where-am-I: {where!r}\n   say-all: {said_all!r}",
                  file=sys.stderr)
            for line in lines:
                print(f"   {line!r}", file=sys.stderr)
        return where, said_all, lines

    def assert_reads_in_order(self, said, texts, where):
        """Each of the texts is read, in their order; say-all hands a stem on in pieces."""
        read = one_line("".join(said))
        at = 0
        for text in texts:
            found = read.find(one_line(text), at)
            self.assertGreaterEqual(found, 0, f"say-all {where}: {text!r} after {read[:at]!r}")
            at = found + len(one_line(text))

    def assert_result_in(self, said, how):
        """The heading, the count and the grade are in what was read."""
        read = " ".join(said)
        self.assertIn("Результат тестирования - Ivanov Ivan Ivanovich", read, how)
        self.assertRegex(read, r"вы ответили на 1\b", f"the count by {how}")
        self.assertRegex(read, r"Ваша оценка - +2\b", f"the grade by {how}")

    def assert_names_none(self, said, texts):
        """None of the texts, those of hidden controls or words never to be heard, is in what
        was said."""
        for text in texts:
            self.assertFalse([s for s in said if text in s], f"{text!r} named in {said!r}")

    def register_by_keys(self):
        """From the first next button to the three names registered, refused none."""
        self.step("Tab to the exit button", ["Tab"], "Выход")
        self.step("Tab to the memo", ["Tab"], "text")
        self.step("Tab to the surname", ["Tab"], "Фамилия")
        for name, field in (("Ivanov", "Имя"), ("Ivan", "Отчество"), ("Ivanovich", "ОК")):
            self.step(f"type, Tab to {field}", [Typed(name), "Tab"], field)
        self.step("Space: accepted", ["space"], TITLE)

    def dismiss_box_then_hear(self, text):
        """The box goes, then text is heard with nothing before it that names a hidden button."""
        said = self.step("Return: the box goes", ["Return"], text)
        before = said[:next(i for i, s in enumerate(said) if text in s)]
        self.assertFalse([s for s in before if NEXT in s], said)


class OrcaTest(OrcaSession):
    def start_program(self):
        # The program's environment is the private session's alone.
        env = dict.fromkeys(os.environ)
        env.update(self.env)
        app = Program(self.server, [PHYSTEST], wm_class=WM_CLASS, env=env)
        self.addCleanup(app.close)
        app.wait_for_main_window()
        self.step("start", [], TITLE, "Вопрос 1 из 10. " + STEM_1_START, NEXT)
        return app

    def answer_wrong(self, k):
        """None chosen at question k: the box, then the next question or the result."""
        self.step(f"Tab to next button {k}", ["Tab"], NEXT)
        self.step(f"Return: wrong {k}", ["Return"], "alert", "OK", once=("Вы ошиблись!",))
        self.dismiss_box_then_hear(f"Вопрос {k + 1} из 10. " if k < 10 else RESULT)

    def assert_result_rereadable(self, route):
        """The result is read again by where-am-I, say-all and flat review, and nothing of the
        question area gone."""
        where, said_all, lines = self.review(f"the result, {route}")
        gone = [NEXT, *QUESTIONS[9]["options"], QUESTIONS[9]["stem"].split()[0]]
        self.assert_names_none(where + said_all, gone)
        self.assert_names_none(lines, gone + list(NEVER_SAID))
        self.assert_result_in(lines, f"flat review, {route}")
        self.assert_result_in(said_all, f"say-all, {route}")
        # Orca 43 puts its attention on the heading as it changes; Orca 48 stays on the window.
        if orca_release() < 48:
            self.assertIn("Результат тестирования - Ivanov Ivan Ivanovich", " ".join(where),
                          f"where-am-I, {route}")

    def close_expecting_0(self, app):
        self.server.delete_window(app.main_window)
        self.assertEqual(app.wait_exit(10), 0, app.output())

    def test_whole_test_by_keys(self):
        app = self.start_program()

        # Register, refused once for the empty patronymic.
        self.step("Tab to the exit button", ["Tab"], "Выход")
        self.step("Tab to the memo", ["Tab"], "text")
        said_all = self.say_all()
        if TRANSCRIPT:
            print(f"\n== say-all at the memo\n   {said_all!r}", file=sys.stderr)
        self.assert_reads_in_order(said_all, [STEM_1, *QUESTIONS[0]["options"]], "at the memo")
        said = self.step("Tab to the surname", ["Tab"], "Регистрационная форма", "Фамилия")
        self.assertLess(next(i for i, s in enumerate(said) if "Регистрационная форма" in s),
                        next(i for i, s in enumerate(said) if "Фамилия" in s), said)
        self.step("type, Tab to the first name", [Typed("Ivanov"), "Tab"], "Имя")
        self.step("type, Tab to the patronymic", [Typed("Ivan"), "Tab"], "Отчество")
        self.step("Tab to OK", ["Tab"], "ОК")
        self.step("Space: refused", ["space"], "alert", "OK", once=(MISSING_NAMES,))
        self.step("Return: the box goes", ["Return"], "ОК")
        self.step("Shift+Tab to the patronymic", [("Tab", "Shift_L")], "Отчество")
        self.step("type, Tab to OK", [Typed("Ivanovich"), "Tab"], "ОК")
        # The panel goes with the focus it held, which the window itself now has; "ОК" is not
        # to be named again.
        self.step("Space: accepted", ["space"], TITLE)
        where = self.command(["KP_Enter"])
        self.assertTrue(where, "where-am-I said nothing after OK")
        self.assert_names_none(where, ["ОК"])

        # A right answer, chosen with the arrow keys from the next button.
        self.step("Tab to the next button", ["Tab"], NEXT)
        self.step("Up to option 5", ["Up"], "Испарение", "selected")
        self.step("Up to option 4", ["Up"], "Электромагнитная индукция", "selected")
        # Its place among the five options.
        where = self.command(["KP_Enter"])
        if TRANSCRIPT:
            print(f"\n== where-am-I at option 4\n   {where!r}", file=sys.stderr)
        self.assertTrue([s for s in where if "4 of 5" in s], where)
        self.step("Tab back to the next button", ["Tab"], NEXT)
        self.step("Return: right", ["Return"], "Вопрос 2 из 10. " + STEM_2)
        # Question 2 is read again as it is on show: one next button, the one shown after Orca
        # first looked, and nothing of the hidden panel or the hidden next button 1.
        where, said_all, lines = self.review("question 2")
        self.assertTrue(where, "where-am-I said nothing at question 2")
        # Orca 43 reads on from the memo, where it puts its attention as the stem changes;
        # Orca 48 from the window itself, from the top.
        self.assert_reads_in_order(said_all, [STEM_2, *QUESTIONS[1]["options"]], "at question 2")
        self.assert_names_none(where, [NEXT, "ОК"])
        self.assertEqual(sum(NEXT in line for line in lines), 1, lines)
        self.assert_names_none(lines, ["ОК", "Регистрационная форма", *NEVER_SAID])
        read = " ".join(lines)
        for text in [STEM_2.split()[0], *QUESTIONS[1]["options"], "Выход"]:
            self.assertIn(text, read)

        # Then none chosen: wrong, with the box each time, up to the result.
        for k in range(2, 11):
            self.answer_wrong(k)
        self.assert_result_rereadable("after a wrong tenth")
        self.close_expecting_0(app)

    def test_result_after_a_right_tenth(self):
        # No box comes between the tenth's button and the result: the focus leaves the hidden
        # button for the window with the result coming up.
        app = self.start_program()
        self.register_by_keys()
        for k in range(1, 10):
            self.answer_wrong(k)
        self.step("Tab to next button 10", ["Tab"], NEXT)
        right = QUESTIONS[9]["right"]
        self.step(f"Up to option {right}", ["Up"] * (6 - right),
                  QUESTIONS[9]["options"][right - 1], "selected")
        self.step("Tab back to next button 10", ["Tab"], NEXT)
        self.step("Return: right 10", ["Return"], RESULT)
        self.assert_result_rereadable("after a right tenth")
        self.close_expecting_0(app)


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

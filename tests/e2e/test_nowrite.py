"""The built phystest keeps to itself: taken through the whole test by a person under
strace, it writes and creates nothing, reads nothing of the user's, starts no other program,
talks to nothing but its X display and the session bus, and on the bus only looks for the
accessibility bus; started from a folder that holds FIFOs where fontconfig looks, it still
comes up; and two copies on one display keep apart.

Usage: test_nowrite.py PATH_TO_PHYSTEST [unittest options]
"""

import codecs
import glob
import os
import re
import shutil
import select
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phystestwindow import (EXIT, FIELDS, NEXT, OK, SCREEN, WM_CLASS, dismiss_box,  # noqa: E402
                            settled_capture)
from xsession import Program, XServer, end_process, wait_until  # noqa: E402

PHYSTEST = None  # set from the command line

# The right option of each question.
RIGHT = (4, 2, 4, 5, 2, 2, 2, 1, 2, 2)

# Qt's own options and file names, none of which may be acted on or even opened.
ARGUMENT_FILES = {"x.qss": "* { background: red; }\n", "bar.txt": "bar\n"}
ARGUMENTS = ["-style", "windows", "-stylesheet", "x.qss", "--foo", "bar.txt"]

# Desktop integration chosen by the caller's environment; left out so that what the program
# is offered is only what this test sets up.
UNSET = ("AT_SPI_BUS_ADDRESS", "DESKTOP_SESSION", "GTK_MODULES", "QT_ACCESSIBILITY",
         "QT_IM_MODULE", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_PLUGIN_PATH",
         "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "XCOMPOSEFILE", "XCURSOR_PATH",
         "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XMODIFIERS", "ICEAUTHORITY",
         "FONTCONFIG_FILE", "FONTCONFIG_PATH")

# Where the platform's libraries keep what the system provides; reading there is not
# reading anything of the user's.
SYSTEM_PREFIXES = ("/usr", "/etc", "/proc", "/sys", "/dev", "/lib", "/lib64",
                   "/var/cache/fontconfig")
# Opening these for writing stores nothing.
WRITABLE_DEVICES = ("/dev/null",)
# The names Qt's font database has fontconfig open as files: a probe that never exists, and
# what the two faces added from memory are called (those added by resource name before were
# called by it). Relative names, so they are opened in the current directory.
FONTCONFIG_NAMES = (":/non-existent", ":qmemoryfonts/0", ":qmemoryfonts/1",
                    ":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf")

# A session bus that starts no service (no service directories), so that nothing the
# program asks for comes up, and that lets a monitor see everything.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
A11Y_BUS = "org.a11y.Bus"

OPEN_CALLS = {"open", "openat", "openat2", "creat"}
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_TMPFILE")
# Every attempt counts, whether or not it succeeds.
CHANGING_CALLS = {
    "creat", "mkdir", "mkdirat", "rmdir", "unlink", "unlinkat", "rename", "renameat",
    "renameat2", "link", "linkat", "symlink", "symlinkat", "mknod", "mknodat", "truncate",
    "chmod", "fchmodat", "chown", "lchown", "fchownat", "utime", "utimes", "utimensat",
    "futimesat", "setxattr", "lsetxattr", "removexattr", "lremovexattr", "mount", "swapon",
}
PROCESS_CALLS = {"fork", "vfork", "clone", "clone3"}

_CALL = re.compile(r"^(\w+)\((.*)\) += (.*)$")
_STRING = r'"((?:[^"\\]|\\.)*)"'
_DIRFD_PATH = re.compile(r"^(?:AT_FDCWD|-?\d+)<([^>]*)>, " + _STRING + r"(?:, ([^,)]*))?")
_PATH = re.compile(r"^" + _STRING + r"(?:, ([^,)]*))?")
_UNIX_ADDRESS = re.compile(r"sa_family=AF_UNIX, sun_path=(@?)" + _STRING)
_BUS_MESSAGE = re.compile(r"^(method call|signal) time=\S+ sender=(\S+) -> destination=(\S+) "
                          r"serial=\d+ path=([^;]*); interface=([^;]*); member=(\S+)")
_BUS_STRING = re.compile(r'^ +string "(.*)"$')


def unescape(text):
    """A string as strace prints it, back to what the program passed."""
    return os.fsdecode(codecs.escape_decode(text.encode("latin-1"))[0])


class Call:
    def __init__(self, tid, name, args, result, line):
        self.tid, self.name, self.args, self.result, self.line = tid, name, args, result, line

    def path_and_flags(self, cwd):
        """The path a file call names as given and made absolute, and its flags argument."""
        found = _DIRFD_PATH.match(self.args)
        if found:
            base, path, flags = found.group(1), unescape(found.group(2)), found.group(3)
        else:
            found = _PATH.match(self.args)
            if not found:
                return None, None, ""
            base, path, flags = cwd, unescape(found.group(1)), found.group(2)
        return path, os.path.normpath(os.path.join(base, path)), flags or ""

    def __str__(self):
        return f"[{self.tid}] {self.line}"


def read_trace(prefix):
    """Every system call in the per-thread logs strace -ff wrote as prefix.<tid>."""
    calls = []
    for log in sorted(glob.glob(prefix + ".*")):
        tid = log.rsplit(".", 1)[1]
        with open(log, encoding="latin-1") as f:
            for line in f:
                line = line.rstrip("\n")
                found = _CALL.match(line)
                if found:
                    calls.append(Call(tid, *found.groups(), line))
    return calls


class BusMessage:
    def __init__(self, kind, sender, destination, path, interface, member):
        self.kind, self.sender, self.destination = kind, sender, destination
        self.path, self.interface, self.member = path, interface, member
        self.arg = None  # the first argument, when it is a string

    def __str__(self):
        return (f"{self.kind} {self.sender} -> {self.destination} {self.path} "
                f"{self.interface}.{self.member}({self.arg!r})")


class SessionBus:
    """A private session bus at path, with dbus-monitor recording what is said on it."""

    def __init__(self, path, timeout=10.0):
        directory = os.path.dirname(path)
        config = os.path.join(directory, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(path=path))
        self.monitor_log = os.path.join(directory, "monitor.log")
        self._log = open(os.path.join(directory, "bus.log"), "wb")
        self.daemon = self.monitor = None
        try:
            self.daemon = subprocess.Popen(
                ["dbus-daemon", "--nofork", "--print-address", "--config-file", config],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self._log,
                start_new_session=True)
            if not select.select([self.daemon.stdout], [], [], timeout)[0]:
                raise TimeoutError("dbus-daemon did not report its address")
            address = self.daemon.stdout.readline().decode().strip()
            with open(self.monitor_log, "wb") as out:
                self.monitor = subprocess.Popen(
                    ["dbus-monitor", "--address", address], stdin=subprocess.DEVNULL,
                    stdout=out, stderr=self._log, start_new_session=True)
            # Becoming a monitor, it loses its unique name: from then on it sees everything.
            wait_until(lambda: "member=NameLost" in self._read(), timeout, "dbus-monitor")
        except BaseException:
            self.close()
            raise

    def _read(self):
        with open(self.monitor_log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def said(self):
        """The method calls and signals that anyone but the bus itself sent."""
        found, current = [], None
        for line in self._read().splitlines():
            header = _BUS_MESSAGE.match(line)
            argument = _BUS_STRING.match(line)
            if header:
                current = BusMessage(*header.groups())
                found.append(current)
            elif not line.startswith(" "):
                current = None  # a reply or an error, whose arguments are not a call's
            elif argument and current is not None and current.arg is None:
                current.arg = argument.group(1)
        return [m for m in found if m.sender != "org.freedesktop.DBus"]

    def close(self):
        for proc in (self.monitor, self.daemon):
            end_process(proc)
        if self.daemon is not None:
            self.daemon.stdout.close()
        self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def may_say_on_the_session_bus(message):
    """The program registers on the bus and asks it only about the accessibility bus: whether
    it is there, and to be told when it comes; Qt's connection also watches the bus itself."""
    if message.kind != "method call" or message.destination != "org.freedesktop.DBus":
        return False
    if message.member == "Hello":
        return True
    if message.member in ("NameHasOwner", "GetNameOwner"):
        return message.arg == A11Y_BUS
    if message.member in ("AddMatch", "RemoveMatch"):
        return any(name in (message.arg or "")
                   for name in (f"'{A11Y_BUS}'", "arg0='org.freedesktop.DBus'"))
    return False


def under(path, directory):
    return path == directory or path.startswith(directory.rstrip("/") + "/")


def display_socket(server):
    """The X server's socket; clients reach it by this path or by the same name in the
    abstract namespace."""
    return f"/tmp/.X11-unix/X{server.name.lstrip(':').split('.')[0]}"


class TracedRun:
    """One traced run in a fresh tree of its own: a home, XDG directories and a current
    directory that hold only what is put there."""

    def __init__(self, root, runtime_dir="given"):
        self.root = root
        self.runtime_dir = runtime_dir  # "given", "none", or "missing": named but not there
        self.dirs = {}
        for name in ("home", "config", "cache", "data", "state", "runtime", "work", "bus"):
            self.dirs[name] = os.path.join(root, name)
            os.mkdir(self.dirs[name], 0o700)
        for name, text in ARGUMENT_FILES.items():
            with open(os.path.join(self.dirs["work"], name), "w") as f:
                f.write(text)
        self.before = self.snapshot()
        os.mkdir(os.path.join(root, "trace"))
        self.trace_prefix = os.path.join(root, "trace", "log")
        self.session_bus = os.path.join(self.dirs["bus"], "session-bus")

    def env(self):
        d = self.dirs
        env = {name: None for name in UNSET}
        # Outside a login session (su, cron, a bare xvfb-run) there is no runtime directory.
        runtime = {"given": d["runtime"], "none": None,
                   "missing": os.path.join(self.root, "missing")}[self.runtime_dir]
        env.update(HOME=d["home"], XDG_CONFIG_HOME=d["config"], XDG_CACHE_HOME=d["cache"],
                   XDG_DATA_HOME=d["data"], XDG_STATE_HOME=d["state"], XDG_RUNTIME_DIR=runtime)
        # A desktop session offers a session bus, the system bus and a session manager; here
        # the session bus is a private one and the others lead nowhere, so any attempt to
        # use those shows as a failed connect.
        env.update(DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.session_bus}",
                   DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={self.root}/system-bus",
                   SESSION_MANAGER=f"local/{socket.gethostname()}:@{self.root}/ice,"
                                   f"unix/{socket.gethostname()}:{self.root}/ice")
        if "ASAN_OPTIONS" in os.environ:
            # LeakSanitizer stops the world through ptrace, which a traced process cannot.
            env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
        return env

    def argv(self):
        return ["strace", "-ff", "-qq", "-yy", "-e", "trace=%file,%network,%process",
                "-o", self.trace_prefix, PHYSTEST, *ARGUMENTS]

    def snapshot(self):
        """Every file and directory under the run's tree, but the trace's and the bus's,
        with its content."""
        found = {}
        apart = {os.path.join(self.root, "trace"), self.dirs["bus"]}
        for top, dirs, files in os.walk(self.root):
            dirs[:] = [d for d in dirs if os.path.join(top, d) not in apart]
            for name in dirs:
                found[os.path.join(top, name)] = None
            for name in files:
                path = os.path.join(top, name)
                with open(path, "rb") as f:
                    found[path] = f.read()
        return found

    def platform_settings(self):
        """Per-user settings the platform's libraries look for on behalf of every X client;
        in this run none of them exists."""
        d, home = self.dirs, self.dirs["home"]
        return (
            # fontconfig's caches of the user
            os.path.join(d["cache"], "fontconfig"), os.path.join(home, ".fontconfig"),
            # libX11's resource database, which libXcursor asks for the cursor size and theme
            os.path.join(home, ".Xdefaults"),
            os.path.join(home, ".Xdefaults-" + socket.gethostname()),
            # libXcursor's cursor themes
            os.path.join(home, ".icons"),
            # the compose sequences of Qt's compose input method
            os.path.join(d["config"], "XCompose"), os.path.join(home, ".XCompose"),
        )


class NoWriteTest(unittest.TestCase):
    def assert_only_main_window(self, app, when):
        time.sleep(0.5)  # long enough for a box that was coming to be mapped
        self.assertEqual([w.id for w in app.windows()], [app.main_window.id], when)

    def register(self, app, names):
        for field, name in zip(FIELDS, names):
            app.click(*field)
            app.server.type_text(name)
        app.click(*OK)
        self.assert_only_main_window(app, f"a box after registering {names}")

    def answer(self, app, choices):
        """Chooses each option (None: none) and goes on, dismissing the box a wrong one brings."""
        for question, (choice, right) in enumerate(zip(choices, RIGHT), 1):
            if choice is not None:
                app.click(92, 152 + 40 * (choice - 1) + 8)
            app.click(*NEXT)
            if choice != right:
                dismiss_box(self, app, f"question {question} answered {choice}")
        self.assert_only_main_window(app, "a box after the last answer")

    def test_whole_test_touches_nothing_but_the_display(self):
        self.traced_whole_test(runtime_dir="given")

    def test_whole_test_without_a_runtime_directory(self):
        for runtime_dir in ("none", "missing"):
            with self.subTest(runtime_dir=runtime_dir):
                self.traced_whole_test(runtime_dir)

    def traced_whole_test(self, runtime_dir):
        self.assertTrue(shutil.which("strace"), "strace is not installed")
        root = tempfile.mkdtemp(prefix="phystest-nowrite-")
        self.addCleanup(shutil.rmtree, root, True)
        run = TracedRun(root, runtime_dir)
        with XServer(*SCREEN) as x, SessionBus(run.session_bus) as bus:
            with Program(x, run.argv(), env=run.env(), cwd=run.dirs["work"],
                         wm_class=WM_CLASS, timeout=30) as app:
                app.wait_for_main_window()
                self.register(app, ["Иванов", "Anna", "Сергеевна"])
                self.answer(app, [4, 1, 4, 3, 2, None, 2, 5, 2, 2])
                self.assertTrue(app.running(), app.output())
                app.click(*EXIT)
                self.assertEqual(app.wait_exit(30), 0, app.output())
                output = app.output()
            display = display_socket(x)
            said = bus.said()

        calls = read_trace(run.trace_prefix)
        self.assertTrue(any(c.name == "execve" for c in calls), "the trace is empty")
        executable = os.path.realpath(PHYSTEST)
        cwd = run.dirs["work"]

        def expect_none(bad, what):
            if bad:
                more = f"\n... and {len(bad) - 40} more" if len(bad) > 40 else ""
                self.fail(f"{what}:\n" + "\n".join(str(c) for c in bad[:40]) + more)

        with self.subTest("nothing opened for writing"):
            bad = []
            for c in calls:
                if c.name in OPEN_CALLS:
                    _, path, flags = c.path_and_flags(cwd)
                    if (c.name == "creat" or any(f in flags for f in WRITE_FLAGS)) \
                            and path not in WRITABLE_DEVICES:
                        bad.append(c)
            expect_none(bad, "opened for writing")

        with self.subTest("nothing created, removed, renamed or changed"):
            def harmless(c):
                if c.name != "mkdir":
                    return False
                path = c.path_and_flags(cwd)[1]
                # Qt makes sure the runtime directory is there before looking in it; it is, so
                # nothing is made. Qt 6.4, given none, tries a stand-in where none can be made.
                return (runtime_dir == "given" and path == run.dirs["runtime"]
                        and c.result.startswith("-1 EEXIST")) or \
                    (runtime_dir != "given" and under(path, "/dev/null")
                     and c.result.startswith("-1 ENOTDIR"))
            bad = [c for c in calls if c.name in CHANGING_CALLS and not harmless(c)]
            expect_none(bad, "changed the file system")

        with self.subTest("nothing said of a runtime directory"):
            # Qt says so when it makes one in place of a missing one.
            self.assertNotRegex(output, "(?i)runtime")

        with self.subTest("home, XDG and current directories as they were"):
            after = run.snapshot()
            self.assertEqual(sorted(after), sorted(run.before), "files appeared or went")
            self.assertEqual(after, run.before, "files changed")

        with self.subTest("no socket but to the X display and the session bus"):
            # The session bus is where a screen reader's accessibility bus is found; Qt asks it
            # only for that, on this machine.
            local = (display, run.session_bus)
            if runtime_dir != "given":
                # Qt 6.4 looks up the user's name for the stand-in it would make; glibc asks
                # the system's name-service cache first.
                local += ("/var/run/nscd/socket",)
            bad = []
            for c in calls:
                if c.name == "socket" and not c.args.startswith("AF_UNIX,"):
                    bad.append(c)
                elif c.name == "connect":
                    found = _UNIX_ADDRESS.search(c.args)
                    if not found or unescape(found.group(2)) not in local:
                        bad.append(c)
                elif c.name in ("bind", "listen", "accept", "accept4"):
                    bad.append(c)
                elif c.name in ("sendto", "sendmsg", "sendmmsg") and "sa_family=" in c.args:
                    bad.append(c)
            expect_none(bad, f"talked to something besides {local}")

        with self.subTest("on the session bus, only the accessibility bus looked up"):
            self.assertTrue(any(m.member == "Hello" for m in said),
                            "the program did not come onto the session bus")
            bad = [m for m in said if not may_say_on_the_session_bus(m)]
            if bad:
                self.fail("said on the session bus:\n" + "\n".join(map(str, bad)))

        with self.subTest("no other program started"):
            execs = [c for c in calls if c.name in ("execve", "execveat")]
            forks = [c for c in calls if c.name in PROCESS_CALLS and "CLONE_THREAD" not in c.args]
            expect_none(execs[1:] + forks, "started processes")

        with self.subTest("nothing read but the system's and its own"):
            settings = run.platform_settings()
            allowed = SYSTEM_PREFIXES + settings
            own = os.path.dirname(executable)
            bad = []
            for c in calls:
                if c.name not in OPEN_CALLS:
                    continue
                given, path, flags = c.path_and_flags(cwd)
                if path in (executable, x.authfile):
                    continue
                # Opened from the root directory, where only root could put anything.
                if given in FONTCONFIG_NAMES and path == os.path.join("/", given):
                    continue
                # Qt looks for plugin directories beside the executable.
                if os.path.dirname(path) == own and "O_DIRECTORY" in flags:
                    continue
                if any(under(path, place) for place in allowed):
                    continue
                bad.append(c)
            expect_none(bad, "opened outside the system's directories")

    def test_no_session_bus_starts_none(self):
        # As in a bare X session: libdbus, asked for a session bus that is not named, would
        # start one through dbus-launch, which outlives the program and writes into the home.
        root = tempfile.mkdtemp(prefix="phystest-nobus-")
        self.addCleanup(shutil.rmtree, root, True)
        run = TracedRun(root)
        env = dict(run.env(), DBUS_SESSION_BUS_ADDRESS=None, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        with XServer(*SCREEN) as x:
            with Program(x, run.argv(), env=env, cwd=run.dirs["work"], wm_class=WM_CLASS,
                         timeout=30) as app:
                app.wait_for_main_window()
                time.sleep(1)  # the accessibility bridge looks for its bus meanwhile
                app.click(*EXIT)
                self.assertEqual(app.wait_exit(30), 0, app.output())
        calls = read_trace(run.trace_prefix)
        self.assertTrue(any(c.name == "execve" for c in calls), "the trace is empty")
        started = [c for c in calls if c.name in ("execve", "execveat")][1:] + [
            c for c in calls if c.name in PROCESS_CALLS and "CLONE_THREAD" not in c.args]
        self.assertEqual([str(c) for c in started], [], "started processes")
        self.assertEqual(sorted(run.snapshot()), sorted(run.before), "files appeared or went")

    def test_started_from_a_folder_of_fifos(self):
        # A FIFO opened for reading blocks until someone writes: one where fontconfig looks in
        # the folder the program is started from would hang it before any window.
        folder = tempfile.mkdtemp(prefix="phystest-fifos-")
        self.addCleanup(shutil.rmtree, folder, True)
        for name in FONTCONFIG_NAMES:
            os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
            os.mkfifo(os.path.join(folder, name))
        with XServer(*SCREEN) as x, \
                Program(x, [PHYSTEST], cwd=folder, wm_class=WM_CLASS) as app:
            try:
                app.wait_for_main_window()
            except TimeoutError as e:
                self.fail(f"started among FIFOs: {e}\n{app.output()}")
            app.click(*EXIT)
            self.assertEqual(app.wait_exit(10), 0, app.output())

    def test_two_copies_keep_apart(self):
        # Wide enough for both windows side by side; message boxes come up in the middle.
        with XServer(1600, 600) as x, \
                Program(x, [PHYSTEST], wm_class=WM_CLASS) as first:
            first.wait_for_main_window()
            with Program(x, [PHYSTEST], wm_class=WM_CLASS) as second:
                second.wait_for_main_window()
                self.assertNotEqual(first.main_window.id, second.main_window.id)
                self.assertNotEqual(x.window_pid(first.main_window),
                                    x.window_pid(second.main_window))
                self.assertEqual([w.id for w in first.windows()], [first.main_window.id])
                self.assertEqual([w.id for w in second.windows()], [second.main_window.id])
                x.move(first.main_window, 20, 50)
                x.move(second.main_window, 825, 50)

                # The question text, the options left of the registration panel and the
                # next button show where a copy is in the test.
                progress = [(64, 48, 601, 89), (72, 140, 94, 250)]

                def looks(app):
                    return [settled_capture(x, app.main_window, area) for area in progress]

                second_at_start = looks(second)
                first_at_start = looks(first)
                self.answer(first, RIGHT)
                self.assertEqual([w.id for w in second.windows()], [second.main_window.id],
                                 "the other copy has a window besides its own")
                self.assertNotEqual(looks(first), first_at_start,
                                    "the answered copy did not change")
                self.assertTrue(looks(second) == second_at_start,
                                "the other copy changed while one was answered")

                first_finished = looks(first)
                for question in range(1, 11):
                    second.click(*NEXT)
                    dismiss_box(self, second, f"question {question} left unanswered in the second")
                    self.assertEqual([w.id for w in first.windows()], [first.main_window.id],
                                     "the answered copy has a window besides its own")
                self.assertTrue(looks(first) == first_finished,
                                "the answered copy changed while the other went through")

                first.click(*EXIT)
                self.assertEqual(first.wait_exit(10), 0, first.output())
                time.sleep(0.5)
                self.assertTrue(second.running(), second.output())
                self.assertEqual([w.id for w in second.windows()], [second.main_window.id])
                second.click(*EXIT)
                self.assertEqual(second.wait_exit(10), 0, second.output())


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    PHYSTEST = os.path.abspath(sys.argv.pop(1))
    unittest.main()

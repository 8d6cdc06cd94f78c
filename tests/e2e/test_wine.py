"""phystest.exe, the program built for Windows, under Wine on a private X server with openbox:
its window against the same program built for Linux from the same tree, which draws the
reference, in the face the window is laid out in; its frame's Windows style bits and its
task-bar entry; the window's and the boxes' dialog frames, with no icon in their title bars; the
file's version resource and manifest; the window fitted to small screens at 125 % and 150 %;
its two message boxes; a whole run to the result; every way it ends; a Cyrillic file name; its
zip; its installer, page by page and silently, with its uninstaller; and its Windows Installer
package, installed, replaced by a newer version and removed. What is installed and removed must
leave the prefix's files and registry as they were.

Usage: test_wine.py PATH_TO_PHYSTEST_EXE [unittest options]
Environment: PHYSTEST_WINDOW_TABLE (as for the other scripts), PHYSTEST_LINUX (the program built
for Linux), PHYSTEST_INSTALLER, PHYSTEST_MSI and PHYSTEST_ZIP (the installer, the Windows
Installer package and the zip built beside the .exe).
"""

import contextlib
import os
import pwd
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib

sys.dont_write_bytecode = True  # runs from the source tree; leave no __pycache__ there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phystestwindow import (CLIENT, CONTROLS, EXIT, FIELDS, NEXT, OK, QUESTIONS, SCREEN,  # noqa: E402
                            TITLE, WM_CLASS, dismiss_box, option, settled_capture)
from Xlib import X  # noqa: E402
from xsession import Program, XServer, end_process, run_tests, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXE = None  # set from the command line
LINUX = os.environ.get("PHYSTEST_LINUX")
INSTALLER = os.environ.get("PHYSTEST_INSTALLER")
MSI = os.environ.get("PHYSTEST_MSI")
ZIP = os.environ.get("PHYSTEST_ZIP")
SHOTS = os.environ.get("PHYSTEST_SHOTS")  # a folder for the pictures compared, to look at
TIMEOUT = 30.0  # Wine's first start of a program in a prefix takes a few seconds

# Win32 style bits of a window's frame.
WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_THICKFRAME, WS_SYSMENU = 0x10000, 0x20000, 0x40000, 0x80000
WS_CAPTION = 0xC00000
WS_EX_TOOLWINDOW = 0x80
WS_DLGFRAME, WS_EX_DLGMODALFRAME = 0x400000, 0x1

# A pixel differs where a channel differs by more than this; a caption drawn in the same face
# differs from the reference only at the edges of some strokes.
CHANNEL_STEP = 96
# The part of a text's rectangle, widened so that a text running past it counts, that may
# differ from the reference. Measured under Wine 8: 0.0 for the texts on the picture and 0.03
# to 0.05 for those on the panel and in the memo, all in the embedded face; 0.13 to 0.23 where
# a bitmap "MS Sans Serif" drew the Latin letters and a fallback face the Cyrillic ones.
MOST_DIFFERENT = 0.10
# What runs into a caption's rectangle from beside it: a wider face runs further.
MARGIN = 6

NAMES = ("Ivanov", "Ivan", "Ivanovich")  # on every keyboard layout, so Wine maps the keys

PROJECT = os.path.dirname(os.path.dirname(HERE))
with open(os.path.join(PROJECT, "CMakeLists.txt")) as f:
    VERSION = re.search(r"project\(phystest VERSION ([0-9.]+)", f.read()).group(1)
# What goes with phystest.exe wherever it is put: the program's, the faces' and the static Qt's
# licences.
LICENCES = ("LICENSE.txt", "fonts-OFL.txt", "Qt-copyright.txt", "LGPL-3.txt", "GPL-3.txt")
# Where the installers put things, as Windows names them.
PROGRAM_FOLDER = r"C:\Program Files\phystest"
UNINSTALLER = PROGRAM_FOLDER + r"\uninstall.exe"
SHORTCUT = "Тест по физике.lnk"
START_MENU_ENTRY = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs" "\\" + SHORTCUT
DESKTOP_SHORTCUT = r"C:\users\Public\Desktop" "\\" + SHORTCUT
USER_START_MENU_ENTRY = (rf"C:\users\{pwd.getpwuid(os.getuid()).pw_name}\AppData\Roaming"
                         r"\Microsoft\Windows\Start Menu\Programs" "\\" + SHORTCUT)
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\phystest"
# On the installer's components page, the desktop shortcut's box: second in the list, where
# the page puts it in this prefix's face, in the window's client area.
DESKTOP_BOX = (184, 165)
# A pixel of the installer's client area in the welcome and the finish page's picture.
SIDE_PICTURE = (20, 150, 1, 1)
# Folders left empty by design: Windows Installer's own, which every Windows has, and the one
# in the user's temporary folder that the uninstaller's copy ran from, which Windows, like Wine,
# is asked to delete at its next start only after the copy in it, and so does not.
LEFT_BY_DESIGN = re.compile(r"windows/Installer"
                            r"|users/[^/]+/(AppData/Local/)?Temp/~nsu\w*\.tmp")
# Changed by Wine itself whenever it starts: its records of the display and network devices
# (Wine 10 keeps them under the control set that CurrentControlSet names).
WINE_OWN_KEYS = re.compile(r"System\\(CurrentControlSet|ControlSet\d+)\\Control\\Class\\"
                           r"|Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards")
# Windows Installer's own registers, which every Windows has and which it leaves empty, not
# gone, once the last package is removed; under Wine they come with the first.
INSTALLER_OWN = re.compile(r"Software\\Classes\\Installer\\"
                           r"|Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\")


def start_openbox(server, env):
    """openbox managing the windows of server, once it says so."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, **env),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True)
    check = server.atom("_NET_SUPPORTING_WM_CHECK")
    wait_until(lambda: server.root.get_full_property(check, 0) is not None
               or wm.poll() is not None, TIMEOUT, "openbox")
    return wm


class Wine:
    """A private Wine prefix holding Wine's own fonts, as a Windows holds its own, on an X
    server with openbox managing the windows, as a desktop would."""

    def __init__(self):
        self.server = XServer(*SCREEN)
        self.tmpdir = tempfile.mkdtemp(prefix="wine-")
        self.env = dict(self.server.env, WINEPREFIX=os.path.join(self.tmpdir, "prefix"),
                        WINEDEBUG="-all", LC_ALL="C.UTF-8",
                        # No menu entries on the Linux side for the shortcuts installed.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        HOME=self.tmpdir)
        self.wm = start_openbox(self.server, self.env)
        self.run(["wineboot", "-i"], timeout=120)
        fonts = os.path.join(self.env["WINEPREFIX"], "drive_c", "windows", "Fonts")
        for name in os.listdir("/usr/share/wine/fonts"):
            shutil.copy(os.path.join("/usr/share/wine/fonts", name), fonts)
        # The panel and the option buttons are filled with the system's hot-tracking colour,
        # a light grey in Wine's own theme. The prefix gets the blue the reference is drawn in
        # (Qt's link colour on Linux), so that only the faces make the texts differ.
        self.run(["reg", "add", r"HKCU\Control Panel\Colors", "/v", "HotTrackingColor",
                  "/t", "REG_SZ", "/d", "0 0 255", "/f"])
        # The probe that reads the frames' style bits, built for Windows here.
        self.winframe = os.path.join(self.tmpdir, "winframe.exe")
        subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O1", "-o", self.winframe,
                        os.path.join(HERE, "winframe.c"), "-lversion"], check=True, timeout=120)

    def run(self, argv, timeout=TIMEOUT):
        """Runs a Windows program to its end and returns its output."""
        done = subprocess.run(["wine", *argv], env=dict(os.environ, **self.env),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def wait_idle(self):
        """Waits until every program in the prefix has ended."""
        subprocess.run(["wineserver", "-w"], env=dict(os.environ, **self.env), timeout=120)

    def frames(self, *command):
        """The visible top-level windows of Qt's classes as Windows sees them: (style, extended
        style, owned, state, text); after a "minimise", "maximise" or "close" command when
        given."""
        status, out = self.run([self.winframe, *command])
        rows = []
        for line in out.splitlines():
            cls, style, exstyle, owned, state, text = line.split("\t", 5)
            if cls.startswith("Qt"):
                rows.append((int(style, 16), int(exstyle, 16), owned == "1", state, text))
        return rows

    def close(self):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, **self.env), timeout=60)
        end_process(self.wm)
        self.server.close()
        shutil.rmtree(self.tmpdir, ignore_errors=True)


WINE = None


def setUpModule():
    global WINE
    WINE = Wine()


def tearDownModule():
    if WINE:
        WINE.close()


def c_drive(path):
    """The prefix's file for a path on its drive C:."""
    return os.path.join(WINE.env["WINEPREFIX"], "drive_c", *path[3:].split("\\"))


def registry():
    """The prefix's registry as Wine saves it: each key, by its root and path, with the lines
    of its values; once every program in the prefix has ended, when Wine has saved it."""
    keys = {}
    for name, root in (("system.reg", "HKLM"), ("user.reg", "HKCU"), ("userdef.reg", "HKU")):
        with open(os.path.join(WINE.env["WINEPREFIX"], name), encoding="utf-8") as f:
            text = f.read().replace("\\\n  ", "")  # long values run on over lines
        values = None
        for line in text.splitlines():
            if line.startswith("["):
                key = line[1:line.rindex("]")].replace("\\\\", "\\")
                values = keys.setdefault(f"{root}\\{key}", set())
            elif values is not None and line and not line.startswith("#"):
                values.add(line)
    return keys


def prefix_state():
    """The prefix's files and folders on drive C: and its registry."""
    drive = os.path.join(WINE.env["WINEPREFIX"], "drive_c")
    files = set()
    for folder, subfolders, names in os.walk(drive):
        files.update(os.path.relpath(os.path.join(folder, n), drive) for n in subfolders + names)
    return files, registry()


def prefix_difference(before, after):
    """What one state of the prefix has that the other has not, one line each, but for what
    Wine changes by itself and the empty folders and registers left by design."""
    (files0, keys0), (files1, keys1) = before, after
    lines = [f"+ {f}" for f in sorted(files1 - files0) if not LEFT_BY_DESIGN.fullmatch(f)]
    lines += [f"- {f}" for f in sorted(files0 - files1)]
    for key in sorted(keys0.keys() | keys1.keys()):
        if WINE_OWN_KEYS.search(key):
            continue
        old, new = keys0.get(key), keys1.get(key)
        if old is None or new is None:
            if not (old or new) and INSTALLER_OWN.search(key):
                continue
            sign, values = ("+", new) if old is None else ("-", old)
            lines.append(f"{sign} [{key}] {sorted(values)}")
        else:
            lines += [f"+ [{key}] {v}" for v in sorted(new - old)]
            lines += [f"- [{key}] {v}" for v in sorted(old - new)]
    return lines


def registry_value(text):
    """A value as Wine saves it: a string, with its escapes undone, or a DWORD."""
    if text.startswith("dword:"):
        return int(text[6:], 16)
    return re.sub(r"\\x([0-9a-fA-F]{1,4})|\\(.)",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2), text[1:-1])


def uninstall_entries():
    """The installed programs' entries: by key, each value by name."""
    WINE.wait_idle()
    entries = {}
    for key, lines in registry().items():
        if key.startswith(r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall" "\\"):
            entries[key] = {name: registry_value(value) for name, value in
                            (re.match(r'"((?:[^"\\]|\\.)*)"=(.*)', line).groups()
                             for line in lines)}
    return entries


def version_strings(data):
    """The strings of a Windows program's version resource, by name."""
    at = data.find("StringFileInfo".encode("utf-16-le"))
    if at < 0:
        return {}

    def text_at(pos):
        end = pos
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[pos:end].decode("utf-16-le"), end + 2

    def aligned(pos):
        return (pos + 3) & ~3

    # StringFileInfo, then its first StringTable, then its Strings: each a length, the
    # value's length, a type, a key and the value, each 32-bit aligned.
    table = aligned(at + len("StringFileInfo\0") * 2)
    table_end = table + struct.unpack_from("<H", data, table)[0]
    pos = aligned(text_at(table + 6)[1])
    strings = {}
    while pos < table_end:
        length, value_length = struct.unpack_from("<HH", data, pos)
        key, value_at = text_at(pos + 6)
        value_at = aligned(value_at)
        strings[key] = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        pos = aligned(pos + length)
    return strings


def ico_images(data):
    """The pictures an .ico file holds, as a program's resources hold them."""
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def differing(a, b, rect):
    """The part of rect (x, y, width, height in the client area) where two captures differ."""
    x, y, w, h = rect
    x0, y0 = max(0, x - MARGIN), max(0, y - MARGIN)
    x1, y1 = min(CLIENT[0], x + w + MARGIN), min(CLIENT[1], y + h + MARGIN)
    count = 0
    for row in range(y0, y1):
        start = (row * CLIENT[0] + x0) * 4
        for i in range(start, start + (x1 - x0) * 4, 4):
            if any(abs(a[i + c] - b[i + c]) > CHANNEL_STEP for c in range(3)):
                count += 1
    return count / ((x1 - x0) * (y1 - y0))


def save_picture(capture, name):
    """Writes a capture of the client area as PNG into SHOTS, when given."""
    if not SHOTS:
        return
    os.makedirs(SHOTS, exist_ok=True)
    width, height = CLIENT
    rgb = bytearray(width * height * 3)
    for colour in range(3):
        rgb[colour::3] = capture[2 - colour::4]
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows)))
        f.write(chunk(b"IEND", b""))


def captions_shown(names):
    """The rectangles of the named controls that carry text."""
    return {name: CONTROLS[name]["rect"] for name in names}


START_TEXTS = captions_shown(["Label4", "Label5", "Label7", "Label8", "Label9", "Label10",
                              "Memo1"])
RESULT_TEXTS = captions_shown(["Label4", "Label5", "Label11", "Label2", "Label1", "Label6"])


def take_test(app, check_box, at_first_question=None):
    """Registers, answers the first question wrong and the rest right, and returns the
    result window's picture; the two boxes go to check_box, and the window showing the first
    question to at_first_question, if given."""
    x = app.server
    app.click(*OK)
    check_box(app, "names left empty")
    for field, name in zip(FIELDS, NAMES):
        app.click(*field)
        time.sleep(0.2)
        x.type_text(name)
    app.click(*OK)
    time.sleep(0.5)
    if at_first_question:
        settled_capture(x, app.main_window, timeout=TIMEOUT)
        at_first_question()
    for question in QUESTIONS:
        right = question["right"]
        wrong = question is QUESTIONS[0]
        # Each click once the window has shown what the one before did: Wine hands input on
        # to the program in its own time, and a click on an option button still being painted
        # may be lost.
        app.click(*option(right % 5 + 1 if wrong else right))
        settled_capture(x, app.main_window, timeout=TIMEOUT)
        app.click(*NEXT)
        if wrong:
            check_box(app, "a wrong answer")
        settled_capture(x, app.main_window, timeout=TIMEOUT)
        if len(app.windows()) != 1:
            raise AssertionError(f"a box after the right answer to question {question['stem'][:20]}")
    return settled_capture(x, app.main_window, timeout=TIMEOUT)


def project_version():
    """The version the project's CMakeLists.txt gives."""
    with open(os.path.join(HERE, "..", "..", "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(phystest VERSION ([0-9.]+)", f.read()).group(1)


def windows_path(path):
    """A path of this machine as a Windows program under Wine names it, on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# Device pixels the fit keeps free on each axis, besides its rounding of the scale to hundredths.
PLACEMENT_SLACK = 4


def window_places(env, *desktop):
    """The primary monitor's work area (left, top, right, bottom) and each visible window of
    Qt's classes, on Wine's virtual desktop when given as explorer's option ("/desktop=…"):
    (outer rectangle, client size, caption)."""
    done = subprocess.run(["wine", *(("explorer", *desktop) if desktop else ()), WINE.winframe,
                           "geometry"],
                          env=dict(os.environ, **env), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
    work, windows = None, []
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        kind, *fields = line.split("\t")
        if kind == "work":
            work = tuple(map(int, fields[0].split()))
        elif kind == "window":
            windows.append((tuple(map(int, fields[0].split())),
                            tuple(map(int, fields[1].split())), fields[2]))
    return work, windows


class ScaledScreen:
    """The module's prefix on an X screen of its own with openbox, at a system scale set as
    Windows' display settings keep it (LogPixels, 96 pixels per inch being 100 %). The prefix's
    Wine is ended around it, so that it starts on that screen and at that scale, and the prefix's
    scale is as it was after."""

    KEY = r"HKCU\Control Panel\Desktop"

    def __init__(self, screen, dpi):
        self.server = XServer(*screen)
        self.env = dict(WINE.env, **self.server.env)
        self.wm = start_openbox(self.server, self.env)
        status, out = self.run(["wine", "reg", "query", self.KEY, "/v", "LogPixels"])
        self.given = status == 0 and re.search(r"LogPixels\s+REG_DWORD\s+(0x[0-9a-f]+)", out)
        self.registry("add", "/t", "REG_DWORD", "/d", str(dpi))

    def run(self, argv, timeout=TIMEOUT):
        done = subprocess.run(argv, env=dict(os.environ, **self.env), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def registry(self, change, *value):
        """Changes LogPixels with reg (add or delete) while no Wine of the prefix runs."""
        self.run(["wineserver", "-k"], timeout=60)
        status, out = self.run(["wine", "reg", change, self.KEY, "/v", "LogPixels", *value, "/f"])
        assert status == 0, out
        self.run(["wineserver", "-k"], timeout=60)

    def geometry(self):
        return window_places(self.env)

    def close(self):
        if self.given:
            self.registry("add", "/t", "REG_DWORD", "/d", str(int(self.given.group(1), 16)))
        else:
            self.registry("delete")
        end_process(self.wm)
        self.server.close()


class WineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The reference: the same window on Linux, started and taken through the same steps.
        with cls.linux() as app:
            cls.linux_start = settled_capture(app.server, app.main_window, blank_allowed=False)
            reporter = unittest.TestCase()
            cls.linux_result = take_test(app, lambda app, when: dismiss_box(reporter, app, when))
            app.click(*EXIT)
            app.wait_exit(TIMEOUT)

    @classmethod
    @contextlib.contextmanager
    def linux(cls):
        with Program(WINE.server, [LINUX], wm_class=WM_CLASS, timeout=TIMEOUT) as app:
            app.wait_for_main_window()
            yield app

    @contextlib.contextmanager
    def running(self, exe=None):
        """phystest.exe, or a copy of it, started under Wine with its window mapped."""
        exe = exe or EXE
        # Wine's window class is the file name in lower case, in UTF-8, which xsession reads as
        # Latin-1.
        wm_class = (os.path.basename(exe).lower().encode().decode("latin-1"),) * 2
        with Program(WINE.server, ["wine", exe], env=WINE.env, wm_class=wm_class,
                     timeout=TIMEOUT) as app:
            app.wait_for_main_window()
            title = app.server.text_property(app.main_window, "WM_NAME")
            if title != TITLE:
                # Where Qt cannot start it shows a box of its own, of Windows' dialog class
                # "#32770", captioned with the program's name: the listing tells which it is.
                self.fail(f"the window is captioned {title!r}, not {TITLE!r}; the windows up "
                          f"(class, style bits, owned, state, caption):\n"
                          f"{WINE.run([WINE.winframe])[1]}")
            yield app

    def assert_like_reference(self, capture, reference, texts, when):
        save_picture(reference, f"{when}, Linux")
        save_picture(capture, f"{when}, Wine")
        worst = {name: round(differing(capture, reference, rect), 3) for name, rect in texts.items()}
        print(f"\n{when}, part of each text differing from the reference: {worst}",
              file=sys.stderr)
        unlike = {name: part for name, part in worst.items() if part > MOST_DIFFERENT}
        self.assertFalse(unlike, f"{when}: texts unlike the reference (part of each differing "
                                 f"pixels): {worst}")

    def box_titled(self, title):
        def check(app, when):
            def caption(box):
                self.assertEqual(app.server.text_property(box, "WM_NAME"), title, when)
            dismiss_box(self, app, when, caption)
        return check

    def test_start_window_like_the_reference_in_the_embedded_face(self):
        with self.running() as app:
            start = settled_capture(app.server, app.main_window, blank_allowed=False)
            self.assertEqual(app.server.geometry(app.main_window)[2:], CLIENT)
            self.assert_like_reference(start, self.linux_start, START_TEXTS, "at start")
            app.click(*EXIT)
            self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def test_whole_test_to_the_result_and_exit_by_the_button(self):
        with self.running() as app:
            result = take_test(app, self.box_titled("phystest"))
            self.assert_like_reference(result, self.linux_result, RESULT_TEXTS, "the result")
            app.click(*EXIT)
            self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def test_close_box_window_menu_and_alt_f4_end_with_status_0(self):
        for how in ("close box", "window menu's Close", "Alt+F4"):
            with self.subTest(how), self.running() as app:
                if how == "close box":
                    app.server.delete_window(app.main_window)
                elif how == "window menu's Close":
                    WINE.frames("close")
                else:
                    wait_until(lambda: getattr(app.server.input_focus(), "id", None)
                               == app.main_window.id, TIMEOUT, "the window to take the focus")
                    app.server.key("F4", ("Alt_L",))
                self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def test_cyrillic_file_name_gives_the_title(self):
        folder = tempfile.mkdtemp(dir=WINE.tmpdir)
        exe = os.path.join(folder, "Физика.Тест.exe")
        shutil.copy(EXE, exe)
        with self.running(exe) as app:
            app.click(*OK)
            self.box_titled("Физика")(app, "names left empty")
            app.click(*EXIT)
            self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def test_frame_has_only_the_close_box_and_one_task_bar_entry(self):
        with self.running() as app:
            ours = WINE.frames()
            self.assertEqual(len(ours), 1, ours)
            style, exstyle, owned, state, text = ours[0]
            print(f"\nframe: style {style:08x}, extended style {exstyle:08x}, owned {owned}, "
                  f"{state}, text {text!r}", file=sys.stderr)
            self.assertEqual((text, state), (TITLE, "normal"))
            self.assertEqual(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU)
            self.assertFalse(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
                             f"style {style:08x}")
            # A task-bar button stands for every visible window that no other owns and that is
            # no tool window: this one, with the window's text.
            self.assertFalse(owned or exstyle & WS_EX_TOOLWINDOW, f"{exstyle:08x}")
            # Asked all the same, as a task bar may, the window comes back to its normal state.
            for command in ("minimise", "maximise"):
                states = [f[3] for f in WINE.frames(command)]
                self.assertEqual(states, ["normal"], f"after {command}")
            self.assertEqual(app.server.geometry(app.main_window)[2:], CLIENT)
            app.click(*EXIT)
            self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def assert_runs(self, exe):
        with self.running(exe) as app:
            app.click(*EXIT)
            self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def assert_prefix_as_before(self, before, when):
        WINE.wait_idle()
        # What the system is asked to delete at its next start goes then, as on Windows: the
        # uninstaller's copy that did the work, which cannot delete itself.
        self.assert_wine_ok(WINE.run(["wineboot", "-r"], timeout=120))
        WINE.wait_idle()
        left = prefix_difference(before, prefix_state())
        self.assertFalse(left, f"{when}, the prefix differs from before:\n" + "\n".join(left))

    def assert_installed(self, folder, extra=()):
        self.assertEqual(sorted(os.listdir(folder)), sorted(("phystest.exe", *LICENCES, *extra)))
        self.assert_runs(os.path.join(folder, "phystest.exe"))

    def remove_when_done(self, *packages):
        """Removes, at the test's end, what the installer or the packages left installed, so
        that a failing test does not fail the next."""
        def remove():
            for package in packages:
                WINE.run(["msiexec", "/x", package, "/qn"], timeout=120)
            if os.path.exists(c_drive(UNINSTALLER)):
                WINE.run([UNINSTALLER, "/S"], timeout=120)
            WINE.wait_idle()
            WINE.run(["wineboot", "-r"], timeout=120)
            WINE.wait_idle()
        self.addCleanup(remove)

    def test_zip_holds_the_program_at_its_top_with_the_licences(self):
        with zipfile.ZipFile(ZIP) as z:
            self.assertEqual(sorted(z.namelist()), sorted(("phystest.exe", *LICENCES)))
            # Unpacked where a school might, it runs from there.
            folder = os.path.join(WINE.tmpdir, "Тест по физике — 9 «Б» класс")
            z.extractall(folder)
        self.assert_runs(os.path.join(folder, "phystest.exe"))

    def test_installer_and_uninstaller_carry_the_icon_version_and_manifest(self):
        # The uninstaller is written by the installer, so it is read where one installed it.
        before = prefix_state()
        self.remove_when_done()
        self.assert_wine_ok(WINE.run([INSTALLER, "/S"], timeout=120))
        WINE.wait_idle()
        with open(os.path.join(PROJECT, "assets", "phystest.ico"), "rb") as f:
            icon_images = ico_images(f.read())
        for path in (INSTALLER, c_drive(UNINSTALLER)):
            with self.subTest(os.path.basename(path)), open(path, "rb") as f:
                data = f.read()
                strings = version_strings(data)
                print(f"\n{os.path.basename(path)}: version resource {strings}", file=sys.stderr)
                for key, value in (("ProductName", "Тест по физике"),
                                   ("CompanyName", "phystest developers"),
                                   ("FileVersion", VERSION), ("ProductVersion", VERSION)):
                    self.assertEqual(strings.get(key), value, f"{key} in {strings}")
                self.assertIn("Тест по физике", strings.get("FileDescription", ""))
                self.assertTrue(all(image in data for image in icon_images),
                                "the program's icon is not in it")
                # The manifest asks for the common controls 6, which draw the pages themed, and
                # says the program draws at the system's scale.
                manifest = re.search(rb"<assembly.*?</assembly>", data, re.DOTALL)
                self.assertTrue(manifest, "no manifest")
                self.assertRegex(manifest.group(), rb"name=.Microsoft\.Windows\.Common-Controls."
                                                   rb"[^>]*version=.6\.0")
                self.assertRegex(manifest.group(), rb"<dpiAware[^>]*>\s*true")
        self.assert_wine_ok(WINE.run([UNINSTALLER, "/S"], timeout=120))
        self.assert_prefix_as_before(before, "after the uninstaller")

    def test_installer_and_uninstaller_run_silently(self):
        before = prefix_state()
        self.remove_when_done()
        self.assert_wine_ok(WINE.run([INSTALLER, "/S"], timeout=120))
        WINE.wait_idle()
        self.assert_installed(c_drive(PROGRAM_FOLDER), ["uninstall.exe"])
        # Silently, both shortcuts.
        for shortcut in (START_MENU_ENTRY, DESKTOP_SHORTCUT):
            self.assertTrue(os.path.exists(c_drive(shortcut)), f"no {shortcut}")
        entry = uninstall_entries()[UNINSTALL_KEY]
        self.assertEqual((entry.get("DisplayName"), entry.get("DisplayVersion"),
                          entry.get("InstallLocation")),
                         ("Тест по физике", VERSION, PROGRAM_FOLDER), entry)
        # In KiB: what the installed files take, the uninstaller aside.
        size = sum(os.path.getsize(os.path.join(c_drive(PROGRAM_FOLDER), name))
                   for name in ("phystest.exe", *LICENCES))
        self.assertAlmostEqual(entry.get("EstimatedSize", 0), size / 1024, delta=len(LICENCES) + 1)
        # The uninstaller copies itself away and returns at once; its copy does the work.
        self.assert_wine_ok(WINE.run([UNINSTALLER, "/S"], timeout=120))
        self.assert_prefix_as_before(before, "after the uninstaller")

    def test_installer_pages_in_russian_with_the_desktop_shortcut_declined(self):
        before = prefix_state()
        self.remove_when_done()
        wm_class = (os.path.basename(INSTALLER).lower(),) * 2
        with Program(WINE.server, ["wine", INSTALLER], env=WINE.env, wm_class=wm_class,
                     timeout=TIMEOUT) as app:
            x = app.server
            window = app.wait_for_main_window()

            def page(name):
                settled_capture(x, window, timeout=TIMEOUT)
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    x.screenshot(os.path.join(SHOTS, f"installer, {name}.png"))

            self.assertEqual(x.text_property(window, "WM_NAME").strip(),
                             "Установка «Тест по физике»")
            page("welcome")
            # The welcome and the finish page have the wizard's picture down their left side.
            picture = x.capture(window, SIDE_PICTURE)
            x.key("Return")  # "Далее"
            page("folder")
            x.key("Return")  # "Далее"
            page("components")
            # The desktop shortcut's box, second in the list, where the page puts it in this
            # prefix's face and on this screen.
            app.click(*DESKTOP_BOX, window=window)
            page("components, the desktop shortcut declined")
            x.key("Return")  # "Установить"
            wait_until(lambda: x.capture(window, SIDE_PICTURE) == picture, 120, "the finish page")
            page("finish")
            x.key("Return")  # "Готово"
            self.assertEqual(app.wait_exit(120), 0, app.output())
        WINE.wait_idle()
        self.assertTrue(os.path.exists(c_drive(START_MENU_ENTRY)), "no Start-menu entry")
        self.assertFalse(os.path.exists(c_drive(DESKTOP_SHORTCUT)),
                         "a desktop shortcut, though declined")
        self.assert_wine_ok(WINE.run([UNINSTALLER, "/S"], timeout=120))
        self.assert_prefix_as_before(before, "after the uninstaller")

    def test_msi_installs_silently_a_newer_one_replaces_it_and_its_remove_leaves_nothing(self):
        newer_version = re.sub(r"\d+$", lambda m: str(int(m.group()) + 1), VERSION)
        newer = os.path.join(WINE.tmpdir, f"phystest-{newer_version}.msi")
        subprocess.run([os.path.join(PROJECT, "packaging", "windows", "msi.sh"), newer_version,
                        os.path.dirname(EXE), newer], check=True, timeout=120)
        before = prefix_state()
        self.remove_when_done(MSI, newer)
        for version, package in ((VERSION, MSI), (newer_version, newer)):
            with self.subTest(version):
                self.assert_wine_ok(WINE.run(["msiexec", "/i", package, "/qn"], timeout=120))
                WINE.wait_idle()
                self.assert_installed(c_drive(PROGRAM_FOLDER))
                # Wine's Windows Installer puts a per-machine package's Start-menu entries in
                # the user's menu (its ProgramMenuFolder ignores ALLUSERS); Windows in everyone's.
                self.assertTrue(os.path.exists(c_drive(USER_START_MENU_ENTRY)),
                                "no Start-menu entry")
                ours = [e for e in uninstall_entries().values()
                        if e.get("DisplayName") == "Тест по физике"]
                self.assertEqual(
                    [(e.get("DisplayVersion"), e.get("InstallLocation")) for e in ours],
                    [(version, PROGRAM_FOLDER + "\\")])
        # An older one does not go over a newer.
        status, out = WINE.run(["msiexec", "/i", MSI, "/qn"], timeout=120)
        self.assertNotEqual(status, 0, "the older package installed over the newer")
        self.assertEqual([e.get("DisplayVersion") for e in uninstall_entries().values()
                          if e.get("DisplayName") == "Тест по физике"], [newer_version])
        self.assert_wine_ok(WINE.run(["msiexec", "/x", newer, "/qn"], timeout=120))
        self.assert_prefix_as_before(before, "after the remove")

    def assert_wine_ok(self, result):
        status, out = result
        self.assertEqual(status, 0, out)


    def test_file_properties_name_the_program_and_its_version(self):
        status, out = WINE.run([WINE.winframe, "version", windows_path(EXE)])
        self.assertEqual(status, 0, f"no version resource: {out}")
        properties = dict(line.split("\t", 1) for line in out.splitlines())
        print(f"\nfile properties: {properties}", file=sys.stderr)
        version = project_version()
        # Russian, in Unicode: the block Explorer reads the texts from.
        expected = {"translation": "0419 1200", "fixed": version + ".0",
                    "FileDescription": "Тест по физике", "ProductName": "Тест по физике",
                    "CompanyName": "phystest developers", "FileVersion": version,
                    "ProductVersion": version, "OriginalFilename": "phystest.exe"}
        self.assertEqual({name: properties.get(name) for name in expected}, expected)

    def test_manifest_asks_for_windows_10_per_monitor_scale_and_the_starters_rights(self):
        status, out = WINE.run([WINE.winframe, "manifest", windows_path(EXE)])
        self.assertEqual(status, 0, f"no manifest: {out}")
        root = ElementTree.fromstring(out.encode())
        # Names are matched without their namespaces, which Windows reads by the elements'.
        found = {}
        for element in root.iter():
            name = element.tag.rpartition("}")[2]
            found.setdefault(name, []).append(
                element.get("Id") or element.get("level") or (element.text or "").strip())
        self.assertEqual(found.get("supportedOS"), ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"])
        self.assertEqual(found.get("requestedExecutionLevel"), ["asInvoker"])
        # Per monitor, version 2 first; Windows before 10 1607 reads only dpiAware.
        self.assertEqual(found.get("dpiAwareness"), ["PerMonitorV2, PerMonitor"])
        self.assertEqual(found.get("dpiAware"), ["true/pm"])

    def test_window_and_boxes_have_a_fixed_dialog_frame(self):
        with self.running() as app:
            app.click(*OK)
            app.wait_for_other_window(TIMEOUT)
            frames = {"the box" if owned else "the window": (style, exstyle)
                      for style, exstyle, owned, state, text in WINE.frames()}
            self.assertEqual(sorted(frames), ["the box", "the window"], frames)
            for which, (style, exstyle) in frames.items():
                with self.subTest(which):
                    print(f"\n{which}: style {style:08x}, extended style {exstyle:08x}",
                          file=sys.stderr)
                    # A dialog frame, not a sizing border; Windows draws no icon in its title
                    # bar where the window has none.
                    self.assertEqual(style & (WS_DLGFRAME | WS_THICKFRAME), WS_DLGFRAME,
                                     f"{style:08x}")
                    self.assertTrue(exstyle & WS_EX_DLGMODALFRAME, f"{exstyle:08x}")
                    self.assertEqual(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU)
            dismiss_box(self, app, "names left empty")
            app.click(*EXIT)
            self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def test_window_and_box_fit_the_screen_at_the_system_scale(self):
        # (screen, pixels per inch): 120 is 125 %, 144 is 150 %.
        for screen, dpi in (((1024, 768), 120), ((1024, 768), 144), ((1366, 768), 120),
                            ((1366, 768), 144)):
            with self.subTest(screen=screen, dpi=dpi):
                scaled = ScaledScreen(screen, dpi)
                try:
                    self.check_fit(scaled, screen, dpi)
                finally:
                    scaled.close()

    def check_fit(self, scaled, screen, dpi):
        with Program(scaled.server, ["wine", EXE], env=scaled.env,
                     wm_class=(os.path.basename(EXE).lower(),) * 2, timeout=TIMEOUT) as app:
            app.wait_for_main_window()
            # The layout's places, at the window's scale.
            scale = scaled.server.geometry(app.main_window)[2] / CLIENT[0]
            app.click(round(OK[0] * scale), round(OK[1] * scale))
            app.wait_for_other_window(TIMEOUT)
            work, windows = scaled.geometry()
            print(f"\n{screen[0]} x {screen[1]} at {dpi}: work area {work}, windows {windows}",
                  file=sys.stderr)
            self.assertEqual(len(windows), 2, windows)
            for outer, client, text in windows:
                self.assertTrue(work[0] <= outer[0] and work[1] <= outer[1]
                                and outer[2] <= work[2] and outer[3] <= work[3],
                                f"{text!r} at {outer} is not inside the work area {work}")
            outer, client, text = next(w for w in windows if w[2] == TITLE)
            frame = (outer[2] - outer[0] - client[0], outer[3] - outer[1] - client[1])
            room = (work[2] - work[0] - frame[0], work[3] - work[1] - frame[1])
            wanted = tuple(round(side * dpi / 96) for side in CLIENT)
            if all(w <= r for w, r in zip(wanted, room)):
                # It fits at the system's scale: it is left at it.
                self.assertEqual(client, wanted)
            else:
                # The largest scale that fits, to the hundredth, less the placement's slack.
                spare = min((r - c) / side for r, c, side in zip(room, client, CLIENT))
                self.assertLess(client[0], wanted[0])
                self.assertLessEqual(spare, 0.01 + (PLACEMENT_SLACK + 2) / min(CLIENT),
                                     f"client {client} in room {room}")
            dismiss_box(self, app, "names left empty")
            app.click(round(EXIT[0] * scale), round(EXIT[1] * scale))
            self.assertEqual(app.wait_exit(TIMEOUT), 0, app.output())

    def test_title_bars_show_no_icon_where_wine_draws_them(self):
        # In a virtual desktop Wine draws the frames itself, as Windows does, the icon in the
        # title bar too where the window or its class has one: the yellow face.
        version = subprocess.run(["wine", "--version"], env=dict(os.environ, **WINE.env),
                                 capture_output=True, text=True).stdout
        if int(re.match(r"wine-(\d+)", version)[1]) >= 9:
            # Seen under Debian 13's Wine 10: the probe started in the virtual desktop lists no
            # window there, so the title bars cannot be found; under Wine 8 it lists them.
            self.skipTest(f"the probe finds no window in {version.strip()}'s virtual desktop")
        virtual = "/desktop=phystest,%dx%d" % SCREEN
        desktop = subprocess.Popen(["wine", "explorer", virtual, EXE],
                                   env=dict(os.environ, **WINE.env), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(WINE.wait_idle)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=dict(os.environ, **WINE.env),
                        timeout=60)
        self.addCleanup(end_process, desktop)

        # Asked while the desktop starts, a second program in it hangs and keeps the first from
        # starting: it is asked once the window's panel, in the prefix's blue, is drawn.
        def panel_drawn():
            screen = WINE.server.root.get_image(0, 0, *SCREEN, X.ZPixmap, 0xFFFFFFFF).data
            return screen.count(b"\xff\x00\x00") > CLIENT[0] * CLIENT[1] // 10
        wait_until(panel_drawn, TIMEOUT, "the window on Wine's virtual desktop")

        def shown(count):
            windows = window_places(WINE.env, virtual)[1]
            return len(windows) == count and windows
        (outer, client, text), = wait_until(lambda: shown(1), TIMEOUT, "the window")
        # The virtual desktop fills the screen: its places are the screen's.
        border = (outer[2] - outer[0] - client[0]) // 2
        WINE.server.click(outer[0] + border + OK[0], outer[3] - border - client[1] + OK[1])
        windows = wait_until(lambda: shown(2), TIMEOUT, "the box")
        for outer, client, text in windows:
            with self.subTest(text):
                border = (outer[2] - outer[0] - client[0]) // 2
                title_bar = (outer[0], outer[1], outer[2] - outer[0],
                             outer[3] - outer[1] - client[1] - 2 * border)
                pixels = settled_capture(WINE.server, WINE.server.root, title_bar, TIMEOUT)
                yellow = sum(1 for i in range(0, len(pixels), 4)
                             if pixels[i + 2] > 200 and pixels[i + 1] > 200 and pixels[i] < 80)
                self.assertEqual(yellow, 0, f"the icon's face in the title bar of {text!r} at "
                                            f"{title_bar}")


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip())
    EXE = os.path.abspath(sys.argv.pop(1))
    for name in ("PHYSTEST_LINUX", "PHYSTEST_INSTALLER", "PHYSTEST_MSI", "PHYSTEST_ZIP"):
        if not os.environ.get(name):
            sys.exit(f"{name} is not set")
    sys.exit(run_tests())

"""Drives a real program under a private X server, as a person at the screen would.

XServer owns one Xvfb with its own cookie; Program starts one executable on it and finds
its top-level windows. Input goes through XTEST, so it arrives at the program exactly
like real mouse and keyboard input. Every wait is bounded; both processes are ended on
close() whatever happened.
"""

import os
import secrets
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import sys
import time
import unittest
import zlib

from Xlib import X, XK, Xatom, display as xdisplay, error as xerror
from Xlib.ext import randr, xtest
from Xlib.protocol import event as xevent

POLL = 0.02
# How long a client may take to pick up a changed keyboard mapping.
KEYMAP_SETTLE = 0.25


def run_tests():
    """Runs the script's tests as unittest would, prints one line of the counts and gives the
    exit status. A test counts once, however many of its subtests failed; an error in a class's
    set-up fails a test that never ran."""
    result = unittest.main(exit=False).result
    failed = len({getattr(test, "test_case", test).id()
                  for test, _ in result.failures + result.errors})
    skipped = len(result.skipped)
    print(f"{max(0, result.testsRun - failed - skipped)} passed, {failed} failed, "
          f"{skipped} skipped", file=sys.stderr)
    return 1 if failed or not result.wasSuccessful() else 0


def wait_until(predicate, timeout, what):
    """Polls predicate until it returns something true; returns that or raises TimeoutError."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(POLL)


def end_process(proc, grace=3.0):
    """Ends a child started in its own process group, politely first."""
    if proc is None or proc.poll() is not None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(wait)
            return
        except subprocess.TimeoutExpired:
            pass


# Final bytes of the ESC - F sequences that put an ISO 8859 part into the right half.
_COMPOUND_RIGHT_HALVES = {
    "A": "iso8859-1", "B": "iso8859-2", "C": "iso8859-3", "D": "iso8859-4",
    "F": "iso8859-7", "G": "iso8859-6", "H": "iso8859-8", "L": "iso8859-5",
    "M": "iso8859-9", "V": "iso8859-10", "Y": "iso8859-13", "_": "iso8859-14",
    "b": "iso8859-15", "f": "iso8859-16",
}


def decode_compound_text(data):
    """Decodes the COMPOUND_TEXT that Xlib writes for the usual ISO 8859 and UTF-8 parts."""
    out, right, i = [], "iso8859-1", 0
    while i < len(data):
        b = data[i]
        if b == 0x1B:
            if data[i + 1:i + 3] == b"%G":
                end = data.find(b"\x1b%@", i + 3)
                end = len(data) if end < 0 else end
                out.append(data[i + 3:end].decode("utf-8"))
                i = end + 3
            elif data[i + 1:i + 2] == b"-" and chr(data[i + 2]) in _COMPOUND_RIGHT_HALVES:
                right = _COMPOUND_RIGHT_HALVES[chr(data[i + 2])]
                i += 3
            elif data[i + 1:i + 3] == b"(B":  # ASCII into the left half, the default
                i += 3
            else:
                raise ValueError(f"unsupported COMPOUND_TEXT sequence {data[i:i + 4]!r}")
        elif b >= 0xA0:
            out.append(bytes([b]).decode(right))
            i += 1
        else:
            out.append(chr(b))
            i += 1
    return "".join(out)


def _split_class(value):
    """WM_CLASS holds instance and class, each ended by a NUL."""
    return tuple(bytes(value).decode("latin-1").split("\0")[:2])


def char_keysym(ch):
    """The keysym that types ch: Latin-1 keysyms equal the code point, others are Unicode ones."""
    code = ord(ch)
    if ch == "\n":
        return XK.string_to_keysym("Return")
    if ch == "\t":
        return XK.string_to_keysym("Tab")
    if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF:
        return code
    return 0x01000000 | code


def _descendants(pid):
    """The processes below pid, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name is in parentheses and may hold anything; the parent follows it.
        parent = int(stat[stat.rindex(b")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, pending = set(), [pid]
    while pending:
        for child in children.get(pending.pop(), ()):
            if child not in found:
                found.add(child)
                pending.append(child)
    return found


class XServer:
    """A private Xvfb on a free display, reachable only through its own cookie."""

    def __init__(self, width=1024, height=768, depth=24, timeout=15.0, options=()):
        self.width, self.height = width, height
        self.options = list(options)  # further Xvfb options
        self.timeout = timeout
        self.tmpdir = tempfile.mkdtemp(prefix="xsession-")
        self.authfile = os.path.join(self.tmpdir, "Xauthority")
        self.proc = None
        self._log = None
        self.display = None
        self._spare_keycodes = None
        self._remapped = {}  # keysym -> spare keycode it is on now
        try:
            self._start(f"{width}x{height}x{depth}")
        except BaseException:
            self.close()
            raise

    def _start(self, screen):
        cookie = secrets.token_hex(16)
        open(self.authfile, "wb").close()
        # The server reads every cookie in the file whatever display it is listed under;
        # clients need it under the real number, added once that is known.
        self._xauth("add", ":0", ".", cookie)
        read_end, write_end = os.pipe()
        self._log = open(os.path.join(self.tmpdir, "Xvfb.log"), "wb")
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                 "-nolisten", "tcp", "-auth", self.authfile, "-noreset", *self.options],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=self._log,
                start_new_session=True)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + self.timeout
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise TimeoutError("Xvfb did not report its display number")
                chunk = os.read(read_end, 32)
                if not chunk:
                    raise RuntimeError(f"Xvfb ended at start: {self.log()}")
                number += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.name = ":" + number.decode().strip()
        self._xauth("add", self.name, ".", cookie)
        previous = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = self.authfile  # python-xlib reads the cookie from here
        try:
            self.display = xdisplay.Display(self.name)
        finally:
            if previous is None:
                del os.environ["XAUTHORITY"]
            else:
                os.environ["XAUTHORITY"] = previous
        if not self.display.query_extension("XTEST").present:
            raise RuntimeError("the X server has no XTEST")
        self.root = self.display.screen().root

    def _xauth(self, *args):
        subprocess.run(["xauth", "-q", "-f", self.authfile, *args], check=True,
                       timeout=self.timeout, stdin=subprocess.DEVNULL)

    def log(self):
        with open(os.path.join(self.tmpdir, "Xvfb.log"), errors="replace") as f:
            return f.read()

    @property
    def env(self):
        """What a client needs to reach this server."""
        return {"DISPLAY": self.name, "XAUTHORITY": self.authfile}

    def close(self):
        if self.display is not None:
            try:
                self.display.close()
            except Exception:
                pass
            self.display = None
        end_process(self.proc)
        if self._log is not None:
            self._log.close()
        shutil.rmtree(self.tmpdir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Windows and their properties

    def atom(self, name):
        return self.display.intern_atom(name)

    def client_windows(self, wm_class=None):
        """The mapped client windows under the root, looking through any window manager's
        frames; only those of class wm_class (instance, class) when given."""
        found, pending = [], [(self.root, 0)]
        while pending:
            window, depth = pending.pop()
            try:
                children = window.query_tree().children
            except xerror.BadWindow:
                continue
            for child in children:
                # A window may go away between any two requests: it then simply isn't there.
                try:
                    if child.get_attributes().map_state != X.IsViewable:
                        continue
                    prop = child.get_full_property(Xatom.WM_CLASS, X.AnyPropertyType)
                except xerror.BadWindow:
                    continue
                if prop is None:
                    if depth < 3:
                        pending.append((child, depth + 1))
                elif wm_class is None or _split_class(prop.value) == tuple(wm_class):
                    found.append(child)
        return found

    def text_property(self, window, name):
        """A text property (WM_NAME, _NET_WM_NAME, ...) as str, or None when it isn't set."""
        atom = self.atom(name)
        prop = window.get_full_property(atom, X.AnyPropertyType)
        if prop is None:
            return None
        kind = self.display.get_atom_name(prop.property_type)
        value = prop.value if isinstance(prop.value, bytes) else bytes(prop.value)
        if kind == "UTF8_STRING":
            return value.decode("utf-8")
        if kind == "STRING":
            return value.decode("latin-1")
        if kind == "COMPOUND_TEXT":
            return decode_compound_text(value)
        raise ValueError(f"{name} has type {kind}")

    def wm_class(self, window):
        prop = window.get_full_property(Xatom.WM_CLASS, Xatom.STRING)
        return None if prop is None else _split_class(prop.value)

    def normal_hints(self, window):
        """WM_NORMAL_HINTS as python-xlib's struct (flags, min_width, max_width, ...), or None."""
        return window.get_wm_normal_hints()

    def geometry(self, window):
        """(x, y, width, height) of the window's own area, x and y on the screen."""
        g = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        return origin.x, origin.y, g.width, g.height

    def resize(self, width, height):
        """Makes the screen smaller through RandR, as when a projector is plugged in: a mode of
        that size for its one output, shown, and the screen cut to it."""
        root, display = self.root, self.display
        resources = root.xrandr_get_screen_resources()
        output, crtc = resources.outputs[0], resources.crtcs[0]
        name = f"{width}x{height}"
        mode = root.xrandr_create_mode(
            {"id": 0, "width": width, "height": height, "dot_clock": 0, "h_sync_start": 0,
             "h_sync_end": 0, "h_total": width, "h_skew": 0, "v_sync_start": 0,
             "v_sync_end": 0, "v_total": height, "name_length": len(name), "flags": 0},
            name).mode
        display.xrandr_add_output_mode(output, mode)
        display.sync()
        stamp = root.xrandr_get_screen_resources().config_timestamp
        display.xrandr_set_crtc_config(crtc, stamp, 0, 0, mode, randr.Rotate_0, [output])
        # At 96 pixels per inch.
        root.xrandr_set_screen_size(width, height, round(width * 25.4 / 96),
                                    round(height * 25.4 / 96))
        display.sync()
        self.width, self.height = width, height

    def input_focus(self):
        """The window that has the keyboard focus (the root or PointerRoot when none has)."""
        return self.display.get_input_focus().focus

    def capture(self, window, area=None):
        """The pixels on the screen inside the window's area, as raw bytes; only those of
        area (x, y, width, height in the window) when given."""
        x, y, width, height = self.geometry(window)
        if area is not None:
            ax, ay, width, height = area
            x, y = x + ax, y + ay
        return self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def window_pid(self, window):
        """The process id the client put in _NET_WM_PID, or None."""
        prop = window.get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
        return int(prop.value[0]) if prop is not None and len(prop.value) else None

    def move(self, window, x, y, timeout=10.0):
        """Puts a top-level window at screen position x, y, as a window manager would, and
        waits until it is there."""
        window.configure(x=x, y=y)
        self.display.sync()
        wait_until(lambda: self.geometry(window)[:2] == (x, y), timeout,
                   f"window {window.id:#x} to move to {x},{y}")

    def delete_window(self, window):
        """Asks the window to close, as a window manager's close box does."""
        protocols = self.atom("WM_PROTOCOLS")
        message = xevent.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.sync()

    # Input

    def click(self, x, y, button=1):
        """Moves the pointer to screen position x, y and clicks there."""
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.display, X.ButtonPress, button)
        xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.sync()

    def key(self, keysym, modifiers=()):
        """Presses and releases one key, given as keysym or keysym name, holding modifiers
        (keysym names too, e.g. "Shift_L")."""
        if isinstance(keysym, str):
            name = keysym
            keysym = XK.string_to_keysym(name)
            if not keysym:
                raise ValueError(f"unknown keysym {name!r}")
        keycode, shifted = self._keycode_for(keysym)
        held = [self._keycode_for(XK.string_to_keysym(m))[0] for m in modifiers]
        if shifted:
            held.append(self._keycode_for(XK.string_to_keysym("Shift_L"))[0])
        for code in held:
            xtest.fake_input(self.display, X.KeyPress, code)
        xtest.fake_input(self.display, X.KeyPress, keycode)
        xtest.fake_input(self.display, X.KeyRelease, keycode)
        for code in reversed(held):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def type_text(self, text):
        """Types text key by key; characters missing from the keymap are put on spare keycodes."""
        pending = list(text)
        while pending:
            chunk = self._map_chunk(pending)
            for ch in chunk:
                self.key(char_keysym(ch))
            pending = pending[len(chunk):]

    def _spare(self):
        """Keycodes with no keysym at all, which typing may borrow."""
        if self._spare_keycodes is None:
            info = self.display.display.info
            first, count = info.min_keycode, info.max_keycode - info.min_keycode + 1
            mapping = self.display.get_keyboard_mapping(first, count)
            self._spare_keycodes = [first + i for i, syms in enumerate(mapping) if not any(syms)]
            if not self._spare_keycodes:
                raise RuntimeError("the keyboard has no spare keycode")
        return self._spare_keycodes

    def _base_keycode(self, keysym):
        """(keycode, needs Shift) where the keyboard's first group has keysym, else None."""
        for keycode, index in self.display.keysym_to_keycodes(keysym):
            if index in (0, 1) and keycode not in self._spare():
                return keycode, index == 1
        return None

    def _keycode_for(self, keysym):
        if keysym in self._remapped:
            return self._remapped[keysym], False
        found = self._base_keycode(keysym)
        if found is None:
            raise ValueError(f"keysym {keysym:#x} is not on the keyboard")
        return found

    def _map_chunk(self, chars):
        """Puts the missing keysyms of the longest prefix of chars that fits onto spare keycodes;
        returns that prefix."""
        spare = self._spare()
        needed, prefix = [], []
        for ch in chars:
            sym = char_keysym(ch)
            if sym not in needed and self._base_keycode(sym) is None:
                if len(needed) == len(spare):
                    break
                needed.append(sym)
            prefix.append(ch)
        if all(sym in self._remapped for sym in needed):
            return prefix
        # A client reads a new mapping only when it gets to the notification, so the keys
        # typed under the old one must be through first, and the new one must be in place
        # before its keys arrive.
        if self._remapped:
            time.sleep(KEYMAP_SETTLE)
        keep = {sym: self._remapped[sym] for sym in needed if sym in self._remapped}
        free = iter([code for code in spare if code not in keep.values()])
        self._remapped = keep
        for sym in needed:
            if sym not in keep:
                code = next(free)
                self.display.change_keyboard_mapping(code, [(sym, sym)])
                self._remapped[sym] = code
        self.display.sync()
        time.sleep(KEYMAP_SETTLE)
        return prefix

    def screenshot(self, path):
        """Writes the whole screen to path as PNG, for looking at what a test saw."""
        image = self.root.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xFFFFFFFF)
        raw = image.data  # 32 bits a pixel, blue first
        rgb = bytearray(self.width * self.height * 3)
        for colour in range(3):
            rgb[colour::3] = raw[2 - colour::4]
        stride = self.width * 3
        rows = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows)))
            f.write(chunk(b"IEND", b""))


class Program:
    """One run of an executable on an XServer, with the top-level windows it maps.

    Windows are told apart by WM_CLASS, by not having been there before the start and, when
    they carry _NET_WM_PID, by belonging to the started process or one of its descendants,
    so a wrapper around the executable (a tracer, say) doesn't get in the way and several
    copies on one server keep their windows apart.
    """

    def __init__(self, server, argv, env=None, wm_class=None, cwd=None, timeout=10.0):
        self.server = server
        self.wm_class = wm_class
        self.timeout = timeout
        self.main_window = None
        self._before = {w.id for w in server.client_windows()}
        run_dir = tempfile.mkdtemp(prefix="runtime-", dir=server.tmpdir)
        full_env = dict(os.environ)
        for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            full_env.pop(name, None)
        full_env.update(server.env, XDG_RUNTIME_DIR=run_dir)
        for name, value in (env or {}).items():
            if value is None:
                full_env.pop(name, None)
            else:
                full_env[name] = value
        fd, self.output_path = tempfile.mkstemp(prefix="program-", suffix=".log", dir=server.tmpdir)
        self._output = os.fdopen(fd, "wb")
        self.proc = subprocess.Popen(
            list(argv), env=full_env, cwd=cwd, stdin=subprocess.DEVNULL,
            stdout=self._output, stderr=subprocess.STDOUT, start_new_session=True)

    def output(self):
        """What the program printed, for failure messages."""
        self._output.flush()
        with open(self.output_path, errors="replace") as f:
            return f.read()

    def windows(self):
        """This program's mapped top-level windows, in stacking order."""
        found, ours = [], None
        for w in self.server.client_windows(self.wm_class):
            if w.id in self._before:
                continue
            try:
                pid = self.server.window_pid(w)
            except xerror.BadWindow:
                continue
            if pid is not None and pid != self.proc.pid:
                if ours is None:
                    ours = _descendants(self.proc.pid)
                if pid not in ours:
                    continue
            found.append(w)
        return found

    def _alive_or_raise(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"program ended with status {self.proc.returncode}:\n{self.output()}")

    def wait_for_main_window(self, timeout=None):
        """Waits for the first top-level window and remembers it as the main window."""
        def found():
            self._alive_or_raise()
            ws = self.windows()
            return ws[0] if ws else None
        try:
            self.main_window = wait_until(found, timeout or self.timeout, "the main window")
        except TimeoutError as e:
            seen = [self.server.wm_class(w) for w in self.server.client_windows()
                    if w.id not in self._before]
            raise TimeoutError(f"{e}; windows of other classes: {seen}") from None
        return self.main_window

    def wait_for_other_window(self, timeout=None):
        """Waits for a top-level window besides the main window (a message box, say)."""
        def found():
            self._alive_or_raise()
            others = [w for w in self.windows() if w.id != self.main_window.id]
            return others[-1] if others else None
        return wait_until(found, timeout or self.timeout, "a second window")

    def wait_until_gone(self, window, timeout=None):
        wait_until(lambda: all(w.id != window.id for w in self.windows()),
                   timeout or self.timeout, f"window {window.id:#x} to go")

    def click(self, x, y, window=None, button=1):
        """Clicks at x, y of the window's own area (the main window by default)."""
        wx, wy, _, _ = self.server.geometry(window or self.main_window)
        self.server.click(wx + x, wy + y, button)

    def wait_exit(self, timeout=None):
        """The exit status, once the program has ended by itself."""
        try:
            return self.proc.wait(timeout or self.timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"program still running after {timeout or self.timeout} s") from None

    def running(self):
        return self.proc.poll() is None

    def close(self):
        end_process(self.proc)
        self._output.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

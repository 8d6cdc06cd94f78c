"""Start-up, shut-down and peak memory of X11 programs, observed from outside.

Each program runs alone on a private Xvfb with no window manager. Start-up is the time from
spawning the process to the first frame of its window on the screen: the window mapped and
its pixels no longer the black of the empty screen, as seen through XDamage (polled as
well, should a damage report go missing). Shut-down is the time from a WM_DELETE_WINDOW
request to the process's end, as waitpid sees it; peak memory is the child's ru_maxrss.

Usable as a module (measure()) or as a script printing JSON:
    startup.py [--runs N] NAME=PROGRAM ...
"""

import argparse
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, error as xerror
from Xlib.ext import damage
from Xlib.protocol import event as xevent

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import xsession  # noqa: E402

# How long a frame may take before the run counts as failed.
FRAME_TIMEOUT = 30.0
EXIT_TIMEOUT = 30.0
# After the first frame, so that what start-up left behind (timers, deferred work) has run
# before the close request, as it would have for a person.
SETTLE = 0.3
# Backstop for damage reports: how often the pixels are read without one.
POLL = 0.002
# Rows of the window read to decide whether it has been painted, as fractions of its height.
SAMPLE_ROWS = (0.02, 0.5, 0.98)
# A pixel darker than this in every channel is still the empty screen.
BLACK = 24
# The share of sampled pixels that must be painted.
PAINTED_SHARE = 0.9


class BenchServer(xsession.XServer):
    """The tests' private Xvfb with a black root, and damage reports from its windows."""

    def __init__(self):
        super().__init__(options=["-br"])
        # Qt in the measured programs finds the server through these.
        os.environ.update(self.env)
        if not self.display.has_extension(damage.extname):
            raise RuntimeError("Xvfb has no DAMAGE extension")
        self.display.damage_query_version()
        self.damage_event = self.display.query_extension(damage.extname).first_event
        # A damage object dies with its window; destroying it after that is a harmless error.
        self.display.set_error_handler(lambda *args: None)
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.atom = {name: self.display.intern_atom(name)
                     for name in ("_NET_WM_PID", "WM_PROTOCOLS", "WM_DELETE_WINDOW")}
        self.display.sync()


def _pid_of(server, window):
    try:
        prop = window.get_full_property(server.atom["_NET_WM_PID"], Xatom.CARDINAL)
    except xerror.XError:
        return None
    return prop.value[0] if prop and len(prop.value) else None


def _painted(window, width, height):
    painted = total = 0
    for fraction in SAMPLE_ROWS:
        y = min(height - 1, int(fraction * height))
        try:
            data = window.get_image(0, y, width, 1, X.ZPixmap, 0xFFFFFFFF).data
        except xerror.XError:
            return False
        # 32 bits a pixel at depth 24: blue, green, red, padding. Every 8th pixel is enough.
        for i in range(0, len(data) - 3, 32):
            total += 1
            if data[i] > BLACK or data[i + 1] > BLACK or data[i + 2] > BLACK:
                painted += 1
    return total > 0 and painted >= PAINTED_SHARE * total


def _child_env(server, scratch):
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    env.update(server.env)
    env["QT_QPA_PLATFORM"] = "xcb"
    # Without it Qt warns and falls back to a path under /tmp, in every run.
    env["XDG_RUNTIME_DIR"] = scratch
    # Every program under the same bus: none. Given no address, libdbus starts a session bus
    # for a plain Qt window's accessibility bridge through dbus-launch, which costs its start-up
    # and outlives it; phystest gives itself this address in that case.
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    return env


def run_once(server, program, scratch):
    """One run: returns (start-up s, shut-down s, peak RSS KiB)."""
    d = server.display
    # Drop what the previous run left queued.
    while d.pending_events():
        d.next_event()
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        start = time.monotonic()
        pid = os.posix_spawn(program, [program], _child_env(server, scratch),
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                           (os.POSIX_SPAWN_DUP2, devnull, 1),
                                           (os.POSIX_SPAWN_DUP2, devnull, 2)],
                             setpgroup=0)
    finally:
        os.close(devnull)
    try:
        window, frame = None, None
        damages = []
        size = None
        deadline = start + FRAME_TIMEOUT
        while frame is None:
            now = time.monotonic()
            if now > deadline:
                raise RuntimeError(f"{program}: no frame within {FRAME_TIMEOUT} s")
            if os.waitpid(pid, os.WNOHANG)[0]:
                pid = None
                raise RuntimeError(f"{program}: ended before showing a frame")
            if not d.pending_events():
                select.select([d.fileno()], [], [], POLL if window else deadline - now)
            check = window is not None
            while d.pending_events():
                e = d.next_event()
                if e.type == X.CreateNotify and e.parent == server.root and window is None:
                    # Watch each new top-level window from its creation on, so that no paint
                    # slips by before it is found to be the program's.
                    damages.append(e.window.damage_create(damage.DamageReportRawRectangles))
                elif e.type == X.MapNotify and window is None and not e.override:
                    if _pid_of(server, e.window) == pid:
                        window = e.window
                        geometry = window.get_geometry()
                        size = (geometry.width, geometry.height)
                        check = True
                elif e.type == server.damage_event and window is not None:
                    check = True
            if check and window is not None and _painted(window, *size):
                frame = time.monotonic()
        for dmg in damages:
            d.damage_destroy(dmg)
        time.sleep(SETTLE)
        request = xevent.ClientMessage(
            window=window, client_type=server.atom["WM_PROTOCOLS"],
            data=(32, [server.atom["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0]))
        # Readable once the process has ended: a bounded wait that wakes at once.
        pidfd = os.pidfd_open(pid)
        try:
            window.send_event(request, event_mask=0)
            d.flush()
            closing = time.monotonic()
            if not select.select([pidfd], [], [], EXIT_TIMEOUT)[0]:
                raise RuntimeError(
                    f"{program}: still running {EXIT_TIMEOUT} s after the close request")
            ended = time.monotonic()
        finally:
            os.close(pidfd)
        _, status, usage = os.wait4(pid, 0)
        pid = None
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError(f"{program}: exit status {status}")
        return frame - start, ended - closing, usage.ru_maxrss
    finally:
        if pid is not None:
            try:
                os.killpg(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass


def measure(programs, runs=30, warmup=2, progress=None):
    """programs: {name: path}. Runs them in turns, the order flipped each round.

    Returns {name: {"start": [s], "close": [s], "rss": [KiB]}}.
    """
    scratch = tempfile.mkdtemp(prefix="bench-run-")
    os.chmod(scratch, 0o700)
    results = {name: {"start": [], "close": [], "rss": []} for name in programs}
    names = list(programs)
    server = None
    try:
        # Private copies, under their own names: a rebuild in the build folder meanwhile
        # cannot swap a program out in the middle of the runs.
        copies = {}
        for name, path in programs.items():
            os.mkdir(os.path.join(scratch, name))
            copies[name] = shutil.copy2(path, os.path.join(scratch, name))
        server = BenchServer()
        for round_ in range(warmup + runs):
            order = names if round_ % 2 == 0 else names[::-1]
            for name in order:
                started, closed, rss = run_once(server, copies[name], scratch)
                if round_ >= warmup:
                    results[name]["start"].append(started)
                    results[name]["close"].append(closed)
                    results[name]["rss"].append(rss)
            if progress:
                progress(round_ + 1, warmup + runs)
    finally:
        if server is not None:
            server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("programs", nargs="+", metavar="NAME=PROGRAM")
    args = parser.parse_args()
    programs = dict(p.split("=", 1) for p in args.programs)
    json.dump(measure(programs, args.runs), sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()

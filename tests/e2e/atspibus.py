"""A private D-Bus session bus with its own accessibility bus, as a desktop session starts
them for a screen reader and the programs it reads; nothing leads to the machine's buses.

Needs Debian's at-spi2-core, dbus-daemon and python3-gi.
"""

import ctypes
import os
import select
import signal
import subprocess
import time
import warnings

from xsession import end_process, wait_until

TIMEOUT = 15.0

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG, PR_SET_CHILD_SUBREAPER = 1, 36


def end_with_us():
    """Run in a daemon before exec: if this process is killed outright (a test timeout), the
    daemon goes too, and what it started ends with it."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def become_subreaper():
    """Detached children (the registry) are reparented here, so they can be waited for."""
    _libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def reap_orphans(timeout=5.0):
    """Collects what ended below us; the registry is started detached by the accessibility
    bus and comes back to this process only because it is a subreaper. Runs after every
    child of our own has been waited for, so all that is left are such orphans."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG) is None:
                time.sleep(0.02)
        except ChildProcessError:
            return


def start_daemon(argv, env, log):
    """Starts a daemon in its own process group that ends with us."""
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True, preexec_fn=end_with_us)


def start_reporting_address(argv, env, log):
    """Starts a daemon that writes its bus address to a descriptor; returns (process, address)."""
    read_end, write_end = os.pipe()
    try:
        proc = subprocess.Popen(
            [*argv, f"--print-address={write_end}"], env=env, pass_fds=(write_end,),
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
            preexec_fn=end_with_us)
        os.close(write_end)
        write_end = None
        address = b""
        deadline = time.monotonic() + TIMEOUT
        while not address.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                end_process(proc)
                raise TimeoutError(f"{argv[0]} reported no address")
            chunk = os.read(read_end, 256)
            if not chunk:
                raise RuntimeError(f"{argv[0]} ended at start")
            address += chunk
        return proc, address.decode().strip()
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)


def start_buses(tmpdir, env, log, add_cleanup):
    """Starts the session bus (its socket in tmpdir) and the accessibility bus launcher on it,
    and waits until the launcher is reachable. Returns env with the session bus address and
    without any way to the machine's buses; add_cleanup(function, *args) is handed what ends
    them, in the order they must be ended after everything started later."""
    env = dict(env)
    for name in ("DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    bus, address = start_reporting_address(
        ["dbus-daemon", "--session", "--nofork", f"--address=unix:dir={tmpdir}"], env, log)
    add_cleanup(end_process, bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    launcher = start_daemon(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                            env, log)
    # Its group holds the accessibility bus and the registry that bus starts.
    add_cleanup(end_process, launcher)
    # gi's importer predates the current import protocol and says so on every import.
    warnings.filterwarnings("ignore", category=ImportWarning)
    from gi.repository import Gio, GLib
    # Asked for before the launcher has the name, the session bus would start another one.
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def launcher_up():
        if launcher.poll() is not None:
            raise RuntimeError(f"at-spi-bus-launcher ended with status {launcher.returncode}")
        reply = connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), GLib.VariantType("(b)"),
            Gio.DBusCallFlags.NONE, 1000, None)
        return reply.unpack()[0]
    try:
        wait_until(launcher_up, TIMEOUT, "the accessibility bus launcher")
    finally:
        connection.close_sync(None)
    return env

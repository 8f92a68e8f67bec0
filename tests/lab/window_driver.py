#!/usr/bin/python3
"""Drives the unchanged relvo-setup inside the network lab as a user would: File > Discover from the keyboard,
then reads the device list view through the accessibility tree (what a screen reader sees) until it shows every
lab unit. Runs inside the app namespace of scripts/lab, whose environment names the units (RELVO_LAB_NAMES).

Exit status: 0 when the window lists every unit, 1 when it does not in time, 77 when a tool it needs is missing.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
LIST_WAIT_S = 20
WINDOW_WAIT_S = 20
# The bound of each wait for the X server, the accessibility bus, the window's focus or a menu.
STEP_WAIT_S = 10


def log(text):
    print("window_driver: " + text, file=sys.stderr, flush=True)


def wait_until(condition, timeout_s):
    """Asks condition every 50 ms until it holds or timeout_s pass; its last answer."""
    deadline = time.monotonic() + timeout_s
    while True:
        answer = condition()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(0.05)


def main():
    for tool in ("Xvfb", "xdotool", "dbus-launch", "relvo-setup"):
        if shutil.which(tool) is None:
            log("skipped: %s is missing" % tool)
            return SKIP
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.path.exists(launcher):
        log("skipped: at-spi-bus-launcher is missing")
        return SKIP
    try:
        import pyatspi  # noqa: F401 (imported again below, once the bus is up)
    except ImportError:
        log("skipped: python3-pyatspi is missing")
        return SKIP

    names = [n for n in os.environ.get("RELVO_LAB_NAMES", "").split("|") if n]
    if not names:
        log("RELVO_LAB_NAMES is empty: run me through scripts/lab")
        return 2
    display = ":%d" % (100 + os.getpid() % 100)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1", XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="relvo-lab-run-"))
    procs = []

    def spawn(cmd, **kw):
        p = subprocess.Popen(cmd, env=env, start_new_session=True, **kw)
        procs.append(p)
        return p

    def succeeds(cmd):
        return subprocess.run(cmd, env=env, capture_output=True).returncode == 0

    def shown_windows():
        """The program's windows that are mapped: the main window, and a menu while one is open."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)], env=env,
                               capture_output=True, text=True)
        return len(found.stdout.split())

    def press(key, then, what):
        """Presses key in the window and waits, bounded, until then() holds."""
        subprocess.run(["xdotool", "key", "--window", window, key], env=env, stderr=subprocess.DEVNULL)
        if not wait_until(then, STEP_WAIT_S):
            log("after %s, %s did not happen within %d s" % (key, what, STEP_WAIT_S))
            return False
        return True

    try:
        spawn(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: succeeds(["xdotool", "getmouselocation"]), STEP_WAIT_S):
            log("the X server did not start")
            return 1
        out = subprocess.run(["dbus-launch", "--sh-syntax"], env=env, capture_output=True, text=True).stdout
        bus_pid = 0
        for line in out.splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                value = value.strip().rstrip(";").strip("'")
                if key == "DBUS_SESSION_BUS_ADDRESS":
                    env[key] = value
                elif key == "DBUS_SESSION_BUS_PID":
                    bus_pid = int(value)
        spawn([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The window registers with the accessibility bus as it starts: the bus must answer first.
        if not wait_until(lambda: succeeds(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"]), STEP_WAIT_S):
            log("the accessibility bus did not start")
            return 1
        app = spawn(["relvo-setup"])
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Relvo Setup"], env=env,
                               capture_output=True, text=True, timeout=WINDOW_WAIT_S)
        window = found.stdout.split()[0] if found.stdout.split() else None
        if window is None:
            log("the window did not show")
            return 1
        # Activation needs a window manager, which the private X server lacks; the focus is given directly too.
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, capture_output=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True)
        if not wait_until(lambda: subprocess.run(["xdotool", "getwindowfocus", "-f"], env=env, capture_output=True,
                                                 text=True).stdout.strip() == window, STEP_WAIT_S):
            log("the window did not take the focus")
            return 1
        base = shown_windows()
        # File > Discover, as a user types it: the File menu opens, then its Discover item closes it.
        if not press("alt+f", lambda: shown_windows() > base, "the File menu opening") or \
                not press("d", lambda: shown_windows() == base, "the File menu closing"):
            return 1

        os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"])
        import pyatspi
        deadline = time.time() + LIST_WAIT_S
        shown = set()
        while time.time() < deadline:
            shown = rows_of(pyatspi, ("Relvo Setup", "relvo-setup"))
            if all(n in shown for n in names):
                break
            time.sleep(0.5)
        missing = [n for n in names if n not in shown]
        if missing:
            log("the device list shows %s; missing %s" % (sorted(shown), missing))
            return 1
        log("the device list shows every lab unit: %s" % ", ".join(names))

        # File > Exit ends the program normally, so the list file is closed as it always is.
        if not press("alt+f", lambda: shown_windows() > base, "the File menu opening"):
            return 1
        # The window may be gone before the key's event is answered: that is the point.
        subprocess.run(["xdotool", "key", "--window", window, "x"], env=env, stderr=subprocess.DEVNULL)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            log("File > Exit did not end the program")
            return 1
        if bus_pid:
            os.kill(bus_pid, signal.SIGTERM)
        return 0 if app.returncode == 0 else 1
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)


def rows_of(pyatspi, programs):
    """The names of the list items the program's window shows (the program as the accessibility bus names it)."""
    rows = set()
    desk = pyatspi.Registry.getDesktop(0)

    def walk(node, depth):
        if node is None or depth > 40:
            return
        try:
            if node.getRoleName() in ("list item", "table cell") and node.name:
                rows.add(node.name)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass

    for i in range(desk.childCount):
        child = desk.getChildAtIndex(i)
        if child is not None and child.name in programs:
            walk(child, 0)
    return rows


if __name__ == "__main__":
    sys.exit(main())

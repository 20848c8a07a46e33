#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A new user's first session, run as that user inside dbus-run-session: a
# virtual screen, the accessibility bus switched on as a screen reader
# switches it on, Kwisvinder started from its menu entry, keys typed with
# xdotool (XTEST, as from a keyboard) and the windows read through AT-SPI.
# Prints what it found; exits 0 when KRANT is listed in both windows and
# shows a meaning in "Uitgebreid zoeken".
import os
import shlex
import subprocess
import sys
import time

DISPLAY = ":7"
os.environ["DISPLAY"] = DISPLAY
# Qt's own choice for an X session; nothing of the test reaches the program.
os.environ.pop("QT_QPA_PLATFORM", None)
timings = {}


def log(text):
    print(text, flush=True)


def wait_for(what, probe, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    raise SystemExit(f"FAIL: {what} did not appear within {seconds:.0f} s")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def keys(*names):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        time.sleep(0.15)


def typed(text):
    xdotool("type", "--delay", "60", text)


def screenshot(name):
    with open(f"/e2e/out/{name}.xwd", "wb") as out:
        subprocess.run(["xwd", "-root", "-silent", "-display", DISPLAY], stdout=out, check=False)


xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                        stderr=subprocess.DEVNULL)
wait_for("the virtual screen", lambda: os.path.exists("/tmp/.X11-unix/X7"), 20)

# What a screen reader does when it starts: accessibility on, for every
# program of the session.
subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL)
import pyatspi  # noqa: E402  (after the bus is on)

# The menu entry's command, as a desktop's menu runs it.
entry = "/usr/share/applications/nl.morvek.Kwisvinder.desktop"
command = next(line.split("=", 1)[1] for line in open(entry, encoding="utf-8") if line.startswith("Exec="))
argv = [a for a in shlex.split(command) if not (a.startswith("%") and len(a) == 2)]
log(f"menu entry runs: {argv}")
started = time.monotonic()
program = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def descendants(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from descendants(child, depth + 1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and (app.name or "").lower() == "kwisvinder":
            return app
    return None


def window(title):
    app = application()
    if not app:
        return None
    for child in app:
        if child is not None and child.name == title and child.getState().contains(pyatspi.STATE_SHOWING):
            return child
    return None


def texts(node, role):
    return [n.name for n in descendants(node) if n.getRole() == role]


def x_window(title):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                            capture_output=True, text=True)
    ids = result.stdout.split()
    return ids[-1] if ids else None


main = wait_for("the main window in the accessibility tree", lambda: window("Kwisvinder"))
timings["start"] = time.monotonic() - started
log(f"main window shown after {timings['start']:.1f} s")
# The splash hides itself after three seconds.
time.sleep(3.5)
xdotool("windowfocus", "--sync", wait_for("the main window on the screen", lambda: x_window("Kwisvinder")))

# Five letters, K in box 1, A in box 3, Zoeken: as the help tells it.
keys("alt+a", "ctrl+a")
typed("5")
keys("alt+1")
typed("k")
keys("alt+3")
typed("a")
searched = time.monotonic()
keys("alt+z")


def main_list():
    words = texts(window("Kwisvinder"), pyatspi.ROLE_LIST_ITEM)
    return words if "KRANT" in words else None


words = wait_for("KRANT in the main window's list", main_list, 20)
timings["main search"] = time.monotonic() - searched
log(f"main window lists {len(words)} words: {' '.join(words[:12])} ...")
screenshot("main")

# Extra, Uitgebreid zoeken; the pattern box has the focus.
keys("alt+e", "u")
extended = wait_for("the window Uitgebreid zoeken", lambda: window("Uitgebreid zoeken"), 20)
xdotool("windowfocus", "--sync", wait_for("Uitgebreid zoeken on the screen", lambda: x_window("Uitgebreid zoeken")))
searched = time.monotonic()
typed("K?A??")


def rows_of(node):
    for n in descendants(node):
        try:
            table = n.queryTable()
        except (NotImplementedError, AttributeError):
            continue
        rows = []
        for r in range(table.nRows):
            cells = []
            for c in range(table.nColumns):
                cell = table.getAccessibleAt(r, c)
                cells.append(cell.name if cell is not None else "")
            rows.append(cells)
        return rows
    return []


def krant_row():
    for row in rows_of(window("Uitgebreid zoeken")):
        if row and row[0] == "KRANT" and any(cell.strip() for cell in row[1:]):
            return row
    return None


row = wait_for("KRANT with a meaning in Uitgebreid zoeken", krant_row, 20)
timings["extended search"] = time.monotonic() - searched
rows = rows_of(window("Uitgebreid zoeken"))
log(f"Uitgebreid zoeken lists {len(rows)} rows; first: {' '.join(r[0] for r in rows[:10])}")
log(f"KRANT: {' | '.join(row)}")
screenshot("uitgebreid")

log("times: " + ", ".join(f"{k} {v:.1f} s" for k, v in timings.items()))
program.terminate()
try:
    output, _ = program.communicate(timeout=10)
except subprocess.TimeoutExpired:
    program.kill()
    output, _ = program.communicate()
if output.strip():
    log("program's output:\n" + output.strip())
xvfb.terminate()
log("DRIVE PASSED")

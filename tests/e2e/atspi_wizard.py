#!/usr/bin/python3
"""The real wizard read by a screen reader's client: run inside a D-Bus
session of its own on an X server of its own (atspi_wizard.sh). Finds the
program on the AT-SPI desktop, walks its tree, calls the English flag's
action, and hears the checking screen's text change.

  atspi_wizard.py PROGRAM WORKDIR
Exit 0 passed, 1 failed, 77 skipped (with the reason)."""
import os
import subprocess
import sys
import time

try:
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
    from gi.repository import GLib
except (ImportError, ValueError) as error:
    print("SKIP: no AT-SPI client (python3-pyatspi):", error)
    sys.exit(77)

program, work = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def pump(seconds, until=None):
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        if until and until():
            return True
        time.sleep(0.02)
    return bool(until and until())


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "swaymo-setup":
            return app
    return None


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    out.append((depth, node))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)
    return out


def role(node):
    return node.getRoleName()


heard = []


def on_event(event):
    try:
        heard.append((event.type, role(event.source), event.source.name,
                      str(event.detail1) if event.type.startswith("object:state") else
                      str(event.any_data)))
    except Exception:  # an object that has gone answers nothing
        pass


for kind in ("object:text-changed", "object:property-change:accessible-name",
             "object:state-changed:focused", "object:children-changed"):
    pyatspi.Registry.registerEventListener(on_event, kind)

env = dict(os.environ,
           SWAYMO_SETTINGS_URL="http://127.0.0.1:9/swaymo_settings.asp",
           SWAYMO_PROBE_URL="http://127.0.0.1:9/",
           SWAYMO_DRIVES="",
           XDG_CONFIG_HOME=os.path.join(work, "config"),
           XDG_RUNTIME_DIR=work)
env.pop("NO_AT_BRIDGE", None)
wizard = subprocess.Popen([program], env=env)
try:
    app = None
    pump(20, lambda: find_app() is not None)
    app = find_app()
    check(app is not None, "the program is on the AT-SPI desktop: %s" %
          [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None])
    if app is None:
        sys.exit(1)
    frame = app[0]
    check(role(frame) == "frame" and frame.name == "Swaymo Setup",
          "its window is a frame named Swaymo Setup (%s %r)" % (role(frame), frame.name))
    nodes = [n for _, n in walk(frame)]
    flags = [n for n in nodes if role(n) == "push button" and n.name in
             ("English", "Français", "Deutsch", "Español", "Italiano", "中文")]
    check([f.name for f in flags] == ["English", "Français", "Deutsch", "Español", "Italiano", "中文"],
          "six flags named in their languages: %s" % [f.name for f in flags])
    headings = [n.name for n in nodes if role(n) == "heading"]
    check(len(headings) == 1 and headings[0], "one heading: %s" % headings)
    buttons = [n.name for n in nodes if role(n) == "push button" and n not in flags]
    check("Exit" in buttons and "Minimize" in buttons, "the window's buttons: %s" % buttons)
    check(not [n for n in nodes if role(n) in ("image", "icon")], "no pictures exposed")
    # Tab moves the focus; each move is heard on the control that took it.
    subprocess.run(["xdotool", "search", "--sync", "--name", "Swaymo Setup", "windowfocus"],
                   check=False, timeout=10)
    pump(1)
    heard.clear()
    for _ in range(3):
        subprocess.run(["xdotool", "key", "Tab"], check=False, timeout=10)
        pump(0.5)
    focused = [(r, n) for t, r, n, d in heard if t == "object:state-changed:focused" and d == "1"]
    check(len(focused) >= 3 and all(r == "push button" for r, _ in focused) and
          len(set(n for _, n in focused)) >= 2,
          "Tab moves the focus from control to control: %s" % focused)

    english = flags[0]
    extents = english.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(extents.width == 50 and extents.height == 32, "the English flag's bounds %s" % (extents,))
    check(english.queryAction().getName(0) == "click", "the flag's action is a click")

    english.queryAction().doAction(0)
    def checking():
        frame = find_app()[0]
        return any(role(n) == "status bar" for _, n in walk(frame))
    check(pump(10, checking), "after the English flag the checking screen shows a status bar")
    frame = find_app()[0]
    status = [n for _, n in walk(frame) if role(n) == "status bar"]
    if status:
        attributes = dict(a.split(":", 1) for a in status[0].getAttributes())
        check(attributes.get("live") == "polite" and attributes.get("container-live") == "polite",
              "the status line is live, polite: %s" % attributes)
    check(any(t.startswith("object:children-changed") for t, *_ in heard),
          "the new screen was announced as changed children")
    pump(30, lambda: any(t.startswith("object:text-changed:insert") and r == "status bar"
                         for t, r, *_ in heard))
    check(any(t.startswith("object:text-changed:insert") and r == "status bar" for t, r, *_ in heard),
          "the status line's text change was heard: %s (of %s)" %
          ([h for h in heard if h[1] == "status bar"][:4], heard[-6:]))
finally:
    wizard.terminate()
    try:
        wizard.wait(10)
    except subprocess.TimeoutExpired:
        wizard.kill()

if failures:
    print("FAILED:", failures)
    sys.exit(1)
print("PASSED")

#!/usr/bin/python3
"""Drives the running program through its accessibility interface (AT-SPI over D-Bus) and checks
each window it opens in Weston's scene graph: the compositor, not the program, says what is mapped.

The headless Weston has no input devices, so the buttons are pressed as a screen reader presses
them: the widgets' own actions run, the compositor's input path does not.

Exit status: 0 all checks passed, 1 a check failed, 77 the accessibility bus could not be reached.
usage: drive.py  (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS and PELLMORA_PID, the program's process, set)
"""
import os
import re
import subprocess
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
ACTION = "org.a11y.atspi.Action"
EDITABLE = "org.a11y.atspi.EditableText"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def program_running():
    try:
        os.kill(int(os.environ["PELLMORA_PID"]), 0)
    except (KeyError, ValueError):
        return True  # not told which process: wait out the time
    except ProcessLookupError:
        return False
    return True


def wait_for(what, probe, seconds=30):
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if not program_running():
            raise Failure(f"the program ended while waiting for {what}")
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.2)


class Tree:
    """The accessible objects of every application on the accessibility bus."""

    def __init__(self):
        session = dbus.SessionBus()
        launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        self.bus = dbus.bus.BusConnection(launcher.GetAddress(dbus_interface="org.a11y.Bus"))

    def _walk(self, sender, path, out):
        obj = self.bus.get_object(sender, path, introspect=False)
        role = str(obj.GetRoleName(dbus_interface=ACCESSIBLE, timeout=5))
        name = str(obj.Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES, timeout=5))
        out.append((role, name, obj))
        for child_sender, child_path in obj.GetChildren(dbus_interface=ACCESSIBLE, timeout=5):
            self._walk(str(child_sender), str(child_path), out)

    def nodes(self):
        out = []
        try:
            self._walk("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", out)
        except dbus.DBusException:
            return []  # an object went away while it was read: read again
        return out

    def find(self, role, name, within=None):
        """The first object with this role and name; within: the name of an enclosing top-level."""
        top = None
        for node_role, node_name, obj in self.nodes():
            if node_role in ("application", "frame", "dialog", "alert message"):
                top = node_name
            if node_role == role and node_name == name and (within is None or top == within):
                return obj
        return None

    def wait(self, role, name, within=None):
        where = f" in {within}" if within else ""
        return wait_for(f"the {role} '{name}'{where}", lambda: self.find(role, name, within))

    def press(self, role, name, within=None):
        obj = self.wait(role, name, within)
        log(f"press {role} '{name}'")
        # A button clicks from a timer, so the call returns before a modal dialog's loop starts.
        obj.DoAction(0, dbus_interface=ACTION, timeout=10)

    def type_into(self, name, text, within):
        obj = self.wait("text", name, within)
        if not obj.SetTextContents(text, dbus_interface=EDITABLE, timeout=10):
            raise Failure(f"the field '{name}' refused '{text}'")


# View lines of Weston's scene graph: the role, the title and, below, the geometry and opaque area.
VIEW = re.compile(r"View \d+ \(role xdg_toplevel, .*?top-level window '(.*?)' of (\S*?),")
POSITION = re.compile(r"position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
OPAQUE = re.compile(r"\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\]")


def toplevels():
    """Title -> (view position, opaque region or None) of each mapped top-level window."""
    run = subprocess.run(["weston-debug", "scene-graph"], capture_output=True, text=True, timeout=10)
    found = {}
    current = None
    for line in run.stdout.splitlines():
        view = VIEW.search(line)
        if view:
            current = view.group(1)
            found[current] = [None, None]
            continue
        if current is None:
            continue
        if POSITION.search(line):
            found[current][0] = tuple(map(int, POSITION.search(line).groups()))
        elif OPAQUE.search(line):
            found[current][1] = tuple(map(int, OPAQUE.search(line).groups()))
        elif not line.startswith("\t\t"):
            current = None
    return found


def wait_mapped(title):
    return wait_for(f"Weston to show the window '{title}'", lambda: toplevels().get(title))


def wait_unmapped(title):
    wait_for(f"Weston to take down the window '{title}'", lambda: title not in toplevels())


def check_title_bar(title):
    """Qt draws the frame itself on Weston; the opaque content then starts below the title bar."""
    position, opaque = wait_mapped(title)
    if opaque is None or opaque[1] - position[1] < 16:
        raise Failure(f"the window '{title}' has no title bar (view {position}, opaque {opaque})")
    log(f"'{title}' is mapped with a title bar")


def main():
    try:
        tree = Tree()
    except dbus.DBusException as error:
        log(f"SKIP: the accessibility bus is not reachable: {error.get_dbus_message()}")
        return 77

    tree.wait("frame", "Pellmora")
    check_title_bar("Pellmora")

    tree.press("push button", "追加", within="Pellmora")
    dialog = wait_for("the entry dialog", lambda: next(
        (name for role, name, _ in tree.nodes() if role == "dialog"), None))
    check_title_bar(dialog)

    # OK on an empty form: the input error box, a window of its own with a frame to move it by.
    tree.press("push button", "OK", within=dialog)
    tree.wait("alert message", "入力エラー")
    check_title_bar("入力エラー")
    tree.press("push button", "OK", within="入力エラー")
    wait_unmapped("入力エラー")

    tree.type_into("Computer Name", "Wayland PC", within=dialog)
    for octet, digits in enumerate(["a1", "b2", "c3", "d4", "e5", "f6"], start=1):
        tree.type_into(f"MAC address octet {octet}", digits, within=dialog)
    tree.press("push button", "OK", within=dialog)
    wait_unmapped(dialog)
    log(f"'{dialog}' closed")

    tree.press("menu item", "終了", within="Pellmora")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)

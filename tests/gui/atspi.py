#!/usr/bin/python3
"""What a screen reader learns of Posterak's windows, asked over the accessibility bus (AT-SPI, pyatspi).

    atspi.py controls TITLE            every control of the window titled TITLE, one a line, in the order of the
                                       tree: role, a tab, name, a tab, description (line breaks as \\n)
    atspi.py press TITLE NAME          the action "Press" of the push button NAME in that window
    atspi.py wait TITLE                waits until a window titled TITLE is on the bus

Every command waits up to ATSPI_WAIT seconds (default 10) for the program's window and exits 1 without it.
Only what is showing counts: a control hidden, or outside the part of a window on screen, is left out.
"""

import os
import sys
import time

import pyatspi

WAIT = float(os.environ.get("ATSPI_WAIT", "10"))

# Roles that only hold other controls and are not read as controls of their own.
CONTAINERS = {"filler", "panel", "scroll pane", "viewport", "layered pane"}


def windows():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None:
                yield window


def window_titled(title):
    deadline = time.monotonic() + WAIT
    while True:
        for window in windows():
            if window.name == title:
                return window
        if time.monotonic() > deadline:
            sys.exit(f"atspi: no window \"{title}\" on the accessibility bus after {WAIT:g} s")
        time.sleep(0.2)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def walk(node):
    """The node's showing descendants, depth first. A list's rows and cells are its own to read."""
    for child in node:
        if child is None or not showing(child):
            continue
        yield child
        if child.getRoleName() not in ("table", "tree table", "tree", "list"):
            yield from walk(child)


def one_line(text):
    return (text or "").replace("\n", "\\n")


def controls(title):
    for node in walk(window_titled(title)):
        role = node.getRoleName()
        if role in CONTAINERS:
            continue
        print(f"{role}\t{one_line(node.name)}\t{one_line(node.description)}")


def press(title, name):
    for node in walk(window_titled(title)):
        if node.getRoleName() == "push button" and node.name == name:
            action = node.queryAction()
            for index in range(action.nActions):
                if action.getName(index) == "Press":
                    action.doAction(index)
                    return
    sys.exit(f"atspi: no push button \"{name}\" to press in \"{title}\"")


def main(argv):
    if len(argv) == 3 and argv[1] == "controls":
        controls(argv[2])
    elif len(argv) == 4 and argv[1] == "press":
        press(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "wait":
        window_titled(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)

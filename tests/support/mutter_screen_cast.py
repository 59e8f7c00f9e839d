#!/usr/bin/python3
"""Asks a running mutter to cast its monitor to PipeWire, as GNOME's screen recorder does, and
prints the stream's PipeWire node id on one line; then holds the cast (mutter ends it when this
program's D-Bus connection goes) until it is ended by a signal. Any failure is one line on
stderr and status 1. For the tests' MutterServer (mutter_server.cpp); needs python3-dbus and
python3-gi."""
import signal
import sys
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.gnome.Mutter.ScreenCast"
WAIT_SECONDS = 20


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # mutter takes its name on the bus a moment after it starts.
    deadline = time.monotonic() + WAIT_SECONDS
    while not bus.name_has_owner(NAME):
        if time.monotonic() > deadline:
            print(f"mutter_screen_cast: {NAME} not on the bus within {WAIT_SECONDS} s", file=sys.stderr)
            return 1
        time.sleep(0.05)

    def interface(path, name):
        return dbus.Interface(bus.get_object(NAME, path), name)

    cast = interface("/org/gnome/Mutter/ScreenCast", NAME)
    session = interface(cast.CreateSession(dbus.Dictionary({}, signature="sv")), NAME + ".Session")
    # The primary monitor (the empty connector), without the pointer drawn into it.
    stream_path = session.RecordMonitor("", dbus.Dictionary({"cursor-mode": dbus.UInt32(0)}, signature="sv"))
    stream = interface(stream_path, NAME + ".Stream")
    loop = GLib.MainLoop()
    node = []

    def added(node_id):
        node.append(int(node_id))
        loop.quit()

    stream.connect_to_signal("PipeWireStreamAdded", added)
    GLib.timeout_add_seconds(WAIT_SECONDS, loop.quit)
    session.Start()
    loop.run()
    if not node:
        print(f"mutter_screen_cast: no PipeWire stream within {WAIT_SECONDS} s", file=sys.stderr)
        return 1
    print(node[0], flush=True)
    signal.pause()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except dbus.DBusException as error:
        print(f"mutter_screen_cast: {error.get_dbus_message()}", file=sys.stderr)
        sys.exit(1)

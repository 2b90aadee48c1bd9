#!/usr/bin/python3
# A private desktop notification service for the end-to-end tests: owns
# org.freedesktop.Notifications on the session bus named by DBUS_SESSION_BUS_ADDRESS, prints
# every notification it is asked to show as one JSON line on standard output, and on a line
# "click ID" from standard input sends ActionInvoked(ID, "default") as a desktop does when the
# person clicks the notification.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.last = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        out = {
            "id": self.last,
            "app": str(app),
            "replaces": int(replaces),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(a) for a in actions],
            "desktopEntry": str(hints.get("desktop-entry", "")),
        }
        print(json.dumps(out, ensure_ascii=False), flush=True)
        return self.last

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["test notifications", "nolvara tests", "1", "1.2"]

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Notifications(bus)
    _name = dbus.service.BusName(NAME, bus)
    loop = GLib.MainLoop()

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 2 and words[0] == "click":
            service.ActionInvoked(dbus.UInt32(int(words[1])), "default")
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    print(json.dumps({"ready": True}), flush=True)
    loop.run()


main()

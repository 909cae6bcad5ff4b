#!/usr/bin/env python3
"""What the GNOME Shell tests ask of the shell over its session bus.

  gnome_shell.py key KEYSYM...        keys pressed through mutter's remote desktop;
                                      KEYSYM+KEYSYM a chord
  gnome_shell.py leave-overview       Escape until the overview is closed, at most 15 s
  gnome_shell.py shot OUT.png         the whole stage, in its pixels
  gnome_shell.py scale MONITOR SCALE  one monitor's scale, the others at 1, side by side
  gnome_shell.py alone MONITOR        that monitor alone, the others turned off
  gnome_shell.py monitors             the layout mode, then each monitor: name, mode,
                                      scale, one a line
  gnome_shell.py texts APP            the showing texts of APP's windows, as the
                                      accessibility bus has them, one a line
"""
import sys
import time

import dbus

CONFIG = ('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig')


def key(bus, keysyms):
    # One connection for the whole session: mutter ends it with its caller.
    desk = bus.get_object('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop')
    path = desk.CreateSession(dbus_interface='org.gnome.Mutter.RemoteDesktop')
    session = dbus.Interface(bus.get_object('org.gnome.Mutter.RemoteDesktop', path),
                             'org.gnome.Mutter.RemoteDesktop.Session')
    session.Start()
    for chord in keysyms:
        keys = [dbus.UInt32(int(k, 0)) for k in chord.split('+')]
        for k in keys:
            session.NotifyKeyboardKeysym(k, True)
            time.sleep(0.03)
        for k in reversed(keys):
            session.NotifyKeyboardKeysym(k, False)
            time.sleep(0.03)
        time.sleep(0.1)
    session.Stop()


def leave_overview(bus):
    shell = bus.get_object('org.gnome.Shell', '/org/gnome/Shell')
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        if not shell.Get('org.gnome.Shell', 'OverviewActive', dbus_interface=dbus.PROPERTIES_IFACE):
            return True
        # A key pressed while the overview still opens is lost: again until it is closed.
        key(bus, ['0xff1b'])
        time.sleep(0.5)
    return False


def shot(bus, out):
    # The shell answers only callers that own a name it allows.
    owned = bus.request_name('org.gnome.Screenshot', dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if owned not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER,
                     dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
        sys.exit('org.gnome.Screenshot is taken')
    time.sleep(0.3)  # until the shell has seen the new owner
    screenshot = dbus.Interface(
        bus.get_object('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot'),
        'org.gnome.Shell.Screenshot')
    # The whole stage: an area's coordinates would be multiplied by the
    # interface's scale.
    ok, _ = screenshot.Screenshot(False, False, out)
    return bool(ok)


def monitors(bus):
    config = dbus.Interface(bus.get_object(*CONFIG), CONFIG[0])
    return config.GetCurrentState()


def scale(bus, name, factor, alone=False):
    serial, state_monitors, _, properties = monitors(bus)
    logical = int(properties.get('layout-mode', 2)) == 1
    placed = []
    x = 0
    for connector, modes, _ in state_monitors:
        if alone and connector[0] != name:
            continue
        current = next(m for m in modes if m[6].get('is-current', False))
        want = float(factor) if connector[0] == name else 1.0
        # Positions are in pixels in the physical layout mutter keeps by
        # default, in logical pixels in the logical one.
        placed.append((dbus.Int32(x), dbus.Int32(0), dbus.Double(want), dbus.UInt32(0),
                       dbus.Boolean(connector[0] == name),
                       [(connector[0], current[0], dbus.Dictionary({}, signature='sv'))]))
        x += int(current[1] / want) if logical else int(current[1])
    config = dbus.Interface(bus.get_object(*CONFIG), CONFIG[0])
    config.ApplyMonitorsConfig(dbus.UInt32(serial), dbus.UInt32(1), placed,
                               dbus.Dictionary({}, signature='sv'))


ACCESSIBLE = 'org.a11y.atspi.Accessible'
STATE_SHOWING = 25


def texts(bus, app):
    address = bus.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(
        dbus_interface='org.a11y.Bus')
    a11y = dbus.bus.BusConnection(str(address))
    lines = []

    def walk(name, path, depth):
        node = a11y.get_object(name, path)
        states = node.GetState(dbus_interface=ACCESSIBLE)
        if depth > 0 and not (states[STATE_SHOWING // 32] >> (STATE_SHOWING % 32)) & 1:
            return
        role = str(node.GetRoleName(dbus_interface=ACCESSIBLE))
        label = str(node.Get(ACCESSIBLE, 'Name', dbus_interface=dbus.PROPERTIES_IFACE))
        if role == 'text':
            try:
                label = str(node.GetText(0, -1, dbus_interface='org.a11y.atspi.Text'))
            except dbus.DBusException:
                pass
        if label:
            lines.append('%s: %s' % (role, label.replace('\n', ' ')))
        for child_name, child_path in node.GetChildren(dbus_interface=ACCESSIBLE):
            walk(child_name, child_path, depth + 1)

    root = a11y.get_object('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root')
    for name, path in root.GetChildren(dbus_interface=ACCESSIBLE):
        node = a11y.get_object(name, path)
        if str(node.Get(ACCESSIBLE, 'Name', dbus_interface=dbus.PROPERTIES_IFACE)) == app:
            walk(name, path, 0)
    print('\n'.join(lines))


def main():
    bus = dbus.SessionBus()
    what = sys.argv[1]
    if what == 'key':
        key(bus, sys.argv[2:])
    elif what == 'leave-overview':
        if not leave_overview(bus):
            sys.exit('the overview is still open after 15 s')
    elif what == 'shot':
        return 0 if shot(bus, sys.argv[2]) else 1
    elif what == 'scale':
        scale(bus, sys.argv[2], sys.argv[3])
    elif what == 'alone':
        scale(bus, sys.argv[2], 1, alone=True)
    elif what == 'monitors':
        _, state_monitors, logical, properties = monitors(bus)
        print('layout-mode', int(properties.get('layout-mode', 0)))
        scales = {}
        for l in logical:
            for connector in l[5]:
                scales[str(connector[0])] = float(l[2])
        for connector, modes, _ in state_monitors:
            current = next(m for m in modes if m[6].get('is-current', False))
            print(connector[0], '%dx%d' % (current[1], current[2]), scales.get(str(connector[0]), 0))
    elif what == 'texts':
        texts(bus, sys.argv[2])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == '__main__':
    sys.exit(main())

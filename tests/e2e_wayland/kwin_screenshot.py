#!/usr/bin/env python3
"""One output of a running KWin as a 24-bit BMP, in its pixels, through
org.kde.KWin.ScreenShot2 (KWin started without its screenshot permission
check). Usage: kwin_screenshot.py OUTPUT OUT.bmp"""
import os
import struct
import subprocess
import sys

import dbus

output, out = sys.argv[1], sys.argv[2]
shots = dbus.Interface(
    dbus.SessionBus().get_object('org.kde.KWin.ScreenShot2', '/org/kde/KWin/ScreenShot2'),
    'org.kde.KWin.ScreenShot2')
r, w = os.pipe()
# KWin writes the pixels before it answers, and the bus call holds the
# interpreter: another process must empty the pipe meanwhile.
reader = subprocess.Popen(['cat'], stdin=r, stdout=subprocess.PIPE)
os.close(r)
fd = dbus.types.UnixFd(w)
os.close(w)
meta = shots.CaptureScreen(output, dbus.Dictionary({'native-resolution': True}, signature='sv'),
                           fd, timeout=20)
del fd
data = reader.communicate(timeout=20)[0]
width, height, stride = int(meta['width']), int(meta['height']), int(meta['stride'])
# QImage RGB32, ARGB32 and its premultiplied form: B, G, R, A in memory.
if int(meta['format']) not in (4, 5, 6) or len(data) < stride * height:
    sys.exit(f'unexpected picture: {dict(meta)}, {len(data)} bytes')
row = (width * 3 + 3) & ~3
bmp = bytearray(struct.pack('<2sIHHIIiiHHIIiiII', b'BM', 54 + row * height, 0, 0, 54, 40, width,
                            -height, 1, 24, 0, row * height, 2835, 2835, 0, 0))
for y in range(height):
    line = data[y * stride:y * stride + width * 4]
    packed = bytearray(width * 3)
    packed[0::3], packed[1::3], packed[2::3] = line[0::4], line[1::4], line[2::4]
    bmp += packed + bytes(row - width * 3)
with open(out, 'wb') as f:
    f.write(bmp)

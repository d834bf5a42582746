#!/usr/bin/env python3
"""Reads a window's pixels from the X server (libX11 through ctypes) and
tells where a colour lies in it: window-shot.py WINDOW R G B [BELOW].
Prints "WIDTH HEIGHT LEFT TOP RIGHT BOTTOM": the window's size and the box
of its pixels near that colour above BELOW (a fraction of the window's
height, 1 by default), -1s without any; then "BARS LEFT RIGHT": the share
of black pixels in the window's left and right sixths (the bars beside a
picture that keeps its shape in a wider window)."""
import ctypes
import ctypes.util
import sys


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("rest", ctypes.c_byte * 256)]


def main():
    window = int(sys.argv[1], 0)
    want = [int(v) for v in sys.argv[2:5]]
    below = float(sys.argv[5]) if len(sys.argv) > 5 else 1.0
    tolerance = 40
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("window-shot: no X display")
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
    width, height = attributes.width, attributes.height
    image = x11.XGetImage(display, window, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    if not image or image.contents.bits_per_pixel != 32:
        sys.exit("window-shot: no 32-bit image of the window")
    row = image.contents.bytes_per_line
    data = ctypes.string_at(image.contents.data, row * height)
    box = [width, height, -1, -1]
    black = [0, 0]
    counted = [0, 0]
    for y in range(height):
        for x in range(width):
            b, g, r = data[y * row + x * 4], data[y * row + x * 4 + 1], data[y * row + x * 4 + 2]
            if y < below * height and abs(r - want[0]) <= tolerance and abs(g - want[1]) <= tolerance and abs(b - want[2]) <= tolerance:
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
            side = 0 if x < width // 6 else 1 if x >= width - width // 6 else -1
            if side >= 0:
                counted[side] += 1
                black[side] += 1 if r + g + b < 30 else 0
    if box[2] < 0:
        box = [-1, -1, -1, -1]
    print(width, height, *box)
    print("BARS %.3f %.3f" % (black[0] / max(1, counted[0]), black[1] / max(1, counted[1])))


if __name__ == "__main__":
    main()

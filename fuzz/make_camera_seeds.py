#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/camera_frames (the layout is the target's):
V4L2 cameras whose driver gives the asked size, another size, an odd or too
large width, another pixel format or a refusal, with whole and short YUYV
frames; and pixel buffers of sizes that change, padded rows, rows too short,
too little data, another pixel format and negative sizes.
Run from the repository root: python3 fuzz/make_camera_seeds.py"""
import os
import struct

YUYV, MJPEG = 0, 1


def camera(width, height, frames, fmt=YUYV, refuse=False, ask=(640, 480), short=0, interlaced=False):
    head = struct.pack("<BBHHBHH", 0, 7 if refuse else 0, width, height, fmt | (4 if interlaced else 0), *ask)
    body = b""
    for n in range(frames):
        body += bytes((16 + 37 * i + 11 * n) & 255 for i in range(width * height * 2))
    return head + body[:len(body) - short]


def buffer(width, height, row, data, fmt=None):
    head = struct.pack("<iii", width, height, row)
    head += struct.pack("<BI", 1, fmt) if fmt is not None else b"\0"
    return head + struct.pack("<H", len(data) - 1) + data


def texels(n, seed=0):
    return bytes((seed + 29 * i) & 255 for i in range(n))


SEEDS = {
    "camera_asked_size": camera(8, 4, 2, ask=(8, 4)),
    "camera_other_size": camera(16, 2, 3),
    "camera_short_frame": camera(8, 4, 2, short=5),
    "camera_odd_width": camera(7, 4, 1),
    "camera_too_wide": camera(5000, 1, 0),
    "camera_mjpeg": camera(8, 4, 1, fmt=MJPEG),
    "camera_interlaced": camera(4, 4, 1, interlaced=True),
    "camera_refuses": camera(8, 4, 1, refuse=True),
    "buffers_resized": b"\1" + buffer(4, 4, 16, texels(64)) + buffer(4, 4, 24, texels(96, 5))
                       + buffer(2, 3, 8, texels(24, 9)),
    "buffers_refused": b"\1" + buffer(4, 4, 12, texels(64)) + buffer(4, 4, 16, texels(40))
                       + buffer(4, 4, 16, texels(64), fmt=0x34323076) + buffer(-4, 4, 16, texels(64)),
}


def main():
    folder = os.path.join("fuzz", "corpus", "camera_frames")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

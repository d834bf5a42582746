#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/font_face: small TrueType files made here
(a square glyph for 'A' and U+0141; a two-glyph font with a bold style and a
wide glyph), each prefixed by the target's control byte, plus damaged copies.
Run from the repository root: python3 fuzz/make_font_face_seeds.py"""
import os
import struct


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def simple_glyph(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    out += struct.pack(">HH", len(points) - 1, 0)
    out += bytes([0x01] * len(points))
    x = y = 0
    dx = b""
    dy = b""
    for px, py in points:
        dx += struct.pack(">h", px - x)
        dy += struct.pack(">h", py - y)
        x, y = px, py
    out += dx + dy
    out += b"\0" * (len(out) % 2)
    return out


def cmap(mapping):
    codes = sorted(mapping)
    segs = [(c, c, mapping[c]) for c in codes] + [(0xFFFF, 0xFFFF, 0)]
    n = len(segs)
    end = b"".join(struct.pack(">H", s[1]) for s in segs)
    start = b"".join(struct.pack(">H", s[0]) for s in segs)
    delta = b"".join(struct.pack(">H", (s[2] - s[0]) % 0x10000 if s[0] != 0xFFFF else 1) for s in segs)
    ranges = b"\0\0" * n
    sub = struct.pack(">HHHHHH", 4, 0, 0, n * 2, 2, 0) + end + b"\0\0" + start + delta + ranges
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def name_table(family, style):
    records = [(1, family), (2, style), (4, family + " " + style)]
    strings = b""
    recs = b""
    for nid, text in records:
        raw = text.encode("utf-16-be")
        recs += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(raw), len(strings))
        strings += raw
    return struct.pack(">HHH", 0, len(records), 6 + len(recs)) + recs + strings


def font(family, style, glyphs, mapping, bold=False):
    glyf = b""
    loca = []
    for g in glyphs:
        loca.append(len(glyf) // 2)
        glyf += g
    loca.append(len(glyf) // 2)
    n = len(glyphs)
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -200, 1000, 800, 1 if bold else 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0,
                             0, 0, 0, 0, 0, n),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, n, 8, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", 1000 if i == 2 else 600, 0) for i in range(n)),
        b"cmap": cmap(mapping),
        b"loca": b"".join(struct.pack(">H", o) for o in loca),
        b"glyf": glyf,
        b"name": name_table(family, style),
        b"post": struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
        b"OS/2": struct.pack(">HhHHH", 0, 500, 700 if bold else 400, 5, 0) + b"\0" * 68
                 + struct.pack(">H", 0x20 if bold else 0x40) + b"\0" * 10,
    }
    tags = sorted(tables)
    offset = 12 + 16 * len(tags)
    directory = struct.pack(">IHHHH", 0x10000, len(tags), 128, 3, len(tags) * 16 - 128)
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return directory + body


square = simple_glyph([(100, 0), (100, 700), (500, 700), (500, 0)])
dash = simple_glyph([(0, 300), (0, 360), (1000, 360), (1000, 300)])
regular = font("Velto Seed", "Regular", [b"", square], {0x41: 1, 0x67: 1, 0x141: 1})
bold = font("Velto Seed", "Bold", [b"", square, dash], {0x41: 1, 0x141: 1, 0x2014: 2}, bold=True)

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "font_face")
os.makedirs(folder, exist_ok=True)
seeds = {
    "regular_size16_smooth": bytes([12]) + regular,
    "regular_size40_mono": bytes([36 | 0x80]) + regular,
    "bold_size20_hinted": bytes([16 | 0x40]) + bold,
    "bold_size60_unknown_mode": bytes([56 | 0xC0]) + bold,
    "truncated_directory": bytes([12]) + regular[:40],
    "truncated_glyphs": bytes([12]) + regular[: len(regular) - 60],
    "not_a_font": bytes([12]) + b"Velto" * 20,
}
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)

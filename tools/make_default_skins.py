#!/usr/bin/env python3
"""Writes the default skin set under resources/skins: a light skin (the colour table's defaults), a
dark skin and a textured skin with its stock texture. Run from the repository root; the output is
committed, so this only needs running when the set changes."""
import colorsys
import re
import struct

ENTRY = re.compile(r'\{0x([0-9A-F]{6}), -?\d+, (?:"[^"]*"|nullptr), (?:"([^"]*)"|nullptr), -?\d+, 0x([0-9a-f]+)\}')


def entries():
    text = open("framework/drawing/interface_colors.cpp").read()
    for value, key, flags in ENTRY.findall(text):
        if key:
            v = int(value, 16)
            yield key, (v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF), int(flags, 16)


def dark(rgb):
    h, l, s = colorsys.rgb_to_hls(*(c / 255 for c in rgb))
    l = 0.1 + 0.8 * (1 - l)
    return tuple(round(c * 255) for c in colorsys.hls_to_rgb(h, l, s * 0.7))


def warm(rgb):
    h, l, s = colorsys.rgb_to_hls(*(c / 255 for c in rgb))
    if s < 0.15:
        h, s = 0.11, max(s, 0.18)
    return tuple(round(c * 255) for c in colorsys.hls_to_rgb(h, l, s))


def text_of(rgb):
    return "%d,%d,%d" % rgb


SETTINGS = {
    "light": {"MenuBorderType": "1", "BlackMenuEdge": "1", "SeparateHot": "1", "MenuGutter": "1"},
    "dark": {"MenuBorderType": "0", "BlackMenuEdge": "0", "SeparateHot": "1", "MenuGutter": "0"},
    "textured": {"MenuBorderType": "3", "BlackMenuEdge": "0", "SeparateHot": "0", "MenuGutter": "1"},
}
TEXTURED_KEYS = ("WindowBackground", "ToolbarBackground", "MenuBarBackground", "DrawerBackground")
# The fields a person types into or picks from stand out from the window: white in the light skins,
# near-black in the dark one (after each skin's colour transform).
FIELD_KEYS = ("EditboxBackground", "ListboxBackground", "TableBackground", "TreeBackground")
FIELD_BACKGROUND = (255, 255, 255)


def write(name, kind, colour):
    lines = ["[Meta]", "Version=1", "StockSkin=1", "", "[Colors]"]
    for key, rgb, flags in entries():
        if key in FIELD_KEYS:
            rgb = FIELD_BACKGROUND
        value = text_of(colour(rgb))
        if kind == "textured" and key in TEXTURED_KEYS:
            value += ";itype=3;stock=1"
        lines.append("%s=%s" % (key, value))
    lines += ["", "[Corvane]"]
    lines += ["%s=%s" % item for item in SETTINGS[kind].items()]
    with open("resources/skins/" + name, "w", encoding="cp1252", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def linen_bmp(path, size=32):
    rows = []
    for y in range(size):
        row = b""
        for x in range(size):
            weave = ((x * 7 + y * 3) % 11 + (x ^ y) % 5) - 7
            r, g, b = 232 + weave, 224 + weave, 206 + weave
            row += bytes((b, g, r))
        rows.append(row)  # 32 x 3 bytes: already a multiple of 4
    pixels = b"".join(reversed(rows))  # bottom-up
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


write("Hyperborean.skin", "light", lambda rgb: rgb)
write("Nocturne.skin", "dark", dark)
write("Linen.skin", "textured", warm)
linen_bmp("resources/skins/textures/linen.bmp")

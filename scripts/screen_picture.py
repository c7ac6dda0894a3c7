#!/usr/bin/env python3
"""Turns a golden screen file (25 lines of glyphs, a blank line, 25 lines of
PC attributes as two hex digits per cell) into an SVG picture.

    scripts/screen_picture.py tests/screens/golden/<name>.txt docs/main-screen.svg

`make docs` (scripts/docs_pictures.py) runs it for every screen the README shows.
"""
import sys
from xml.sax.saxutils import escape

PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
           "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
CW, CH = 9, 18


def main(src, dst):
    lines = open(src, encoding="utf-8").read().split("\n")
    glyphs, attrs = lines[:25], lines[26:51]
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{80 * CW}" height="{25 * CH}" '
           f'font-family="DejaVu Sans Mono, monospace" font-size="15">']
    for r in range(25):
        c = 0
        while c < 80:
            bg = (int(attrs[r][2 * c:2 * c + 2], 16) >> 4) & 7
            end = c + 1
            while end < 80 and (int(attrs[r][2 * end:2 * end + 2], 16) >> 4) & 7 == bg:
                end += 1
            out.append(f'<rect x="{c * CW}" y="{r * CH}" width="{(end - c) * CW}" height="{CH}" '
                       f'fill="{PALETTE[bg]}"/>')
            c = end
    for r in range(25):
        for c, ch in enumerate(glyphs[r][:80]):
            if ch == " ":
                continue
            fg = PALETTE[int(attrs[r][2 * c:2 * c + 2], 16) & 15]
            out.append(f'<text x="{c * CW}" y="{r * CH + 14}" fill="{fg}" textLength="{CW}">'
                       f'{escape(ch)}</text>')
    out.append("</svg>")
    open(dst, "w", encoding="utf-8").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

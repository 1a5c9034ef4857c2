#!/usr/bin/python3
"""Draws the DYX front panel and its filmstrips into ui/resources/ (run by hand; the PNGs are committed).

    /usr/bin/python3 tools/artwork/generate.py [--preview DIR]

Needs python3-cairo, python3-numpy, pngquant and fonts-roboto-unhinted. Everything is drawn in the
panel's logical units (955 x 258) at two pixels per unit. With --preview, the panel is also composed
with every control at a few settings into PNGs in DIR, to be looked at before committing.
"""

import argparse
import math
import os
import sys

import cairo
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfiles  # noqa: E402
import drawing as d  # noqa: E402
import meter  # noqa: E402
import panel  # noqa: E402
import controls  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "ui", "resources")


def out(name):
    return os.path.join(OUT, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--preview", metavar="DIR", help="also write composed previews into DIR")
    args = parser.parse_args()

    # The panel, and the same panel without the maker's lettering: the lettering strip is cut from it
    # so that its unlit frame is the panel exactly.
    bg = panel.draw(with_lettering=True)
    bare = panel.draw(with_lettering=False)
    pngfiles.write_palette(out("BG@2x.png"), bg, transparent=False)
    pngfiles.write_palette(out("OVER@2x.png"), panel.lettering_strip(bg, bare), transparent=False)

    pngfiles.write_palette(out("BKNOB@2x.png"), controls.knob_strip(controls.big_knob, 113), transparent=True)
    pngfiles.write_palette(out("MKNOB@2x.png"), controls.knob_strip(controls.bar_knob, 66), transparent=True)
    pngfiles.write_palette(out("SKNOB@2x.png"), controls.knob_strip(controls.bar_knob, 50), transparent=True)
    pngfiles.write_palette(out("SWKNOB@2x.png"), controls.selector_strip(50), transparent=True)
    pngfiles.write_rgba(out("SW@2x.png"), controls.toggle_strip(83, vertical=True))
    pngfiles.write_palette(out("INTSW@2x.png"), controls.toggle_strip(84, vertical=False), transparent=True)
    pngfiles.write_rgba(out("VM@2x.png"), meter.face_strip())
    pngfiles.write_rgba(out("NEEDLE@2x.png"), meter.needle_strip())

    over = pngfiles.read_rgba(out("OVER@2x.png"))
    printed = pngfiles.read_rgba(out("BG@2x.png"))
    x, y = 536 * d.SCALE, 192 * d.SCALE
    seam = np.abs(over[:34].astype(int) - printed[y:y + 34, x:x + 308].astype(int))[..., :3]
    print(f"lettering strip against the panel: largest difference {seam.max()}, mean {seam.mean():.2f}")

    if args.preview:
        import preview  # noqa: E402
        preview.write_all(OUT, args.preview)
        preview.write_sheets(OUT, args.preview)


if __name__ == "__main__":
    main()

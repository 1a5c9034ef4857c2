#!/usr/bin/python3
"""Draws the DYX front panel and its filmstrips into ui/resources/ (run by hand; the PNGs are committed).

    /usr/bin/python3 tools/artwork/generate.py [--preview DIR]

Needs python3-cairo, python3-numpy, pngquant and fonts-roboto-unhinted. Every image is drawn at two
pixels per logical unit; positions below are logical units of the 955 x 258 panel.
"""

import argparse
import math
import os
import sys

import cairo
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfiles  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "ui", "resources")
SCALE = 2
KNOB_FRAMES = 61
SWEEP = math.radians(150)  # either side of twelve o'clock: seven to five o'clock

PANEL = (0.23, 0.235, 0.245)
INK = (0.86, 0.86, 0.84)


def new_surface(width_px, height_px):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width_px, height_px)
    ctx = cairo.Context(surface)
    ctx.scale(SCALE, SCALE)
    return surface, ctx


def knob_angle(frame, frames=KNOB_FRAMES):
    """Clockwise from twelve o'clock: frame 0 at seven o'clock, the middle frame up, the last at five."""
    return -SWEEP + 2 * SWEEP * frame / (frames - 1)


def text(ctx, s, x, y, size, align="centre", colour=INK, bold=False):
    ctx.select_font_face("Roboto Condensed", cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ext = ctx.text_extents(s)
    if align == "centre":
        dx = -ext.x_bearing - ext.width / 2
    elif align == "right":
        dx = -ext.x_bearing - ext.width
    else:
        dx = -ext.x_bearing
    dy = -ext.y_bearing - ext.height / 2
    ctx.set_source_rgb(*colour)
    ctx.move_to(x + dx, y + dy)
    ctx.show_text(s)


def stack(frames):
    return np.concatenate([pngfiles.surface_rgba(f) for f in frames], axis=0)


# --- filmstrips ---------------------------------------------------------------------------------------

def draw_knob(ctx, size, angle, style):
    c = size / 2
    r = size / 2 - 1
    ctx.save()
    ctx.translate(c, c)
    ctx.arc(0, 0, r, 0, 2 * math.pi)
    ctx.set_source_rgb(0.08, 0.08, 0.09)
    ctx.fill()
    ctx.rotate(angle)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    if style == "pointer":
        ctx.set_source_rgb(0.95, 0.95, 0.93)
        ctx.set_line_width(size * 0.04)
        ctx.move_to(0, -r * 0.35)
        ctx.line_to(0, -r * 0.92)
        ctx.stroke()
    else:
        ctx.set_source_rgb(0.95, 0.95, 0.93)
        ctx.set_line_width(size * 0.06)
        ctx.move_to(0, -r * 0.2)
        ctx.line_to(0, -r * 0.85)
        ctx.stroke()
    ctx.restore()


def knob_strip(name, size, frames, angles, style):
    surfaces = []
    for f in range(frames):
        surface, ctx = new_surface(size * SCALE, size * SCALE)
        draw_knob(ctx, size, angles(f), style)
        surfaces.append(surface)
    pngfiles.write_palette(os.path.join(OUT, name), stack(surfaces), transparent=True)


RATIO_ANGLES = [math.radians(a) for a in (-60, -20, 20, 60)]


def toggle_strip(name, px, end_on, transparent_palette):
    surfaces = []
    for f in range(2):
        surface, ctx = new_surface(px, px)
        s = px / SCALE
        ctx.arc(s / 2, s / 2, s * 0.3, 0, 2 * math.pi)
        ctx.set_source_rgb(0.75, 0.75, 0.76)
        ctx.fill()
        ctx.set_line_width(s * 0.14)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.move_to(s / 2, s / 2)
        if end_on:
            ctx.line_to(s * (0.15 if f == 0 else 0.85), s / 2)
        else:
            ctx.line_to(s / 2, s * (0.85 if f == 0 else 0.15))
        ctx.set_source_rgb(0.9, 0.9, 0.9)
        ctx.stroke()
        surfaces.append(surface)
    rgba = stack(surfaces)
    path = os.path.join(OUT, name)
    if transparent_palette:
        pngfiles.write_palette(path, rgba, transparent=True)
    else:
        pngfiles.write_rgba(path, rgba)


def vm_strip():
    surfaces = []
    for lit in (False, True):
        surface, ctx = new_surface(410, 250)
        ctx.rectangle(0, 0, 205, 125)
        ctx.set_source_rgb(*((0.95, 0.85, 0.6) if lit else (0.45, 0.43, 0.38)))
        ctx.fill()
        text(ctx, "DYX", 102.5, 90, 12, colour=(0.8, 0.1, 0.1), bold=True)
        surfaces.append(surface)
    pngfiles.write_rgba(os.path.join(OUT, "VM@2x.png"), stack(surfaces))


def needle_strip():
    surfaces = []
    for f in range(KNOB_FRAMES):
        surface, ctx = new_surface(302, 181)
        a = math.radians(-40 + 80 * f / (KNOB_FRAMES - 1))
        px, py, length = 75.5, 115, 108
        ctx.set_line_width(1)
        ctx.set_source_rgb(0.1, 0.1, 0.1)
        ctx.move_to(px + 40 * math.sin(a), py - 40 * math.cos(a))
        ctx.line_to(px + length * math.sin(a), py - length * math.cos(a))
        ctx.stroke()
        surfaces.append(surface)
    pngfiles.write_rgba(os.path.join(OUT, "NEEDLE@2x.png"), stack(surfaces))


# --- the panel ----------------------------------------------------------------------------------------

def panel():
    surface, ctx = new_surface(1911, 516)
    ctx.rectangle(0, 0, 956, 258)
    ctx.set_source_rgb(*PANEL)
    ctx.fill()
    text(ctx, "INPUT", 192.5, 13, 9)
    text(ctx, "OUTPUT", 746.5, 13, 9)
    return surface


def over_strip(panel_rgba):
    x, y, w, h = 536 * SCALE, 192 * SCALE, 308, 34
    frames = []
    for lit in (False, True):
        surface, ctx = new_surface(w, h)
        ctx.rectangle(0, 0, 154, 17)
        ctx.set_source_rgb(*PANEL)
        ctx.fill()
        text(ctx, "QUENRITH", 77, 8.5, 11, colour=(0.95, 0.3, 0.1) if lit else INK, bold=True)
        frames.append(surface)
    return stack(frames)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.parse_args()
    os.makedirs(OUT, exist_ok=True)
    bg = panel()
    pngfiles.write_palette(os.path.join(OUT, "BG@2x.png"), pngfiles.surface_rgba(bg), transparent=False)
    pngfiles.write_palette(os.path.join(OUT, "OVER@2x.png"), over_strip(None), transparent=False)
    knob_strip("BKNOB@2x.png", 113, KNOB_FRAMES, knob_angle, "pointer")
    knob_strip("MKNOB@2x.png", 66, KNOB_FRAMES, knob_angle, "bar")
    knob_strip("SKNOB@2x.png", 50, KNOB_FRAMES, knob_angle, "bar")
    knob_strip("SWKNOB@2x.png", 50, 4, lambda f: RATIO_ANGLES[f], "bar")
    toggle_strip("SW@2x.png", 83, end_on=False, transparent_palette=False)
    toggle_strip("INTSW@2x.png", 84, end_on=True, transparent_palette=True)
    vm_strip()
    needle_strip()


if __name__ == "__main__":
    main()

"""The VU meter: its face (unlit and backlit) and the needle's 61 frames.

Face and needle share one geometry. The needle turns about a pivot below the window; its frame
rectangle sits inside the face. The needle's reading is linear gain (1 = no reduction, at the right
end), so the arc is linear in angle: the percent scale is spaced evenly, and the VU marks sit where
a VU meter puts them, at angles proportional to voltage, with +3 VU at the right end.
"""

import math

import cairo

import drawing as d

FACE_W, FACE_H = 205, 125           # logical units, the face at (366, 26) on the panel
NEEDLE_X, NEEDLE_Y = 25, 33          # the needle's rectangle (391, 59) relative to the face
NEEDLE_W, NEEDLE_H = 151, 90.5       # one needle frame: 302 x 181 pixels
PIVOT_X = NEEDLE_X + NEEDLE_W / 2    # the needle's frame is centred on the pivot
PIVOT_Y = 138.0                      # face units: 13 below the face's lower edge
HALF_SWEEP = math.radians(45)
NEEDLE_LEN = 101.0
COVER_R = 27.0                       # the pivot's housing, whose top shows at the face's foot
ARC_R = 92.0                         # the VU scale's arc

PAPER = (0.955, 0.905, 0.76)
PRINT = (0.10, 0.09, 0.08)
RED = (0.80, 0.10, 0.08)
VU_MARKS = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3]


def reading_angle(v):
    """The needle's angle for a reading v in 0..1 (clockwise from straight up)."""
    return -HALF_SWEEP + 2 * HALF_SWEEP * v


def vu_angle(db):
    """Where a VU meter puts `db`: deflection proportional to voltage, full scale at +3 VU."""
    return reading_angle(10 ** (db / 20) / 10 ** (3 / 20))


def _arc(ctx, r, a0, a1):
    # Cairo measures from the x axis, counter-clockwise in y-down space; ours is clockwise from up.
    ctx.arc(PIVOT_X, PIVOT_Y, r, a0 - math.pi / 2, a1 - math.pi / 2)


def _tick(ctx, r0, r1, a, width, colour):
    x0, y0 = d.polar(PIVOT_X, PIVOT_Y, r0, a)
    x1, y1 = d.polar(PIVOT_X, PIVOT_Y, r1, a)
    ctx.set_source_rgb(*colour)
    ctx.set_line_width(width)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def _label(ctx, s, r, a, size, colour, weight="regular", family="Roboto"):
    x, y = d.polar(PIVOT_X, PIVOT_Y, r, a)
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(a * 0.8)  # lettering leans with the arc, a little less than the ticks
    d.text(ctx, s, 0, 0, size, colour=colour, weight=weight, family=family)
    ctx.restore()


def _print_scale(ctx):
    """Everything printed on the face: arcs, ticks, numbers, VU, %, the product's name."""
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    zero = vu_angle(0)
    left, right = reading_angle(0), reading_angle(1)
    # The VU arc, thin in black up to 0 and a broad red band above it.
    ctx.new_path()
    _arc(ctx, ARC_R, left, zero)
    ctx.set_source_rgb(*PRINT)
    ctx.set_line_width(0.7)
    ctx.stroke()
    ctx.new_path()
    _arc(ctx, ARC_R + 1.9, zero, right)
    ctx.set_source_rgb(*RED)
    ctx.set_line_width(4.2)
    ctx.stroke()
    for db in VU_MARKS:
        a = vu_angle(db)
        colour = RED if db > 0 else PRINT
        _tick(ctx, ARC_R, ARC_R + 7.5, a, 0.9 if db in (-20, -10, 0, 3) else 0.7, colour)
        text = str(abs(db)) if db != 0 else "0"
        _label(ctx, text, ARC_R + 13.5, a, 7.6 if db != 0 else 8.4, colour)
    # Minor ticks between the marks from -10 to +3.
    for db in (-9, -8, -6, -4, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5):
        _tick(ctx, ARC_R, ARC_R + 3.5, vu_angle(db), 0.5, RED if db > 0 else PRINT)
    for db in (-15,):
        _tick(ctx, ARC_R, ARC_R + 4.5, vu_angle(db), 0.5, PRINT)
    # Signs at the arc's ends.
    _label(ctx, "\u2212", ARC_R + 13.5, left - math.radians(2.0), 9.0, PRINT, family="Roboto")
    _label(ctx, "+", ARC_R + 13.5, right + math.radians(5.5), 9.0, RED, family="Roboto")

    # The percent scale just inside the arc: evenly spaced, 0 at the left end, 100 at the right.
    inner = ARC_R - 3.5
    ctx.new_path()
    _arc(ctx, inner, left, right)
    ctx.set_source_rgb(*PRINT)
    ctx.set_line_width(0.5)
    ctx.stroke()
    for p in range(0, 101, 10):
        a = reading_angle(p / 100)
        _tick(ctx, inner - (3.0 if p % 20 == 0 else 1.8), inner, a, 0.55, PRINT)
        if p % 20 == 0:
            _label(ctx, str(p), inner - 8.2, a, 6.0, PRINT)
    d.text(ctx, "%", PIVOT_X, PIVOT_Y - inner + 15.5, 6.0, colour=PRINT, family="Roboto")

    d.text(ctx, "VU", PIVOT_X, 84, 15, colour=PRINT, family="Roboto", weight="regular")
    d.text(ctx, "DYX", PIVOT_X - 64, 110, 9.5, colour=RED, weight="bold", spacing=1.2)
    d.text(ctx, "GAIN", PIVOT_X + 64, 106.5, 5.6, colour=PRINT, spacing=0.8)
    d.text(ctx, "REDUCTION", PIVOT_X + 64, 113.5, 5.6, colour=PRINT, spacing=0.8)


def _cover(ctx, lit):
    """The pivot's housing at the face's foot: a black moulding with a soft sheen on its top edge."""
    ctx.new_path()
    ctx.arc(PIVOT_X, PIVOT_Y, COVER_R, math.pi, 2 * math.pi)
    ctx.close_path()
    g = d.linear(0, PIVOT_Y - COVER_R, 0, FACE_H, (0, 0.16, 0.155, 0.15), (1, 0.05, 0.05, 0.05))
    ctx.set_source(g)
    ctx.fill()
    ctx.new_path()
    ctx.arc(PIVOT_X, PIVOT_Y, COVER_R - 0.4, math.pi * 1.1, math.pi * 1.9)
    ctx.set_source_rgba(1, 0.95, 0.85, 0.35 if lit else 0.15)
    ctx.set_line_width(0.6)
    ctx.stroke()


def face(ctx, lit):
    """One face frame. Unlit it lies in the window's shade; backlit it glows warm from below."""
    ctx.new_path()
    radius = 3.0
    ctx.arc(radius, radius, radius, math.pi, 1.5 * math.pi)
    ctx.arc(FACE_W - radius, radius, radius, 1.5 * math.pi, 2 * math.pi)
    ctx.arc(FACE_W - radius, FACE_H - radius, radius, 0, 0.5 * math.pi)
    ctx.arc(radius, FACE_H - radius, radius, 0.5 * math.pi, math.pi)
    ctx.close_path()
    ctx.save()
    ctx.clip()
    ctx.set_source_rgb(*PAPER)
    ctx.paint()
    _print_scale(ctx)
    _cover(ctx, lit)

    if lit:
        # Lamps behind the face, low and central: warm light, fading toward the corners.
        glow = cairo.RadialGradient(PIVOT_X, FACE_H * 0.95, 10, PIVOT_X, FACE_H * 0.7, FACE_W * 0.72)
        glow.add_color_stop_rgba(0, 1.0, 0.84, 0.45, 0.34)
        glow.add_color_stop_rgba(0.55, 1.0, 0.68, 0.25, 0.32)
        glow.add_color_stop_rgba(1, 0.50, 0.22, 0.04, 0.62)
        ctx.set_source(glow)
        ctx.set_operator(cairo.OPERATOR_MULTIPLY)
        ctx.paint()
        ctx.set_operator(cairo.OPERATOR_OVER)
    else:
        # No light behind it: the paper reads as a dull grey-brown in the window's shade.
        ctx.set_source_rgba(0.05, 0.05, 0.06, 0.70)
        ctx.paint()
        shade = d.linear(0, 0, 0, FACE_H, (0, 0, 0, 0, 0.25), (0.4, 0, 0, 0, 0.0))
        ctx.set_source(shade)
        ctx.paint()
    # The bezel's lip shades the top edge of the face either way.
    lip = d.linear(0, 0, 0, 9, (0, 0, 0, 0, 0.45), (1, 0, 0, 0, 0.0))
    ctx.set_source(lip)
    ctx.paint()
    ctx.restore()


def face_strip():
    surfaces = []
    for lit in (False, True):
        surface, ctx = d.new_surface(FACE_W * d.SCALE, FACE_H * d.SCALE)
        face(ctx, lit)
        surfaces.append(surface)
    return d.stack(surfaces)


def _needle_path(ctx, a, ox, oy):
    """The needle from where it leaves the housing to its tip: a slim taper ending in a fine blade."""
    px, py = PIVOT_X - NEEDLE_X + ox, PIVOT_Y - NEEDLE_Y + oy
    ctx.save()
    ctx.translate(px, py)
    ctx.rotate(a)
    ctx.new_path()
    ctx.move_to(-0.75, -COVER_R + 2)
    ctx.line_to(-0.45, -NEEDLE_LEN + 22)
    ctx.line_to(-0.28, -NEEDLE_LEN)
    ctx.line_to(0.28, -NEEDLE_LEN)
    ctx.line_to(0.45, -NEEDLE_LEN + 22)
    ctx.line_to(0.75, -COVER_R + 2)
    ctx.close_path()
    ctx.restore()


def needle(ctx, frame):
    a = reading_angle(frame / (d.KNOB_FRAMES - 1))
    w, h = round(NEEDLE_W * d.SCALE), round(NEEDLE_H * d.SCALE)
    # Its shadow on the face, down and to the right of the light.
    shadow = d.soft_shadow(lambda c: _needle_path(c, a, 1.2, 1.8), w, h, 1.2 * d.SCALE, 0.42)
    d.paint_pixels(ctx, shadow)
    _needle_path(ctx, a, 0, 0)
    ctx.set_source_rgb(0.05, 0.05, 0.05)
    ctx.fill()


def needle_strip():
    surfaces = []
    for f in range(d.KNOB_FRAMES):
        surface, ctx = d.new_surface(round(NEEDLE_W * d.SCALE), round(NEEDLE_H * d.SCALE))
        needle(ctx, f)
        surfaces.append(surface)
    return d.stack(surfaces)

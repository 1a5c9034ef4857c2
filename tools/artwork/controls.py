"""The knobs and toggles: filmstrips whose frames differ only in what turns; the light stays put.

Light falls from above and a little to the left, so shadows fall down; every highlight is drawn in the
panel's frame of reference after the rotating parts have been placed.
"""

import math

import cairo

import drawing as d

BLACK_TOP = (0.20, 0.205, 0.215)
BLACK_BOTTOM = (0.035, 0.035, 0.04)
WHITE = (0.96, 0.955, 0.93)


def _disc(ctx, cx, cy, r):
    ctx.new_path()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)


def _vertical(ctx, y0, y1, top, bottom):
    g = d.linear(0, y0, 0, y1, (0, *top), (1, *bottom))
    return g


def _shadow(ctx, size_px, cx, cy, r, blur_units, opacity, drop):
    shadow = d.soft_shadow(lambda c: _disc(c, cx, cy, r), size_px, size_px, blur_units * d.SCALE, opacity,
                           dx=0.0, dy=drop)
    d.paint_pixels(ctx, shadow)


def big_knob(ctx, size, angle):
    """The large black pointer knob: a fluted skirt, a domed cap and a white pointer over both."""
    c = size / 2
    skirt = size * 0.405
    cap = size * 0.31
    _shadow(ctx, round(size * d.SCALE), c, c, skirt, 3.2, 0.75, 2.6)

    # Skirt with fine flutes that turn with the knob.
    _disc(ctx, c, c, skirt)
    ctx.set_source(_vertical(ctx, c - skirt, c + skirt, (0.17, 0.17, 0.18), (0.03, 0.03, 0.035)))
    ctx.fill()
    flutes = 48
    for i in range(flutes):
        a = angle + 2 * math.pi * i / flutes
        x0, y0 = d.polar(c, c, skirt - 3.4, a)
        x1, y1 = d.polar(c, c, skirt - 0.3, a)
        # A flute facing the light is brighter.
        facing = 0.5 + 0.5 * math.cos(a + math.radians(20))
        ctx.set_source_rgba(1, 1, 1, 0.04 + 0.10 * facing)
        ctx.set_line_width(0.9)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
    # Rim light on the skirt's upper edge, dark at its foot.
    ring = d.linear(0, c - skirt, 0, c + skirt, (0, 1, 1, 1, 0.35), (0.5, 1, 1, 1, 0.0), (1, 0, 0, 0, 0.5))
    _disc(ctx, c, c, skirt - 0.4)
    ctx.set_line_width(0.8)
    ctx.set_source(ring)
    ctx.stroke()

    # The step up to the cap casts a little shadow onto the skirt.
    _disc(ctx, c, c + 1.2, cap + 1.5)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill()
    # Domed cap: lit from above, with a soft specular patch.
    _disc(ctx, c, c, cap)
    dome = cairo.RadialGradient(c - cap * 0.25, c - cap * 0.55, cap * 0.1, c, c, cap * 1.05)
    dome.add_color_stop_rgb(0, 0.30, 0.30, 0.315)
    dome.add_color_stop_rgb(0.55, 0.11, 0.11, 0.12)
    dome.add_color_stop_rgb(1, 0.04, 0.04, 0.045)
    ctx.set_source(dome)
    ctx.fill()
    _disc(ctx, c, c, cap - 0.4)
    edge = d.linear(0, c - cap, 0, c + cap, (0, 1, 1, 1, 0.30), (0.45, 1, 1, 1, 0.02), (1, 1, 1, 1, 0.10))
    ctx.set_source(edge)
    ctx.set_line_width(0.8)
    ctx.stroke()

    # The pointer: an engraved white line from the cap's centre out over the skirt.
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    x0, y0 = d.polar(c, c, cap * 0.30, angle)
    x1, y1 = d.polar(c, c, skirt - 1.6, angle)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.set_line_width(3.0)
    ctx.move_to(x0, y0 + 0.5)
    ctx.line_to(x1, y1 + 0.5)
    ctx.stroke()
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(2.1)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def bar_knob(ctx, size, angle):
    """A black knob with a raised bar across it and a white index on the bar's pointing end."""
    c = size / 2
    r = size * 0.40
    _shadow(ctx, round(size * d.SCALE), c, c, r, max(1.5, size * 0.03), 0.7, size * 0.035)

    _disc(ctx, c, c, r)
    ctx.set_source(_vertical(ctx, c - r, c + r, BLACK_TOP, BLACK_BOTTOM))
    ctx.fill()
    _disc(ctx, c, c, r - 0.35)
    rim = d.linear(0, c - r, 0, c + r, (0, 1, 1, 1, 0.28), (0.5, 1, 1, 1, 0.0), (1, 1, 1, 1, 0.06))
    ctx.set_source(rim)
    ctx.set_line_width(0.7)
    ctx.stroke()
    # Concave face inside the rim.
    _disc(ctx, c, c, r * 0.86)
    face = cairo.RadialGradient(c, c + r * 0.5, r * 0.1, c, c, r * 0.9)
    face.add_color_stop_rgb(0, 0.13, 0.13, 0.14)
    face.add_color_stop_rgb(1, 0.06, 0.06, 0.065)
    ctx.set_source(face)
    ctx.fill()

    # The bar is placed turned, then shaded in the panel's frame so that the light does not turn with it
    # (Cairo keeps a path in device space, so restoring the matrix leaves the turned outline in place).
    half_len = r * 0.985
    half_w = r * 0.25

    def bar(cx, drop=0.0):
        cx.save()
        cx.translate(c, c + drop)
        cx.rotate(angle)
        cx.new_path()
        cx.move_to(-half_w, -half_len + half_w)
        cx.arc(0, -half_len + half_w, half_w, math.pi, 0)
        cx.arc(0, half_len - half_w, half_w, 0, math.pi)
        cx.close_path()
        cx.restore()

    bar(ctx, size * 0.03)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.fill()
    bar(ctx)
    ctx.set_source(_vertical(ctx, c - r, c + r, (0.25, 0.25, 0.265), (0.07, 0.07, 0.075)))
    ctx.fill_preserve()
    ctx.set_source(_vertical(ctx, c - r, c + r, (0.55, 0.55, 0.57), (0.10, 0.10, 0.11)))
    ctx.set_line_width(0.5)
    ctx.stroke()

    # The white index, inlaid along the bar's pointing half.
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    x0, y0 = d.polar(c, c, r * 0.30, angle)
    x1, y1 = d.polar(c, c, half_len - half_w * 0.75, angle)
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(max(1.2, half_w * 0.55))
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def knob_strip(draw, size, angles=None):
    angles = angles or [d.knob_angle(f) for f in range(d.KNOB_FRAMES)]
    surfaces = []
    px = round(size * d.SCALE)
    for angle in angles:
        surface, ctx = d.new_surface(px, px)
        draw(ctx, size, angle)
        surfaces.append(surface)
    return d.stack(surfaces)


# The ratio selector's four positions: upper left, just left of top, just right of top, upper right.
SELECTOR_ANGLES = [math.radians(a) for a in (-60, -20, 20, 60)]


def selector_strip(size):
    return knob_strip(bar_knob, size, SELECTOR_ANGLES)


def _nut(ctx, c, r):
    """A chrome hex nut with a threaded bushing, seen from the front."""
    ctx.new_path()
    for i in range(6):
        a = math.pi / 6 + i * math.pi / 3
        ctx.line_to(c + r * math.cos(a), c + r * math.sin(a))
    ctx.close_path()
    g = d.linear(c - r, c - r, c + r, c + r,
                 (0, 0.92, 0.92, 0.93),
                 (0.45, 0.58, 0.585, 0.60),
                 (0.55, 0.70, 0.70, 0.72),
                 (1, 0.30, 0.30, 0.32))
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.set_line_width(0.5)
    ctx.stroke()
    # Facet lines between the flats.
    for i in range(6):
        a = math.pi / 6 + i * math.pi / 3
        ctx.move_to(c + r * 0.78 * math.cos(a), c + r * 0.78 * math.sin(a))
        ctx.line_to(c + r * math.cos(a), c + r * math.sin(a))
    ctx.set_source_rgba(1, 1, 1, 0.25)
    ctx.set_line_width(0.35)
    ctx.stroke()
    # Bushing: a few thread rings, darker inside.
    for k, rr in enumerate((r * 0.74, r * 0.64, r * 0.54)):
        _disc(ctx, c, c, rr)
        shade = 0.52 - 0.10 * k
        bg = d.linear(0, c - rr, 0, c + rr,
                      (0, shade + 0.35, shade + 0.35, shade + 0.37),
                      (1, shade - 0.25, shade - 0.25, shade - 0.24))
        ctx.set_source(bg)
        ctx.fill()
    _disc(ctx, c, c, r * 0.40)
    ctx.set_source_rgb(0.06, 0.06, 0.065)
    ctx.fill()


def _bat(ctx, c, length, base_w, tip_w, direction):
    """Adds the bat-shaped lever's outline, from the bushing toward `direction` (clockwise from up)."""
    ctx.save()
    ctx.translate(c, c)
    ctx.rotate(direction)
    ctx.new_path()
    ctx.move_to(-base_w / 2, 0)
    ctx.line_to(-tip_w / 2 * 0.92, -length + tip_w / 2)
    ctx.arc(0, -length + tip_w / 2, tip_w / 2, math.pi, 2 * math.pi)
    ctx.line_to(base_w / 2, 0)
    ctx.arc(0, 0, base_w / 2, 0, math.pi)
    ctx.close_path()
    ctx.restore()


def toggle(ctx, size, direction):
    """A chrome bat-handle toggle whose lever leans toward `direction`."""
    c = size / 2
    nut_r = size * 0.30
    length = size * 0.44

    def lever(cx):
        _bat(cx, c, length, size * 0.10, size * 0.17, direction)

    shadow = d.soft_shadow(lever, round(size * d.SCALE), round(size * d.SCALE),
                           1.6 * d.SCALE, 0.65, dx=size * 0.03, dy=size * 0.07)
    nut_shadow = d.soft_shadow(lambda cx: _disc(cx, c, c, nut_r * 0.95), round(size * d.SCALE),
                               round(size * d.SCALE), 1.4 * d.SCALE, 0.6, dy=size * 0.03)
    d.paint_pixels(ctx, nut_shadow)
    _nut(ctx, c, nut_r)
    d.paint_pixels(ctx, shadow)

    # The lever: chrome, shaded across its width (so in the lever's own frame), with a highlight
    # along its lit side and a bright cap at its end.
    lever(ctx)
    # Across the lever: perpendicular to where it points.
    px, py = math.cos(direction), math.sin(direction)
    w = size * 0.1
    across = d.linear(c - px * w, c - py * w, c + px * w, c + py * w,
                      (0, 0.30, 0.30, 0.32),
                      (0.32, 0.97, 0.97, 0.98),
                      (0.5, 0.74, 0.74, 0.76),
                      (0.8, 0.45, 0.45, 0.47),
                      (1, 0.22, 0.22, 0.24))
    ctx.set_source(across)
    ctx.fill_preserve()
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.set_line_width(0.45)
    ctx.stroke()
    tip_x, tip_y = d.polar(c, c, length - size * 0.095, direction)
    _disc(ctx, tip_x, tip_y, size * 0.075)
    tip = cairo.RadialGradient(tip_x - size * 0.03, tip_y - size * 0.03, 0, tip_x, tip_y, size * 0.09)
    tip.add_color_stop_rgba(0, 1, 1, 1, 0.95)
    tip.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.set_source(tip)
    ctx.fill()


def toggle_strip(px, vertical):
    """Two frames: lever down then up (vertical), or lever left then right."""
    size = px / d.SCALE
    directions = (math.pi, 0.0) if vertical else (-math.pi / 2, math.pi / 2)
    surfaces = []
    for direction in directions:
        surface, ctx = d.new_surface(px, px)
        toggle(ctx, size, direction)
        surfaces.append(surface)
    return d.stack(surfaces)

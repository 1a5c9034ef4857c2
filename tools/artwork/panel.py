"""The front panel (BG) and the lettering strip cut from it (OVER).

Everything printed here sits at the controls' rectangles, in logical units of the 955 x 258 panel.
"""

import math

import cairo
import numpy as np

import drawing as d
import pngfiles

W, H = 955, 258
PX_W, PX_H = 1911, 516

# Where the controls sit: the top-left corner and the logical frame size of each one's image.
INPUT = (136, 40, 113)
OUTPUT = (690, 40, 113)
ATTACK = (603, 19, 66)
RELEASE = (823, 19, 66)
SMALL = {"HPF": (45, 190), "MID F.": (165, 190), "MID G.": (287, 190), "HF": (408, 190), "MIX": (757, 190)}
RATIO = (276, 27, 50)
POWER = (865, 112, 41)
EXT_SC = (865, 192, 41)
INTERSTAGE = (60, 29, 42)
METER = (366, 26, 571, 151)
LETTERING = (536, 192, 690, 209)


def centre(x, y, size):
    return x + size / 2, y + size / 2


# --- the plate ---------------------------------------------------------------------------------------

def brushed(seed=7):
    """Satin-brushed gunmetal: fine horizontal grain, a little lighter toward the top."""
    rng = np.random.default_rng(seed)
    noise = rng.standard_normal((PX_H, PX_W + 400))
    # Long horizontal strokes: box filters along x, a touch along y.
    for r in (90, 40):
        c = np.cumsum(np.pad(noise, ((0, 0), (r + 1, r))), axis=1)
        noise = (c[:, 2 * r + 1:] - c[:, :-2 * r - 1]) / (2 * r + 1)
    noise = noise[:, 200:200 + PX_W]
    noise = (noise + 0.5 * np.roll(noise, 1, axis=0)) / 1.5
    noise /= noise.std()
    fine = rng.standard_normal((PX_H, PX_W))
    fine = (fine + np.roll(fine, 1, axis=1) + np.roll(fine, 2, axis=1)) / 3
    base = np.array(d.PANEL)
    light = 1.0 + 0.05 * (1 - np.linspace(0, 1, PX_H))[:, None]
    grain = 1.0 + 0.030 * noise + 0.012 * fine
    rgb = base[None, None, :] * (light * grain)[..., None]
    rgba = np.zeros((PX_H, PX_W, 4), dtype=np.uint8)
    rgba[..., :3] = np.clip(rgb * 255 + 0.5, 0, 255).astype(np.uint8)
    rgba[..., 3] = 255
    return rgba


def rounded_rect(ctx, x0, y0, x1, y1, r):
    ctx.new_path()
    ctx.arc(x0 + r, y0 + r, r, math.pi, 1.5 * math.pi)
    ctx.arc(x1 - r, y0 + r, r, 1.5 * math.pi, 2 * math.pi)
    ctx.arc(x1 - r, y1 - r, r, 0, 0.5 * math.pi)
    ctx.arc(x0 + r, y1 - r, r, 0.5 * math.pi, math.pi)
    ctx.close_path()


def edges(ctx):
    """A chamfered edge all round: lit along the top, in shade along the bottom."""
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(1, 1, 1, 0.16)
    ctx.move_to(0, 0.5)
    ctx.line_to(W + 1, 0.5)
    ctx.stroke()
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.move_to(0, H - 0.5)
    ctx.line_to(W + 1, H - 0.5)
    ctx.stroke()
    for x, shade in ((0.5, (1, 1, 1, 0.10)), (W + 0.5, (0, 0, 0, 0.35))):
        ctx.set_source_rgba(*shade)
        ctx.move_to(x, 0)
        ctx.line_to(x, H)
        ctx.stroke()


def rack_ears(ctx):
    """Mounting slots with pan-head screws in the rack ears at both ends."""
    for x in (13.0, W - 13.0):
        # A faint seam where the ear's fold would be.
        seam_x = 26.5 if x < W / 2 else W - 26.5
        ctx.set_line_width(0.6)
        ctx.set_source_rgba(0, 0, 0, 0.25)
        ctx.move_to(seam_x, 0)
        ctx.line_to(seam_x, H)
        ctx.stroke()
        ctx.set_source_rgba(1, 1, 1, 0.06)
        ctx.move_to(seam_x + 0.6, 0)
        ctx.line_to(seam_x + 0.6, H)
        ctx.stroke()
        for y in (34.0, H - 34.0):
            # The slot, with its inner wall in shade at the top.
            rounded_rect(ctx, x - 8.5, y - 4.6, x + 8.5, y + 4.6, 4.6)
            ctx.set_source_rgb(0.035, 0.035, 0.04)
            ctx.fill()
            rounded_rect(ctx, x - 8.5, y - 4.6, x + 8.5, y + 4.6, 4.6)
            g = d.linear(0, y - 4.6, 0, y + 4.6, (0, 0, 0, 0, 0.6), (1, 1, 1, 1, 0.18))
            ctx.set_source(g)
            ctx.set_line_width(0.7)
            ctx.stroke()
            screw(ctx, x + 1.5, y, 5.2)


def screw(ctx, x, y, r, slotted=False):
    """A bright pan-head screw with a cross recess, lit from above."""
    ctx.new_path()
    ctx.arc(x, y + 0.8, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill()
    ctx.new_path()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    g = cairo.RadialGradient(x - r * 0.35, y - r * 0.45, r * 0.1, x, y, r)
    g.add_color_stop_rgb(0, 0.93, 0.93, 0.94)
    g.add_color_stop_rgb(0.6, 0.62, 0.62, 0.64)
    g.add_color_stop_rgb(1, 0.36, 0.36, 0.38)
    ctx.set_source(g)
    ctx.fill()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    strokes = [(0,)] if slotted else [(0,), (math.pi / 2,)]
    for (a,) in strokes:
        a += math.radians(17)
        dx, dy = math.cos(a) * r * 0.58, math.sin(a) * r * 0.58
        ctx.set_line_width(r * 0.26)
        ctx.set_source_rgba(0.12, 0.12, 0.13, 0.95)
        ctx.move_to(x - dx, y - dy)
        ctx.line_to(x + dx, y + dy)
        ctx.stroke()


# --- printing ----------------------------------------------------------------------------------------

def tick(ctx, cx, cy, r0, r1, a, width, colour=d.INK):
    x0, y0 = d.polar(cx, cy, r0, a)
    x1, y1 = d.polar(cx, cy, r1, a)
    ctx.set_source_rgb(*colour)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def dial(ctx, cx, cy, r0, majors, minors_between, major_len, minor_len, width=0.8):
    """Ticks over the knobs' sweep: `majors` evenly spaced, `minors_between` shorter ones between each pair."""
    steps = (majors - 1) * (minors_between + 1)
    for i in range(steps + 1):
        a = d.knob_angle(i, steps + 1)
        if i % (minors_between + 1) == 0:
            tick(ctx, cx, cy, r0, r0 + major_len, a, width)
        else:
            tick(ctx, cx, cy, r0, r0 + minor_len, a, width * 0.7, d.INK_DIM)


def caption(ctx, s, x, y, size=8.2):
    d.text(ctx, s, x, y, size, weight="bold", spacing=0.9)


def end_labels(ctx, cx, cy, r, low, high, size=6.8):
    """The words or values at the two ends of a knob's sweep."""
    for s, a in ((low, d.knob_angle(0)), (high, d.knob_angle(d.KNOB_FRAMES - 1))):
        x, y = d.polar(cx, cy, r, a)
        d.text(ctx, s, x, y, size, spacing=0.3)


def big_scales(ctx):
    for (x, y, size), name in ((INPUT, "INPUT"), (OUTPUT, "OUTPUT")):
        cx, cy = centre(x, y, size)
        dial(ctx, cx, cy, 49.0, 11, 1, 5.6, 3.2, width=0.9)
        for i in range(11):
            px, py = d.polar(cx, cy, 61.0, d.knob_angle(i, 11))
            d.text(ctx, str(i * 10), px, py, 7.0)
        caption(ctx, name, cx, 12.5, 8.8)


def medium_scales(ctx):
    for (x, y, size), name in ((ATTACK, "ATTACK"), (RELEASE, "RELEASE")):
        cx, cy = centre(x, y, size)
        dial(ctx, cx, cy, 28.2, 11, 0, 4.0, 0)
        end_labels(ctx, cx, cy, 38.5, "FAST", "SLOW", 6.6)
        caption(ctx, name, cx, 101.5)


def small_scales(ctx):
    ends = {"HPF": ("20", "500"), "MID F.": ("500", "10k"), "MID G.": ("\u22126", "+6"), "HF": ("HF", "FLAT"),
            "MIX": ("DRY", "WET")}
    for name, (x, y) in SMALL.items():
        cx, cy = centre(x, y, 50)
        dial(ctx, cx, cy, 21.6, 11, 0, 3.4, 0, width=0.75)
        low, high = ends[name]
        end_labels(ctx, cx, cy, 31.0, low, high)
        if name == "MID G.":
            # The flat setting at the top of the sweep.
            tick(ctx, cx, cy, 21.6, 25.6, 0.0, 1.1)
        # HF's two ends say all there is to say about it: emphasis on the highs, or none.
        if name != "HF":
            caption(ctx, name, cx, 181.0, 7.6)


def ratio_marks(ctx):
    x, y, size = RATIO
    cx, cy = centre(x, y, size)
    import controls  # the selector's positions are the knob's own
    for value, a in zip(("2", "4", "8", "12"), controls.SELECTOR_ANGLES):
        tick(ctx, cx, cy, 21.8, 25.2, a, 1.0)
        px, py = d.polar(cx, cy, 31.0, a)
        d.text(ctx, value, px, py, 7.4, weight="bold")
    caption(ctx, "RATIO", cx, 88.0, 7.6)


def switch_legends(ctx):
    x, y, size = INTERSTAGE
    cx, cy = centre(x, y, size)
    caption(ctx, "INTERSTAGE", cx, 21.0, 7.6)
    d.text(ctx, "OUT", x - 1.0, cy, 6.8, align="right", spacing=0.3)
    d.text(ctx, "IN", x + size + 1.0, cy, 6.8, align="left", spacing=0.3)
    for (x, y, size), name in ((POWER, "POWER"), (EXT_SC, "EXT-SC")):
        cx, cy = centre(x, y, size)
        caption(ctx, name, cx, y + size + 8.0, 7.6)


def section_rule(ctx):
    """A fine rule over the four side-chain filter knobs, its caption set into it."""
    left, right = 38.0, 466.0
    mid = (left + right) / 2
    y = 166.0
    ctx.new_path()
    text_half = 43.0
    ctx.set_line_width(0.6)
    ctx.set_source_rgb(*d.INK_DIM)
    for x0, x1 in ((left, mid - text_half), (mid + text_half, right)):
        ctx.move_to(x0, y)
        ctx.line_to(x1, y)
    ctx.stroke()
    for x in (left, right):
        ctx.move_to(x, y - 0.3)
        ctx.line_to(x, y + 4.0)
        ctx.stroke()
    d.text(ctx, "SIDE-CHAIN FILTER", mid, y, 6.6, colour=d.INK_DIM, spacing=1.0)


def meter_bezel(ctx):
    """A black bezel around the meter window, with the window's edge chamfered and four small screws."""
    x0, y0, x1, y1 = METER
    m = 8.0
    # Shadow the bezel throws on the plate.
    for k, alpha in ((2.5, 0.10), (1.5, 0.16), (0.7, 0.22)):
        rounded_rect(ctx, x0 - m - k, y0 - m - k * 0.3, x1 + m + k, y1 + m + k * 1.6, 9 + k)
        ctx.set_source_rgba(0, 0, 0, alpha)
        ctx.fill()
    rounded_rect(ctx, x0 - m, y0 - m, x1 + m, y1 + m, 9)
    g = d.linear(0, y0 - m, 0, y1 + m, (0, 0.17, 0.17, 0.18), (1, 0.06, 0.06, 0.065))
    ctx.set_source(g)
    ctx.fill()
    rounded_rect(ctx, x0 - m + 0.4, y0 - m + 0.4, x1 + m - 0.4, y1 + m - 0.4, 8.6)
    rim = d.linear(0, y0 - m, 0, y1 + m, (0, 1, 1, 1, 0.30), (0.3, 1, 1, 1, 0.05), (1, 1, 1, 1, 0.0))
    ctx.set_source(rim)
    ctx.set_line_width(0.8)
    ctx.stroke()
    # The window: dark behind the face, its chamfer lit along the bottom edge.
    rounded_rect(ctx, x0 - 1.6, y0 - 1.6, x1 + 1.6, y1 + 1.6, 4.4)
    chamfer = d.linear(0, y0 - 1.6, 0, y1 + 1.6,
                       (0, 0.0, 0.0, 0.0),
                       (0.85, 0.10, 0.10, 0.11),
                       (1, 0.40, 0.40, 0.42))
    ctx.set_source(chamfer)
    ctx.fill()
    rounded_rect(ctx, x0, y0, x1, y1, 3.0)
    ctx.set_source_rgb(0.02, 0.02, 0.02)
    ctx.fill()
    for sx in (x0 - m / 2 - 0.3, x1 + m / 2 + 0.3):
        for sy in (y0 - m / 2 - 0.3, y1 + m / 2 + 0.3):
            screw(ctx, sx, sy, 2.1)


# --- the maker's plate ---------------------------------------------------------------------------------

MAKER = "QUENRITH"
MAKER_SIZE = 12.6
MAKER_SPACING = 3.2


def maker_path(ctx):
    x0, y0, x1, y1 = LETTERING
    d.text_path(ctx, MAKER, (x0 + x1) / 2, (y0 + y1) / 2, MAKER_SIZE, weight="bold", spacing=MAKER_SPACING)


def maker_printed(ctx):
    ctx.new_path()
    maker_path(ctx)
    ctx.set_source_rgb(*d.INK)
    ctx.fill()


def maker_lit(ctx):
    """The lettering lit from behind: a warm halo, an orange-red face, a hotter core."""
    halo_px = d.SCALE
    mask_surface, mctx = d.new_surface(PX_W, PX_H)
    maker_path(mctx)
    mctx.set_source_rgb(0, 0, 0)
    mctx.fill()
    alpha = pngfiles.surface_rgba(mask_surface)[..., 3]
    x0, y0, x1, y1 = (v * d.SCALE for v in LETTERING)
    region = np.zeros_like(alpha, dtype=np.float64)
    region[y0:y1, x0:x1] = alpha[y0:y1, x0:x1]
    halo = d.blur_alpha(region, 3 * halo_px) * 0.55 + d.blur_alpha(region, halo_px) * 0.35
    glow = np.zeros((PX_H, PX_W, 4), dtype=np.uint8)
    glow[..., 0], glow[..., 1], glow[..., 2] = 255, 96, 30
    glow[..., 3] = np.clip(halo, 0, 255).astype(np.uint8)
    d.paint_pixels(ctx, d.surface_from_rgba(glow))
    ctx.new_path()
    maker_path(ctx)
    ctx.set_source_rgb(*d.ACCENT)
    ctx.fill()
    ctx.new_path()
    maker_path(ctx)
    ctx.set_source_rgba(1.0, 0.80, 0.45, 0.35)
    ctx.fill()


def product_plate(ctx):
    """Under the maker's name: the product's name large, a rule and what it is."""
    x0, y0, x1, y1 = LETTERING
    cx = (x0 + x1) / 2
    ctx.set_line_width(0.6)
    ctx.set_source_rgb(*d.INK_DIM)
    ctx.move_to(x0 + 8, y1 + 3.0)
    ctx.line_to(x1 - 8, y1 + 3.0)
    ctx.stroke()
    d.text(ctx, "DYX", cx, y1 + 18.5, 25.0, weight="bold", spacing=6.0)
    d.text(ctx, "FEED-FORWARD VU COMPRESSOR", cx, y1 + 35.5, 5.8, colour=d.INK_DIM, spacing=1.3)


# --- putting it together -----------------------------------------------------------------------------

def draw(with_lettering=True):
    surface = d.surface_from_rgba(brushed())
    ctx = cairo.Context(surface)
    ctx.scale(d.SCALE, d.SCALE)
    edges(ctx)
    rack_ears(ctx)
    meter_bezel(ctx)
    big_scales(ctx)
    medium_scales(ctx)
    small_scales(ctx)
    ratio_marks(ctx)
    switch_legends(ctx)
    section_rule(ctx)
    product_plate(ctx)
    if with_lettering:
        maker_printed(ctx)
    return pngfiles.surface_rgba(surface)


def lettering_strip(printed, bare):
    """OVER: the lettering line cut from the panel, then the same line lit."""
    x0, y0, x1, y1 = (v * d.SCALE for v in LETTERING)
    unlit = printed[y0:y1, x0:x1]
    surface = d.surface_from_rgba(bare)
    ctx = cairo.Context(surface)
    ctx.scale(d.SCALE, d.SCALE)
    maker_lit(ctx)
    lit = pngfiles.surface_rgba(surface)[y0:y1, x0:x1]
    return np.concatenate([unlit, lit], axis=0)

"""Shared drawing helpers: surfaces in logical units, lettering, the knobs' sweep, the panel's colours."""

import math

import cairo
import numpy as np

import pngfiles

SCALE = 2  # pixels per logical unit
KNOB_FRAMES = 61
SWEEP = math.radians(150)  # either side of twelve o'clock: seven o'clock to five o'clock

# Satin gunmetal panel, warm light-grey silk screen, an orange-red accent.
PANEL = (0.215, 0.222, 0.233)
INK = (0.84, 0.835, 0.81)
INK_DIM = (0.60, 0.60, 0.585)
ACCENT = (0.98, 0.33, 0.12)
CONDENSED = "Roboto Condensed"


def new_surface(width_px, height_px):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width_px, height_px)
    ctx = cairo.Context(surface)
    ctx.scale(SCALE, SCALE)
    return surface, ctx


def surface_from_rgba(rgba):
    """An ARGB32 surface holding straight RGBA pixels (premultiplying them)."""
    h, w, _ = rgba.shape
    a = rgba[..., 3].astype(np.uint32)
    words = (a << 24)
    for i, shift in ((0, 16), (1, 8), (2, 0)):
        words |= ((rgba[..., i].astype(np.uint32) * a + 127) // 255) << shift
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = surface.get_stride()
    view = np.ndarray((h, stride // 4), dtype=np.uint32, buffer=surface.get_data())
    view[:, :w] = words
    surface.mark_dirty()
    return surface


def knob_angle(frame, frames=KNOB_FRAMES):
    """Clockwise from twelve o'clock: the first frame at seven o'clock, the middle one up, the last at five."""
    return -SWEEP + 2 * SWEEP * frame / (frames - 1)


def polar(cx, cy, r, angle):
    """The point at radius r from (cx, cy), `angle` clockwise from straight up."""
    return cx + r * math.sin(angle), cy - r * math.cos(angle)


def font(ctx, size, weight="regular", family=CONDENSED):
    weights = {"regular": cairo.FONT_WEIGHT_NORMAL, "bold": cairo.FONT_WEIGHT_BOLD}
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL, weights[weight])
    ctx.set_font_size(size)
    options = cairo.FontOptions()
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    ctx.set_font_options(options)


def text_path(ctx, s, x, y, size, align="centre", weight="regular", spacing=0.0, family=CONDENSED):
    """Adds the outline of `s` to the path, its capital height centred on y, letter-spaced by `spacing`."""
    font(ctx, size, weight, family)
    cap = ctx.text_extents("H")
    widths = [ctx.text_extents(ch).x_advance for ch in s]
    total = sum(widths) + spacing * (len(s) - 1)
    if align == "centre":
        left = x - total / 2
    elif align == "right":
        left = x - total
    else:
        left = x
    baseline = y - (cap.y_bearing + cap.height / 2)
    if spacing == 0.0:
        ctx.move_to(left, baseline)
        ctx.text_path(s)
        return
    at = left
    for ch, w in zip(s, widths):
        ctx.move_to(at, baseline)
        ctx.text_path(ch)
        at += w + spacing


def text(ctx, s, x, y, size, colour=INK, **kw):
    ctx.new_path()
    text_path(ctx, s, x, y, size, **kw)
    ctx.set_source_rgb(*colour)
    ctx.fill()


def blur_alpha(alpha, radius_px):
    """A soft copy of an alpha mask (three box blurs approximate a Gaussian)."""
    out = alpha.astype(np.float64)
    r = max(1, int(radius_px))
    for _ in range(3):
        for axis in (0, 1):
            pad = [(0, 0), (0, 0)]
            pad[axis] = (r + 1, r)
            padded = np.pad(out, pad)
            c = np.cumsum(padded, axis=axis)
            if axis == 0:
                out = (c[2 * r + 1:] - c[:-2 * r - 1]) / (2 * r + 1)
            else:
                out = (c[:, 2 * r + 1:] - c[:, :-2 * r - 1]) / (2 * r + 1)
    return out


def soft_shadow(draw_shape, width_px, height_px, radius_px, opacity, dx=0.0, dy=0.0):
    """A surface holding a blurred black shadow of what draw_shape(ctx) fills, moved by (dx, dy) units."""
    mask_surface, ctx = new_surface(width_px, height_px)
    ctx.translate(dx, dy)
    draw_shape(ctx)
    ctx.set_source_rgb(0, 0, 0)
    ctx.fill()
    alpha = pngfiles.surface_rgba(mask_surface)[..., 3]
    soft = np.clip(blur_alpha(alpha, radius_px) * opacity, 0, 255).astype(np.uint8)
    rgba = np.zeros((height_px, width_px, 4), dtype=np.uint8)
    rgba[..., 3] = soft
    return surface_from_rgba(rgba)


def stack(surfaces):
    return np.concatenate([pngfiles.surface_rgba(s) for s in surfaces], axis=0)


def paint_pixels(ctx, surface):
    """Paints a pixel-sized surface (a shadow, a glow) over the whole frame, whatever the current scale."""
    ctx.save()
    ctx.identity_matrix()
    ctx.set_source_surface(surface, 0, 0)
    ctx.paint()
    ctx.restore()


def linear(x0, y0, x1, y1, *stops):
    """A linear gradient from (offset, r, g, b) or (offset, r, g, b, a) stops."""
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for stop in stops:
        if len(stop) == 4:
            g.add_color_stop_rgb(*stop)
        else:
            g.add_color_stop_rgba(*stop)
    return g

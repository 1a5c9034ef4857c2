"""Writing the artwork's PNG files: RGBA written directly, palette files quantised by pngquant.

Cairo keeps premultiplied BGRA words; the files want straight RGBA. Every file written is read back and
its header checked, so a quantiser that chose another colour type stops the run instead of slipping
into the program.
"""

import os
import struct
import subprocess
import tempfile
import zlib

import cairo
import numpy as np


def surface_rgba(surface):
    """Straight (not premultiplied) RGBA pixels of an ARGB32 surface, as an h x w x 4 uint8 array."""
    surface.flush()
    h, w, stride = surface.get_height(), surface.get_width(), surface.get_stride()
    words = np.ndarray((h, stride // 4), dtype=np.uint32, buffer=surface.get_data())[:, :w]
    a = (words >> 24) & 0xFF
    r = (words >> 16) & 0xFF
    g = (words >> 8) & 0xFF
    b = words & 0xFF
    out = np.zeros((h, w, 4), dtype=np.uint8)
    safe = np.maximum(a, 1).astype(np.float64)
    for i, c in enumerate((r, g, b)):
        out[..., i] = np.where(a > 0, np.clip(np.round(c * 255.0 / safe), 0, 255), 0)
    out[..., 3] = a
    return out


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth_filtered(rgba):
    """Rows with the Paeth filter (type 4), which suits smooth artwork best."""
    h, w, _ = rgba.shape
    x = rgba.astype(np.int16)
    a = np.zeros_like(x)
    a[:, 1:] = x[:, :-1]
    b = np.zeros_like(x)
    b[1:] = x[:-1]
    c = np.zeros_like(x)
    c[1:, 1:] = x[:-1, :-1]
    p = a + b - c
    pa, pb, pc = np.abs(p - a), np.abs(p - b), np.abs(p - c)
    pred = np.where((pa <= pb) & (pa <= pc), a, np.where(pb <= pc, b, c))
    filtered = ((x - pred) & 0xFF).astype(np.uint8).reshape(h, w * 4)
    rows = np.concatenate([np.full((h, 1), 4, dtype=np.uint8), filtered], axis=1)
    return rows.tobytes()


def write_rgba(path, rgba):
    """An RGBA file (colour type 6, 8 bits), whatever the pixels' alpha."""
    h, w, _ = rgba.shape
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    data = zlib.compress(_paeth_filtered(rgba), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", data) + _chunk(b"IEND", b""))
    check(path, rgba.shape, 6, False)


def write_palette(path, rgba, transparent, dither=True):
    """A palette file (colour type 3) quantised by pngquant; with tRNS exactly when `transparent`."""
    if not transparent:
        rgba = rgba.copy()
        rgba[..., 3] = 255
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "source.png")
        write_rgba(source, rgba)
        command = ["pngquant", "--force", "--speed", "1", "--strip", "--output", path]
        if not dither:
            command.append("--nofs")
        subprocess.run(command + ["256", source], check=True)
    check(path, rgba.shape, 3, transparent)


def png_header(path):
    """(width, height, colour type, has tRNS) read from a file's chunks."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, width, height, colour, trns = 8, 0, 0, -1, False
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            width, height, _, colour = struct.unpack(">IIBB", data[at + 8:at + 18])
        elif kind == b"tRNS":
            trns = True
        elif kind == b"IDAT":
            break
        at += 12 + length
    return width, height, colour, trns


def check(path, shape, colour, trns):
    found = png_header(path)
    wanted = (shape[1], shape[0], colour, trns)
    if found != wanted:
        raise SystemExit(f"{path}: wrote {found}, wanted {wanted}")


def read_rgba(path):
    """Any PNG file as straight RGBA, decoded by Cairo (for previews and matching strips to the panel)."""
    return surface_rgba(cairo.ImageSurface.create_from_png(path))

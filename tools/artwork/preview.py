"""Composes the panel with every control at chosen settings, as the editor will draw it at 2x."""

import os

import numpy as np

import pngfiles

# (image, frames, x, y) in logical units, in the editor's stacking order.
CONTROLS = [
    ("VM@2x.png", 2, 366, 26, "bypass"),
    ("BKNOB@2x.png", 61, 136, 40, "input"),
    ("BKNOB@2x.png", 61, 690, 40, "output"),
    ("MKNOB@2x.png", 61, 603, 19, "attack"),
    ("MKNOB@2x.png", 61, 823, 19, "release"),
    ("SKNOB@2x.png", 61, 45, 190, "hpf"),
    ("SKNOB@2x.png", 61, 165, 190, "midf"),
    ("SKNOB@2x.png", 61, 287, 190, "midg"),
    ("SKNOB@2x.png", 61, 408, 190, "hf"),
    ("SKNOB@2x.png", 61, 757, 190, "mix"),
    ("SWKNOB@2x.png", 4, 276, 27, "ratio"),
    ("SW@2x.png", 2, 865, 112, "bypass"),
    ("OVER@2x.png", 2, 536, 192, "over"),
    ("INTSW@2x.png", 2, 60, 29, "interstage"),
    ("SW@2x.png", 2, 865, 192, "sidechain"),
    ("NEEDLE@2x.png", 61, 391, 59, "meter"),
]

# Normalised values; a frame is trunc(v * (frames - 1) + 0.5).
SETTINGS = {
    "defaults": dict(bypass=1, input=0.0, output=0.5, attack=0.5, release=0.5, hpf=0.0, midf=0.5, midg=0.5,
                     hf=1.0, mix=1.0, ratio=1 / 3, over=0, interstage=0, sidechain=0, meter=1.0),
    "working": dict(bypass=1, input=0.62, output=0.71, attack=0.3, release=0.66, hpf=0.25, midf=0.4, midg=0.7,
                    hf=0.4, mix=0.8, ratio=1.0, over=1, interstage=1, sidechain=1, meter=0.55),
    "off": dict(bypass=0, input=1.0, output=0.0, attack=0.0, release=1.0, hpf=1.0, midf=0.0, midg=0.0,
                hf=0.0, mix=0.0, ratio=0.0, over=0, interstage=0, sidechain=0, meter=0.0),
}


def frame(strip, frames, index):
    h = strip.shape[0] // frames
    return strip[index * h:(index + 1) * h]


def over(canvas, image, x, y):
    h, w, _ = image.shape
    h, w = min(h, canvas.shape[0] - y), min(w, canvas.shape[1] - x)
    image = image[:h, :w].astype(np.float64)
    a = image[..., 3:4] / 255.0
    target = canvas[y:y + h, x:x + w, :3].astype(np.float64)
    canvas[y:y + h, x:x + w, :3] = np.round(image[..., :3] * a + target * (1 - a)).astype(np.uint8)


def compose(folder, values):
    canvas = pngfiles.read_rgba(os.path.join(folder, "BG@2x.png")).copy()
    strips = {}
    for name, frames, x, y, key in CONTROLS:
        if name not in strips:
            strips[name] = pngfiles.read_rgba(os.path.join(folder, name))
        index = int(values[key] * (frames - 1) + 0.5)
        over(canvas, frame(strips[name], frames, index), x * 2, y * 2)
    return canvas


def write_all(folder, target):
    os.makedirs(target, exist_ok=True)
    for name, values in SETTINGS.items():
        path = os.path.join(target, f"panel-{name}.png")
        pngfiles.write_rgba(path, compose(folder, values))
        print("preview:", path)


def contact_sheet(folder, name, frames, columns, target):
    """Every frame of one strip side by side on a checkerboard, so transparency shows."""
    strip = pngfiles.read_rgba(os.path.join(folder, name))
    h, w = strip.shape[0] // frames, strip.shape[1]
    rows = (frames + columns - 1) // columns
    pad = 6
    canvas = np.zeros((rows * (h + pad) + pad, columns * (w + pad) + pad, 4), dtype=np.uint8)
    yy, xx = np.mgrid[0:canvas.shape[0], 0:canvas.shape[1]]
    check = ((yy // 8 + xx // 8) % 2).astype(np.uint8)
    canvas[..., :3] = (96 + 40 * check)[..., None]
    canvas[..., 3] = 255
    for i in range(frames):
        r, c = divmod(i, columns)
        over(canvas, frame(strip, frames, i), pad + c * (w + pad), pad + r * (h + pad))
    path = os.path.join(target, "sheet-" + name.replace("@2x.png", ".png"))
    pngfiles.write_rgba(path, canvas)
    print("preview:", path)


SHEETS = [("BKNOB@2x.png", 61, 11), ("MKNOB@2x.png", 61, 11), ("SKNOB@2x.png", 61, 11), ("SWKNOB@2x.png", 4, 4),
          ("SW@2x.png", 2, 2), ("INTSW@2x.png", 2, 2), ("OVER@2x.png", 2, 1), ("VM@2x.png", 2, 2),
          ("NEEDLE@2x.png", 61, 8)]


def write_sheets(folder, target):
    os.makedirs(target, exist_ok=True)
    for name, frames, columns in SHEETS:
        contact_sheet(folder, name, frames, columns, target)

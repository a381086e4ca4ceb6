"""Makes a clean engraved page look like a photograph of it: uneven light, a slight turn and
bend, blur, a coarser sensor with noise, and JPEG compression."""

import io
import math

import numpy as np
from PIL import Image, ImageFilter


def shading(rng, height, width):
    """A smooth light field from 0.5 to 1: a slope across the page and a dim corner or two."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    x /= width
    y /= height
    angle = rng.uniform(0, 2 * math.pi)
    slope = (x * math.cos(angle) + y * math.sin(angle))
    slope = (slope - slope.min()) / max(slope.max() - slope.min(), 1e-6)
    field = 1.0 - rng.uniform(0.0, 0.35) * slope
    cx, cy = rng.uniform(-0.2, 1.2), rng.uniform(-0.2, 1.2)
    spot = np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / rng.uniform(0.1, 0.6))
    field *= 1.0 - rng.uniform(0.0, 0.25) * spot
    return np.clip(field, 0.45, 1.0)


def bend(rng, pixels):
    """Moves each column up or down along a gentle curve, as a page that does not lie flat."""
    height, width = pixels.shape
    amplitude = rng.uniform(0, 10)
    if amplitude < 2:
        return pixels
    phase = rng.uniform(0, math.pi)
    shifts = (amplitude * np.sin(np.linspace(0, math.pi, width) + phase)).round().astype(int)
    out = np.full_like(pixels, 255)
    for x in range(0, width):
        s = shifts[x]
        if s >= 0:
            out[s:, x] = pixels[:height - s, x]
        else:
            out[:height + s, x] = pixels[-s:, x]
    return out


def degrade(rng, grey):
    """`grey` is a page as a 2-D uint8 array, 0 black to 255 white; gives JPEG bytes."""
    pixels = bend(rng, grey)
    image = Image.fromarray(pixels, "L")
    image = image.rotate(rng.uniform(-2.5, 2.5), resample=Image.BICUBIC, expand=False, fillcolor=255)
    scale = rng.uniform(0.55, 1.0)
    if scale < 0.98:
        image = image.resize((max(1, int(image.width * scale)), max(1, int(image.height * scale))),
                             Image.BILINEAR)
    radius = rng.choice([0.0, 0.4, 0.8, 1.2, 1.8])
    if radius > 0:
        image = image.filter(ImageFilter.GaussianBlur(radius))
    values = np.asarray(image, dtype=np.float32) / 255.0
    ink = rng.uniform(0.0, 0.25)           # ink that is not quite black
    paper = rng.uniform(0.8, 1.0)          # paper that is not quite white
    values = ink + (paper - ink) * values
    values *= shading(rng, values.shape[0], values.shape[1])
    values += rng.uniform(0, 0.05) * np.random.default_rng(rng.randrange(1 << 30)).standard_normal(values.shape)
    out = Image.fromarray(np.clip(values * 255.0, 0, 255).astype(np.uint8), "L")
    buffer = io.BytesIO()
    out.save(buffer, "JPEG", quality=rng.randint(35, 90))
    return buffer.getvalue()

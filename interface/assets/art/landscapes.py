#!/usr/bin/env python3
"""Writes the vector sources of the two landscape pictures (Dawn.svg, Dusk.svg).

The ridgelines are drawn by seeded midpoint displacement, so the output is the same on
every run; render.sh turns the committed SVG files into the PNG assets. Both scenes keep
their left half calm (sky, water and a faint far shore) because the veil and the text
of a banner lie there.
"""
import math
import random
from pathlib import Path

W, H = 1920, 640
HORIZON = 395
# Banners show a narrow band around the middle of the picture, so the sun, the moon and
# the horizon stay between about y = 190 and y = 450.
LIFT = 35


def lifted(points):
    return [(x, y - LIFT) for x, y in points]
HERE = Path(__file__).resolve().parent


def displaced(points, rng, rough, depth=6):
    """Midpoint displacement between (x, y) control points; returns a dense polyline."""
    out = [points[0]]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        seg = [(x0, y0), (x1, y1)]
        amp = rough * (x1 - x0) / 4
        for _ in range(depth):
            nxt = [seg[0]]
            for (ax, ay), (bx, by) in zip(seg, seg[1:]):
                mx, my = (ax + bx) / 2, (ay + by) / 2 + rng.uniform(-amp, amp)
                nxt += [(mx, my), (bx, by)]
            seg = nxt
            amp *= 0.52
        out += seg[1:]
    return out


def smooth(poly, passes=1):
    for _ in range(passes):
        poly = [poly[0]] + [
            (x, (poly[i - 1][1] + 2 * y + poly[i + 1][1]) / 4)
            for i, (x, y) in enumerate(poly[1:-1], start=1)
        ] + [poly[-1]]
    return poly


def ridge_path(poly, base=HORIZON + 14):
    pts = ' '.join(f'{x:.1f},{y:.1f}' for x, y in poly)
    return f'M{poly[0][0]:.1f},{base} L{pts} L{poly[-1][0]:.1f},{base} Z'


def trees(rng, x0, x1, ground, h_min, h_max, step):
    """A band of conifer silhouettes standing on ground(x)."""
    parts = []
    x = x0
    while x < x1:
        h = rng.uniform(h_min, h_max)
        w = h * rng.uniform(0.28, 0.36)
        gy = ground(x)
        tiers = 4
        d = f'M{x:.1f},{gy - h:.1f}'
        # a narrow stacked silhouette: each tier flares out a little
        for t in range(1, tiers + 1):
            ty = gy - h + h * t / tiers
            tw = w / 2 * (0.45 + 0.55 * t / tiers)
            d += f' L{x + tw:.1f},{ty:.1f} L{x + tw * 0.45:.1f},{ty - h * 0.06:.1f}'
        d += f' L{x + w * 0.2:.1f},{gy + 2:.1f} L{x - w * 0.2:.1f},{gy + 2:.1f}'
        for t in range(tiers, 0, -1):
            ty = gy - h + h * t / tiers
            tw = w / 2 * (0.45 + 0.55 * t / tiers)
            d += f' L{x - tw * 0.45:.1f},{ty - h * 0.06:.1f} L{x - tw:.1f},{ty:.1f}'
        parts.append(d + ' Z')
        x += step * rng.uniform(0.55, 1.35)
    return ' '.join(parts)


def ripples(rng, count, x_range, y_range, colour, opacity, weight=1.0, bias=None):
    lines = []
    for _ in range(count):
        y = rng.uniform(*y_range)
        depth = (y - HORIZON) / (H - HORIZON)
        x = rng.uniform(*x_range) if bias is None else bias(rng)
        length = rng.uniform(20, 90) * (0.4 + depth * 1.6)
        o = opacity * rng.uniform(0.35, 1.0)
        sw = weight * (0.6 + depth * 1.6)
        lines.append(
            f'<line x1="{x - length / 2:.1f}" y1="{y:.1f}" x2="{x + length / 2:.1f}" y2="{y:.1f}" '
            f'stroke="{colour}" stroke-opacity="{o:.2f}" stroke-width="{sw:.2f}" stroke-linecap="round"/>'
        )
    return '\n    '.join(lines)


def glitter(rng, cx, top, colour, spread, count, opacity):
    """A broken column of light on the water under the sun or moon."""
    lines = []
    for _ in range(count):
        t = rng.random() ** 0.8
        y = top + t * (H - top)
        half = spread * (0.25 + t * 1.1) * rng.uniform(0.2, 1.0)
        x = cx + rng.gauss(0, spread * 0.25 * (0.3 + t))
        o = opacity * (1 - t * 0.55) * rng.uniform(0.4, 1.0)
        sw = 1.2 + t * 2.6
        lines.append(
            f'<line x1="{x - half:.1f}" y1="{y:.1f}" x2="{x + half:.1f}" y2="{y:.1f}" '
            f'stroke="{colour}" stroke-opacity="{o:.2f}" stroke-width="{sw:.2f}" stroke-linecap="round"/>'
        )
    return '\n    '.join(lines)


def far_shore(rng, y, amp):
    pts = displaced([(-20, y), (700, y - amp * 0.4), (1200, y - amp), (1940, y - amp * 0.6)], rng, 0.05, 7)
    return ridge_path(smooth(pts, 2))


# ---------------------------------------------------------------- dawn

def dawn():
    rng = random.Random(20261218)
    sun_x, sun_y = 1395, 300

    far = smooth(displaced(lifted(
        [(-20, 418), (640, 414), (930, 392), (1120, 262), (1260, 300), (1390, 346),
         (1520, 286), (1690, 214), (1840, 262), (1940, 300)]), rng, 0.22), 2)
    mid = smooth(displaced(lifted(
        [(-20, 424), (860, 421), (1040, 368), (1190, 310), (1330, 372), (1450, 382),
         (1600, 318), (1760, 276), (1940, 330)]), rng, 0.2), 2)
    near = smooth(displaced(lifted(
        [(-20, 428), (1080, 427), (1240, 392), (1420, 404), (1560, 366), (1730, 352),
         (1940, 318)]), rng, 0.16), 2)
    hill = smooth(displaced(lifted(
        [(1500, 440), (1620, 400), (1760, 372), (1860, 352), (1940, 346)]), rng, 0.1), 2)

    def hill_y(x):
        for (ax, ay), (bx, by) in zip(hill, hill[1:]):
            if ax <= x <= bx:
                return ay + (by - ay) * (x - ax) / (bx - ax or 1)
        return HORIZON

    pines = trees(rng, 1560, 1940, lambda x: hill_y(x) + 10, 26, 58, 11)
    # the forest on the far shore reads as a soft, finely broken band, not single trees
    treeline = displaced([(1160, HORIZON - 2), (1300, HORIZON - 7), (1450, HORIZON - 11), (1580, HORIZON - 16)],
                         rng, 0.18, 7)

    sun_glow = f'''
    <circle cx="{sun_x}" cy="{sun_y}" r="260" fill="url(#sunHalo)"/>
    <circle cx="{sun_x}" cy="{sun_y}" r="70" fill="#fff6df" opacity="0.55" filter="url(#blur18)"/>
    <circle cx="{sun_x}" cy="{sun_y}" r="38" fill="#fffaf0" filter="url(#blur1)"/>'''

    mist_bands = f'''
    <g filter="url(#blur14)">
      <rect x="900" y="{338 - LIFT}" width="1100" height="26" rx="13" fill="#fff7ec" opacity="0.55"/>
      <rect x="1050" y="{300 - LIFT}" width="520" height="16" rx="8" fill="#fff3e6" opacity="0.35"/>
    </g>'''

    svg = f'''<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="{W}" height="{H}" viewBox="0 0 {W} {H}">
  <!-- A misty mountain lake at sunrise. Written by landscapes.py. -->
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="{HORIZON}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#a9c1cf"/>
      <stop offset="0.38" stop-color="#cfdadd"/>
      <stop offset="0.7" stop-color="#efdcc8"/>
      <stop offset="1" stop-color="#f9d7b1"/>
    </linearGradient>
    <radialGradient id="dawnGlow" cx="{sun_x}" cy="{sun_y + 40}" r="900" gradientUnits="userSpaceOnUse"
        gradientTransform="translate({sun_x} {sun_y + 40}) scale(1 0.55) translate(-{sun_x} -{sun_y + 40})">
      <stop offset="0" stop-color="#ffe7bf" stop-opacity="0.95"/>
      <stop offset="0.35" stop-color="#fbd8b2" stop-opacity="0.55"/>
      <stop offset="1" stop-color="#f4d3b8" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="sunHalo" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#fff6de" stop-opacity="0.9"/>
      <stop offset="0.3" stop-color="#ffeccc" stop-opacity="0.45"/>
      <stop offset="1" stop-color="#ffe6c4" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="farFill" x1="0" y1="200" x2="0" y2="{HORIZON}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#b9b9cc"/>
      <stop offset="1" stop-color="#dcc9c4"/>
    </linearGradient>
    <linearGradient id="midFill" x1="0" y1="270" x2="0" y2="{HORIZON}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#96a3b7"/>
      <stop offset="1" stop-color="#c3bdc2"/>
    </linearGradient>
    <linearGradient id="nearFill" x1="0" y1="320" x2="0" y2="{HORIZON}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#6f8798"/>
      <stop offset="1" stop-color="#a2aab2"/>
    </linearGradient>
    <linearGradient id="hillFill" x1="0" y1="340" x2="0" y2="{HORIZON + 10}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#4d6a70"/>
      <stop offset="1" stop-color="#6d8486"/>
    </linearGradient>
    <linearGradient id="lake" x1="0" y1="{HORIZON}" x2="0" y2="{H}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#f1d9c2"/>
      <stop offset="0.3" stop-color="#d8d6d2"/>
      <stop offset="1" stop-color="#9fb6c0"/>
    </linearGradient>
    <linearGradient id="reflectFade" x1="0" y1="{HORIZON}" x2="0" y2="{H}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#fff" stop-opacity="0.6"/>
      <stop offset="1" stop-color="#fff" stop-opacity="0.08"/>
    </linearGradient>
    <mask id="reflectMask"><rect x="0" y="{HORIZON}" width="{W}" height="{H - HORIZON}" fill="url(#reflectFade)"/></mask>
    <linearGradient id="waterMist" x1="0" y1="{HORIZON - 30}" x2="0" y2="{HORIZON + 60}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#fff6ea" stop-opacity="0"/>
      <stop offset="0.45" stop-color="#fff6ea" stop-opacity="0.75"/>
      <stop offset="1" stop-color="#fff6ea" stop-opacity="0"/>
    </linearGradient>
    <filter id="blur1" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="1.2"/></filter>
    <filter id="blur3" x="-5%" y="-20%" width="110%" height="140%"><feGaussianBlur stdDeviation="2.5 3.5"/></filter>
    <filter id="blur14" x="-20%" y="-200%" width="140%" height="500%"><feGaussianBlur stdDeviation="14"/></filter>
    <filter id="blur18" x="-100%" y="-100%" width="300%" height="300%"><feGaussianBlur stdDeviation="18"/></filter>
    <filter id="soft" x="-2%" y="-10%" width="104%" height="120%"><feGaussianBlur stdDeviation="0.7"/></filter>
  </defs>

  <rect width="{W}" height="{H}" fill="url(#sky)"/>
  <rect width="{W}" height="{H}" fill="url(#dawnGlow)"/>
  <g filter="url(#blur14)" opacity="0.5">
    <ellipse cx="1240" cy="170" rx="260" ry="12" fill="#fff1e2"/>
    <ellipse cx="1660" cy="140" rx="210" ry="9" fill="#ffeede"/>
    <ellipse cx="1500" cy="215" rx="320" ry="10" fill="#fde6d2"/>
  </g>
  <g fill="none" stroke="#6b7684" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" opacity="0.55">
    <path d="M1238,232 q6,-5 11,0 q5,-5 11,0"/>
    <path d="M1268,220 q5,-4 9,0 q4,-4 9,0"/>
  </g>
  {sun_glow}

  <g id="land">
    <path d="{far_shore(rng, 420, 10)}" fill="#e2cfc8" opacity="0.8"/>
    <path d="{ridge_path(far)}" fill="url(#farFill)" opacity="0.78" filter="url(#soft)"/>
    {mist_bands}
    <path d="{ridge_path(mid)}" fill="url(#midFill)" opacity="0.86" filter="url(#soft)"/>
    <g filter="url(#blur14)">
      <rect x="980" y="{384 - LIFT}" width="1000" height="22" rx="11" fill="#fff6ec" opacity="0.6"/>
    </g>
    <path d="{ridge_path(near)}" fill="url(#nearFill)" opacity="0.92"/>
    <path d="{ridge_path(treeline)}" fill="#7f909a" opacity="0.5" filter="url(#soft)"/>
    <path d="{ridge_path(hill, HORIZON + 16)}" fill="url(#hillFill)"/>
    <path d="{pines}" fill="#3f5b61"/>
  </g>

  <rect x="0" y="{HORIZON}" width="{W}" height="{H - HORIZON}" fill="url(#lake)"/>
  <g mask="url(#reflectMask)">
    <use xlink:href="#land" transform="matrix(1 0 0 -1 0 {2 * HORIZON})" filter="url(#blur3)"/>
  </g>
  <ellipse cx="{sun_x}" cy="{(HORIZON + H) / 2 + 20}" rx="60" ry="160" fill="#fff4e0" opacity="0.35" filter="url(#blur14)"/>
  <g filter="url(#blur1)">
    {glitter(rng, sun_x, HORIZON + 2, '#fff8ea', 80, 60, 0.7)}
  </g>
  <g>
    {ripples(rng, 120, (0, W), (HORIZON + 8, H), '#ffffff', 0.22, bias=lambda r: 1920 * (r.random() ** 0.6))}
    {ripples(rng, 50, (900, W), (HORIZON + 30, H), '#7d97a3', 0.16)}
  </g>
  <rect x="0" y="{HORIZON - 30}" width="{W}" height="90" fill="url(#waterMist)"/>
  <g filter="url(#blur14)" opacity="0.7">
    <rect x="-40" y="{HORIZON + 28}" width="1500" height="18" rx="9" fill="#fff7ee" opacity="0.55"/>
    <rect x="1100" y="{HORIZON + 60}" width="900" height="14" rx="7" fill="#fff7ee" opacity="0.45"/>
  </g>
</svg>
'''
    (HERE / 'Dawn.svg').write_text(svg)


# ---------------------------------------------------------------- dusk

def dusk():
    rng = random.Random(1812)
    moon_x, moon_y = 1462, 214
    cabin_x, cabin_y = 1356, HORIZON + 7

    far = smooth(displaced(lifted(
        [(-20, 416), (700, 410), (960, 372), (1110, 262), (1260, 318), (1460, 336),
         (1640, 246), (1790, 222), (1940, 268)]), rng, 0.22), 2)
    mid = smooth(displaced(lifted(
        [(-20, 424), (900, 420), (1080, 352), (1230, 316), (1380, 360), (1560, 330),
         (1720, 304), (1940, 356)]), rng, 0.2), 2)
    near = smooth(displaced(lifted(
        [(1150, 440), (1260, 412), (1360, 424), (1480, 396), (1640, 372), (1800, 356),
         (1940, 334)]), rng, 0.12), 2)

    def near_y(x):
        for (ax, ay), (bx, by) in zip(near, near[1:]):
            if ax <= x <= bx:
                return ay + (by - ay) * (x - ax) / (bx - ax or 1)
        return HORIZON

    pines = trees(rng, 1420, 1940, lambda x: near_y(x) + 12, 30, 70, 12)
    pines_left = trees(rng, 1210, 1320, lambda x: near_y(x) + 10, 20, 44, 13)
    shore = f'M1150,{HORIZON + 14} L1150,{HORIZON} Q1260,{HORIZON - 12} 1340,{HORIZON - 5} ' \
            f'L1420,{HORIZON - 7} Q1480,{HORIZON - 4} 1540,{HORIZON} L1540,{HORIZON + 14} Z'

    stars = []
    for _ in range(260):
        x = rng.uniform(0, W)
        y = rng.uniform(0, 300) * rng.uniform(0.4, 1.0)
        r = rng.choice([0.6, 0.7, 0.8, 0.9, 1.1, 1.4])
        o = rng.uniform(0.25, 0.9) * (0.55 if x < 900 else 1.0) * (1 - y / 380)
        stars.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="#f4f6ff" opacity="{o:.2f}"/>')
    bright = []
    for _ in range(10):
        x, y = rng.uniform(1000, W), rng.uniform(20, 230)
        bright.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="1.6" fill="#fff" opacity="0.9"/>'
                      f'<circle cx="{x:.1f}" cy="{y:.1f}" r="5" fill="#dfe8ff" opacity="0.25" filter="url(#blur2)"/>')

    # the cabin: log walls, a gable roof, a chimney, two lit windows and a door
    cx, cy = cabin_x, cabin_y
    cabin = f'''
    <circle cx="{cx + 4}" cy="{cy - 14}" r="120" fill="url(#lampGlow)"/>
    <path d="M{cx - 30},{cy} L{cx - 30},{cy - 24} L{cx + 30},{cy - 24} L{cx + 30},{cy} Z" fill="#15202b"/>
    <path d="M{cx - 38},{cy - 22} L{cx},{cy - 50} L{cx + 38},{cy - 22} L{cx + 34},{cy - 20} L{cx},{cy - 45} L{cx - 34},{cy - 20} Z" fill="#0e1720"/>
    <path d="M{cx - 34},{cy - 21} L{cx},{cy - 46} L{cx + 34},{cy - 21} Z" fill="#1b2733"/>
    <rect x="{cx + 14}" y="{cy - 50}" width="8" height="18" fill="#0e1720"/>
    <rect x="{cx - 22}" y="{cy - 17}" width="12" height="10" rx="1" fill="#ffc978"/>
    <rect x="{cx + 8}" y="{cy - 17}" width="12" height="10" rx="1" fill="#ffbe62"/>
    <rect x="{cx - 22}" y="{cy - 17}" width="12" height="10" rx="1" fill="#ffd590" opacity="0.8" filter="url(#blur4)"/>
    <rect x="{cx + 8}" y="{cy - 17}" width="12" height="10" rx="1" fill="#ffcd80" opacity="0.8" filter="url(#blur4)"/>
    <line x1="{cx - 16}" y1="{cy - 17}" x2="{cx - 16}" y2="{cy - 7}" stroke="#3a2a1c" stroke-width="1"/>
    <line x1="{cx + 14}" y1="{cy - 17}" x2="{cx + 14}" y2="{cy - 7}" stroke="#3a2a1c" stroke-width="1"/>
    <rect x="{cx - 4}" y="{cy - 15}" width="8" height="15" fill="#0b121a"/>
    <ellipse cx="{cx - 2}" cy="{cy + 2}" rx="46" ry="5" fill="#ffb85c" opacity="0.18" filter="url(#blur4)"/>
    <path d="M{cx + 18},{cy - 52} q-6,-14 4,-26 q10,-12 2,-30" stroke="#9fb3c6" stroke-opacity="0.22" stroke-width="5" fill="none" stroke-linecap="round" filter="url(#blur4)"/>'''

    svg = f'''<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="{W}" height="{H}" viewBox="0 0 {W} {H}">
  <!-- A night lake with mountains, the moon and a lit cabin. Written by landscapes.py. -->
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="{HORIZON}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#0a1628"/>
      <stop offset="0.45" stop-color="#13294a"/>
      <stop offset="0.8" stop-color="#24426a"/>
      <stop offset="1" stop-color="#34557a"/>
    </linearGradient>
    <radialGradient id="moonHalo" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#e9efff" stop-opacity="0.5"/>
      <stop offset="0.25" stop-color="#c9d6f2" stop-opacity="0.2"/>
      <stop offset="1" stop-color="#9fb4dc" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="horizonGlow" cx="{moon_x - 100}" cy="{HORIZON}" r="900" gradientUnits="userSpaceOnUse"
        gradientTransform="translate({moon_x - 100} {HORIZON}) scale(1 0.4) translate(-{moon_x - 100} -{HORIZON})">
      <stop offset="0" stop-color="#6d8fb4" stop-opacity="0.55"/>
      <stop offset="1" stop-color="#4a6a92" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="moonFace" cx="0.42" cy="0.4" r="0.62">
      <stop offset="0" stop-color="#fffdf3"/>
      <stop offset="0.75" stop-color="#f1ecd8"/>
      <stop offset="1" stop-color="#ddd6bf"/>
    </radialGradient>
    <radialGradient id="lampGlow" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#ffbf6a" stop-opacity="0.42"/>
      <stop offset="0.35" stop-color="#ff9f4a" stop-opacity="0.13"/>
      <stop offset="1" stop-color="#ff9040" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="farFill" x1="0" y1="200" x2="0" y2="{HORIZON}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#4b6a8f"/>
      <stop offset="1" stop-color="#2b4463"/>
    </linearGradient>
    <linearGradient id="midFill" x1="0" y1="300" x2="0" y2="{HORIZON}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#233b58"/>
      <stop offset="1" stop-color="#1a2e48"/>
    </linearGradient>
    <linearGradient id="nearFill" x1="0" y1="330" x2="0" y2="{HORIZON + 10}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#13233a"/>
      <stop offset="1" stop-color="#0d1a2c"/>
    </linearGradient>
    <linearGradient id="lake" x1="0" y1="{HORIZON}" x2="0" y2="{H}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#2d4b6f"/>
      <stop offset="0.35" stop-color="#1a3152"/>
      <stop offset="1" stop-color="#0b182b"/>
    </linearGradient>
    <linearGradient id="reflectFade" x1="0" y1="{HORIZON}" x2="0" y2="{H}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#fff" stop-opacity="0.7"/>
      <stop offset="1" stop-color="#fff" stop-opacity="0.15"/>
    </linearGradient>
    <mask id="reflectMask"><rect x="0" y="{HORIZON}" width="{W}" height="{H - HORIZON}" fill="url(#reflectFade)"/></mask>
    <linearGradient id="waterMist" x1="0" y1="{HORIZON - 26}" x2="0" y2="{HORIZON + 50}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#7d9cc0" stop-opacity="0"/>
      <stop offset="0.5" stop-color="#7d9cc0" stop-opacity="0.28"/>
      <stop offset="1" stop-color="#7d9cc0" stop-opacity="0"/>
    </linearGradient>
    <filter id="blur1" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="1.4"/></filter>
    <filter id="blur2" x="-100%" y="-100%" width="300%" height="300%"><feGaussianBlur stdDeviation="2"/></filter>
    <filter id="blur3" x="-5%" y="-20%" width="110%" height="140%"><feGaussianBlur stdDeviation="2.5 3.5"/></filter>
    <filter id="blur4" x="-100%" y="-100%" width="300%" height="300%"><feGaussianBlur stdDeviation="3"/></filter>
    <filter id="blur14" x="-20%" y="-200%" width="140%" height="500%"><feGaussianBlur stdDeviation="14"/></filter>
    <filter id="soft" x="-2%" y="-10%" width="104%" height="120%"><feGaussianBlur stdDeviation="0.7"/></filter>
  </defs>

  <rect width="{W}" height="{H}" fill="url(#sky)"/>
  <rect width="{W}" height="{H}" fill="url(#horizonGlow)"/>
  <g>
    {''.join(stars)}
    {''.join(bright)}
  </g>
  <g filter="url(#blur14)" opacity="0.45">
    <ellipse cx="1300" cy="176" rx="300" ry="10" fill="#6f86a8"/>
    <ellipse cx="1720" cy="196" rx="220" ry="8" fill="#6f86a8"/>
  </g>
  <circle cx="{moon_x}" cy="{moon_y}" r="230" fill="url(#moonHalo)"/>
  <circle cx="{moon_x}" cy="{moon_y}" r="31" fill="url(#moonFace)"/>
  <g fill="#c9c1a6" opacity="0.35" filter="url(#blur2)">
    <circle cx="{moon_x - 9}" cy="{moon_y - 8}" r="7"/>
    <circle cx="{moon_x + 8}" cy="{moon_y + 5}" r="9"/>
    <circle cx="{moon_x - 5}" cy="{moon_y + 13}" r="4"/>
  </g>

  <g id="land">
    <path d="{far_shore(rng, 420, 8)}" fill="#2b4463" opacity="0.85"/>
    <path d="{ridge_path(far)}" fill="url(#farFill)" filter="url(#soft)"/>
    <g filter="url(#blur14)">
      <rect x="900" y="{352 - LIFT}" width="1100" height="22" rx="11" fill="#6d8bb0" opacity="0.32"/>
    </g>
    <path d="{ridge_path(mid)}" fill="url(#midFill)" filter="url(#soft)"/>
    <g filter="url(#blur14)">
      <rect x="1000" y="{398 - LIFT}" width="1000" height="18" rx="9" fill="#6d8bb0" opacity="0.3"/>
    </g>
    <path d="{ridge_path(near, HORIZON + 16)}" fill="url(#nearFill)"/>
    <path d="{shore}" fill="#0d1a2c"/>
    <path d="{pines_left}" fill="#0b1626"/>
    <path d="{pines}" fill="#091321"/>
    {cabin}
  </g>

  <rect x="0" y="{HORIZON}" width="{W}" height="{H - HORIZON}" fill="url(#lake)"/>
  <g mask="url(#reflectMask)">
    <use xlink:href="#land" transform="matrix(1 0 0 -1 0 {2 * HORIZON})" filter="url(#blur3)"/>
  </g>
  <ellipse cx="{moon_x}" cy="{(HORIZON + H) / 2 + 30}" rx="46" ry="150" fill="#dfe7f5" opacity="0.13" filter="url(#blur14)"/>
  <ellipse cx="{cabin_x}" cy="{HORIZON + 60}" rx="14" ry="70" fill="#ffc06a" opacity="0.12" filter="url(#blur14)"/>
  <g filter="url(#blur1)">
    {glitter(rng, moon_x, HORIZON + 3, '#e6ecf8', 70, 60, 0.55)}
    {glitter(rng, cabin_x - 2, HORIZON + 2, '#ffc06a', 16, 34, 0.7)}
  </g>
  <g>
    {ripples(rng, 110, (0, W), (HORIZON + 8, H), '#8aa6c8', 0.16, bias=lambda r: 1920 * (r.random() ** 0.6))}
  </g>
  <rect x="0" y="{HORIZON - 26}" width="{W}" height="76" fill="url(#waterMist)"/>
</svg>
'''
    (HERE / 'Dusk.svg').write_text(svg)


if __name__ == '__main__':
    dawn()
    dusk()

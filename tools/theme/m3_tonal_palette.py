#!/usr/bin/env python3
"""Material Design 3 light colour scheme ("tonal spot") from a seed colour.

Written from the published description of HCT (CAM16 hue and chroma, CIE L*
tone) and the tonal-spot scheme. Prints the roles as C++ constants; the
result is pasted into src/core/theme/app_colors.h.

Usage: m3_tonal_palette.py 0xFF0E6B6C
"""
import math
import sys

WHITE = (95.047, 100.0, 108.883)
SRGB_TO_XYZ = ((0.41233895, 0.35762064, 0.18051042),
               (0.2126, 0.7152, 0.0722),
               (0.01932141, 0.11916382, 0.95034478))
XYZ_TO_SRGB = ((3.2413774792388685, -1.5376652402851851, -0.49885366846268053),
               (-0.9691452513005321, 1.8758853451067872, 0.04156585616912061),
               (0.05562093689691305, -0.20395524564742123, 1.0571799111220335))
M16 = ((0.401288, 0.650173, -0.051461), (-0.250268, 1.204414, 0.045854), (-0.002079, 0.048952, 0.953127))
M16_INV = ((1.8620678, -1.0112547, 0.14918678), (0.38752654, 0.62144744, -0.00897398),
           (-0.0158415, -0.03412294, 1.0499644))


def mul(m, v):
    return tuple(sum(m[i][j] * v[j] for j in range(3)) for i in range(3))


def linearize(c8):
    c = c8 / 255.0
    return (c / 12.92 if c <= 0.040449936 else ((c + 0.055) / 1.055) ** 2.4) * 100.0


def delinearize(lin):
    c = lin / 100.0
    c = c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return max(0, min(255, round(c * 255.0)))


def y_from_lstar(l):
    return 100.0 * (((l + 16) / 116) ** 3 if l > 8 else l / 903.2962962962963)


def lstar_from_y(y):
    y = y / 100.0
    return 116 * y ** (1 / 3) - 16 if y > 216 / 24389 else 903.2962962962963 * y


class Viewing:
    def __init__(self):
        la = (200 / math.pi) * y_from_lstar(50) / 100
        bg = 50.0
        f, self.c, self.nc = 1.0, 0.69, 1.0
        rgb_w = mul(M16, WHITE)
        d = f * (1 - (1 / 3.6) * math.exp((-la - 42) / 92))
        d = max(0, min(1, d))
        self.rgb_d = tuple(d * (100 / w) + 1 - d for w in rgb_w)
        k = 1 / (5 * la + 1)
        k4 = k ** 4
        self.fl = k4 * la + 0.1 * (1 - k4) ** 2 * (5 * la) ** (1 / 3)
        self.n = y_from_lstar(bg) / WHITE[1]
        self.z = 1.48 + math.sqrt(self.n)
        self.nbb = 0.725 / self.n ** 0.2
        self.ncb = self.nbb
        af = [(self.fl * self.rgb_d[i] * rgb_w[i] / 100) ** 0.42 for i in range(3)]
        ra = [400 * a / (a + 27.13) for a in af]
        self.aw = (2 * ra[0] + ra[1] + 0.05 * ra[2]) * self.nbb
        self.fl_root = self.fl ** 0.25


VC = Viewing()


def cam16(argb):
    r, g, b = (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
    xyz = mul(SRGB_TO_XYZ, (linearize(r), linearize(g), linearize(b)))
    rgb = mul(M16, xyz)
    d = [VC.rgb_d[i] * rgb[i] for i in range(3)]
    af = [(VC.fl * abs(x) / 100) ** 0.42 for x in d]
    ra = [math.copysign(400 * af[i] / (af[i] + 27.13), d[i]) for i in range(3)]
    a = (11 * ra[0] - 12 * ra[1] + ra[2]) / 11
    bb = (ra[0] + ra[1] - 2 * ra[2]) / 9
    u = (20 * ra[0] + 20 * ra[1] + 21 * ra[2]) / 20
    p2 = (40 * ra[0] + 20 * ra[1] + ra[2]) / 20
    hue = math.degrees(math.atan2(bb, a)) % 360
    ac = p2 * VC.nbb
    j = 100 * (ac / VC.aw) ** (VC.c * VC.z)
    hp = hue + 360 if hue < 20.14 else hue
    e = 0.25 * (math.cos(math.radians(hp) + 2) + 3.8)
    p1 = 50000 / 13 * e * VC.nc * VC.ncb
    t = p1 * math.hypot(a, bb) / (u + 0.305)
    alpha = t ** 0.9 * (1.64 - 0.29 ** VC.n) ** 0.73
    return hue, alpha * math.sqrt(j / 100), j


def cam16_to_linear_rgb(j, c, h):
    alpha = 0 if c == 0 or j == 0 else c / math.sqrt(j / 100)
    t = (alpha / (1.64 - 0.29 ** VC.n) ** 0.73) ** (1 / 0.9)
    hr = math.radians(h)
    e = 0.25 * (math.cos(hr + 2) + 3.8)
    ac = VC.aw * (j / 100) ** (1 / VC.c / VC.z)
    p1 = e * (50000 / 13) * VC.nc * VC.ncb
    p2 = ac / VC.nbb
    gamma = 23 * (p2 + 0.305) * t / (23 * p1 + 11 * t * math.cos(hr) + 108 * t * math.sin(hr))
    a, b = gamma * math.cos(hr), gamma * math.sin(hr)
    ra = (460 * p2 + 451 * a + 288 * b) / 1403
    ga = (460 * p2 - 891 * a - 261 * b) / 1403
    ba = (460 * p2 - 220 * a - 6300 * b) / 1403

    def un(x):
        base = max(0, 27.13 * abs(x) / (400 - abs(x)))
        return math.copysign(1, x) * 100 / VC.fl * base ** (1 / 0.42)
    rc = (un(ra) / VC.rgb_d[0], un(ga) / VC.rgb_d[1], un(ba) / VC.rgb_d[2])
    xyz = mul(M16_INV, rc)
    return mul(XYZ_TO_SRGB, xyz), xyz[1]


def solve(hue, chroma, tone):
    """The colour of this hue and tone with the largest chroma up to `chroma` inside sRGB."""
    if tone <= 0.0001:
        return 0xFF000000
    if tone >= 99.9999:
        return 0xFFFFFFFF
    target_y = y_from_lstar(tone)

    def at(c):
        lo, hi = 0.0, 100.0
        for _ in range(60):
            mid = (lo + hi) / 2
            _, y = cam16_to_linear_rgb(mid, c, hue)
            lo, hi = (mid, hi) if y < target_y else (lo, mid)
        rgb, _ = cam16_to_linear_rgb((lo + hi) / 2, c, hue)
        return rgb

    def in_gamut(rgb):
        return all(-0.01 <= x <= 100.01 for x in rgb)
    best = at(0.0)
    if in_gamut(at(chroma)):
        best = at(chroma)
    else:
        lo, hi = 0.0, chroma
        for _ in range(40):
            mid = (lo + hi) / 2
            rgb = at(mid)
            if in_gamut(rgb):
                lo, best = mid, rgb
            else:
                hi = mid
    r, g, b = (delinearize(max(0, min(100, x))) for x in best)
    return 0xFF000000 | (r << 16) | (g << 8) | b


def main():
    seed = int(sys.argv[1], 16) if len(sys.argv) > 1 else 0xFF0E6B6C
    hue, chroma, _ = cam16(seed)
    # Tonal spot: primary keeps the seed hue at chroma 36, secondary 16,
    # tertiary turns the hue by 60 at chroma 24, neutrals 6 and 8, error 25/84.
    pal = {'p': (hue, 36), 's': (hue, 16), 't': ((hue + 60) % 360, 24),
           'n': (hue, 6), 'nv': (hue, 8), 'e': (25, 84)}

    def tone(key, t):
        h, c = pal[key]
        return solve(h, c, t)
    roles = [
        ('primary', 'p', 40), ('onPrimary', 'p', 100), ('primaryContainer', 'p', 90), ('onPrimaryContainer', 'p', 10),
        ('secondary', 's', 40), ('onSecondary', 's', 100), ('secondaryContainer', 's', 90),
        ('onSecondaryContainer', 's', 10),
        ('tertiary', 't', 40), ('onTertiary', 't', 100), ('tertiaryContainer', 't', 90),
        ('onTertiaryContainer', 't', 10),
        ('error', 'e', 40), ('onError', 'e', 100), ('errorContainer', 'e', 90), ('onErrorContainer', 'e', 10),
        ('surface', 'n', 98), ('onSurface', 'n', 10), ('surfaceVariant', 'nv', 90), ('onSurfaceVariant', 'nv', 30),
        ('surfaceDim', 'n', 87), ('surfaceBright', 'n', 98),
        ('surfaceContainerLowest', 'n', 100), ('surfaceContainerLow', 'n', 96), ('surfaceContainer', 'n', 94),
        ('surfaceContainerHigh', 'n', 92), ('surfaceContainerHighest', 'n', 90),
        ('outline', 'nv', 50), ('outlineVariant', 'nv', 80), ('shadow', 'n', 0), ('scrim', 'n', 0),
        ('inverseSurface', 'n', 20), ('onInverseSurface', 'n', 95), ('inversePrimary', 'p', 80),
    ]
    print('// seed 0x%08X: hue %.2f, chroma %.2f' % (seed, hue, chroma))
    for name, key, t in roles:
        print('    constexpr QRgb %s = 0x%08X;' % (name, tone(key, t)))


if __name__ == '__main__':
    main()

"""The 24 built-in art files of the editor kit: names, kinds, nominal sizes, and the SVG texts.

SVG outlines that the design meant as "stroke masked to the inside" are written as a stroke of half
the width, inset by a quarter of it, so they look the same with a reader that has no masks.
"""
import math


class KitRow:
    def __init__(self, name, w, h):
        self.name = name
        self.kind = name.rsplit(".", 1)[1]
        self.w = w
        self.h = h


KIT = [KitRow(*r) for r in [
    ("dropdown_arrow.png", 100, 100), ("icon_amp.svg", 55.44, 48.9598), ("icon_cab.svg", 48.96, 48.96),
    ("icon_fx_inner.svg", 20.16, 20.16), ("icon_pedal.svg", 32.4, 48.9595), ("icon_post.svg", 46.08, 48.9595),
    ("knob_ring_149.svg", 149, 149), ("knob_ring_65.svg", 65.34, 65.34), ("knob_ring_99.svg", 99, 99),
    ("mic_frame.svg", 356, 705), ("mic_off.svg", 44, 44), ("mic_on.svg", 44.001, 44.001),
    ("midi.png", 100, 100), ("phase.svg", 44, 44), ("preset_next.svg", 27.3887, 24.25),
    ("preset_prev.svg", 27.3887, 24.25), ("save.png", 100, 100), ("star_filled.svg", 38.0423, 36.1803),
    ("star_outline.svg", 38.0423, 36.1803), ("toggle_off.svg", 43.5596, 43.5596),
    ("toggle_on.svg", 43.5596, 43.5596), ("trash.png", 100, 100), ("tuning_fork.png", 100, 100),
    ("velmor_logo.png", 220, 169),
]]
KIT_BY_NAME = {r.name: r for r in KIT}
ICONS_WITH_LIT_GROUP = ["icon_cab.svg", "icon_fx_inner.svg", "icon_pedal.svg", "icon_post.svg"]

STAR = [(19.0211, 0), (23.5114, 13.8197), (38.0423, 13.8197), (26.2866, 22.3607), (30.7768, 36.1803),
        (19.0211, 27.6393), (7.26542, 36.1803), (11.7557, 22.3607), (0, 13.8197), (14.5308, 13.8197)]


def _n(v):
    s = ("%.4f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def _svg(row, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s" fill="none">\n%s\n</svg>\n'
            % (_n(row.w), _n(row.h), _n(row.w), _n(row.h), body))


def _circle_path(cx, cy, r, clockwise=True):
    s = 1 if clockwise else 0
    return "M%s %sA%s %s 0 1 %d %s %sA%s %s 0 1 %d %s %sZ" % (
        _n(cx - r), _n(cy), _n(r), _n(r), s, _n(cx + r), _n(cy), _n(r), _n(r), s, _n(cx - r), _n(cy))


def _rrect_path(x, y, w, h, r):
    return ("M%s %sH%sQ%s %s %s %sV%sQ%s %s %s %sH%sQ%s %s %s %sV%sQ%s %s %s %sZ" % (
        _n(x + r), _n(y), _n(x + w - r), _n(x + w), _n(y), _n(x + w), _n(y + r), _n(y + h - r),
        _n(x + w), _n(y + h), _n(x + w - r), _n(y + h), _n(x + r), _n(x), _n(y + h), _n(x), _n(y + h - r),
        _n(y + r), _n(x), _n(y), _n(x + r), _n(y)))


def _poly_path(pts):
    return "M" + "L".join("%s %s" % (_n(x), _n(y)) for x, y in pts) + "Z"


def _inset_polygon(pts, d):
    """Offset a simple polygon inwards by d (clockwise in screen coordinates)."""
    n = len(pts)
    lines = []
    for i in range(n):
        (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % n]
        ex, ey = x2 - x1, y2 - y1
        ln = math.hypot(ex, ey)
        nx, ny = -ey / ln, ex / ln          # inward normal for clockwise screen polygons
        lines.append(((x1 + nx * d, y1 + ny * d), (ex, ey)))
    out = []
    for i in range(n):
        (p, r), (q, s) = lines[i - 1], lines[i]
        den = r[0] * s[1] - r[1] * s[0]
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / den
        out.append((p[0] + t * r[0], p[1] + t * r[1]))
    return out


def _arc_band(cx, cy, r0, r1, a0, a1, steps=24):
    """Closed ring segment between radii r0 < r1 from angle a0 to a1 (degrees, 0 = up, clockwise)."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + r1 * math.sin(a), cy - r1 * math.cos(a)))
    for i in range(steps, -1, -1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + r0 * math.sin(a), cy - r0 * math.cos(a)))
    return pts


def svg_text(name):
    row = KIT_BY_NAME[name]
    W, H = row.w, row.h
    if name.startswith("knob_ring_"):
        r, sw = {"knob_ring_149.svg": (73, 3), "knob_ring_65.svg": (31.47, 2.4), "knob_ring_99.svg": (48.5, 2)}[name]
        return _svg(row, '<circle cx="%s" cy="%s" r="%s" stroke="white" stroke-width="%s" opacity="0.6"/>'
                    % (_n(W / 2), _n(H / 2), _n(r), _n(sw)))
    if name == "icon_amp.svg":
        sw = 1.3824
        body = ['<path d="%s" stroke="white" stroke-width="%s"/>' % (_rrect_path(0.6912, 9.6, 54.0576, 38.6686, 4.2), _n(sw)),
                '<path d="%s" stroke="white" stroke-width="%s"/>' % (_rrect_path(17.28, 0.6912, 20.88, 8.9088, 2.6), _n(sw))]
        for i in range(4):
            body.append('<circle cx="%s" cy="38.4" r="2.3" fill="white"/>' % _n(12.2 + i * 10.35))
        return _svg(row, "\n".join(body))
    if name == "icon_cab.svg":
        sw = 1.3824
        parts = ['<path d="%s" stroke="white" stroke-width="%s"/>' % (_rrect_path(0.6912, 0.6912, 47.5776, 47.5776, 3.6), _n(sw))]
        for cx in (14.4, 34.56):
            for cy in (14.4, 34.56):
                parts.append('<circle cx="%s" cy="%s" r="8.3" stroke="white" stroke-width="%s"/>' % (_n(cx), _n(cy), _n(sw)))
                parts.append('<circle cx="%s" cy="%s" r="2.1" fill="white"/>' % (_n(cx), _n(cy)))
        return _svg(row, '<g opacity="0.4">\n%s\n</g>' % "\n".join(parts))
    if name == "icon_fx_inner.svg":
        heights = [8.64, 15.84, 20.16, 12.96, 6.48]
        parts = []
        for i, h in enumerate(heights):
            x = 0.36 + i * 4.0
            parts.append('<path d="%s" fill="white"/>' % _rrect_path(x, (H - h) / 2, 3.36, h, 1.68))
        return _svg(row, '<g opacity="0.4">\n%s\n</g>' % "\n".join(parts))
    if name == "icon_pedal.svg":
        sw = 1.3824
        parts = ['<path d="%s" stroke="white" stroke-width="%s"/>' % (_rrect_path(0.6912, 0.6912, 31.0176, 47.5771, 4.2), _n(sw)),
                 '<circle cx="9.72" cy="11.5" r="3.6" fill="white"/>',
                 '<circle cx="22.68" cy="11.5" r="3.6" fill="white"/>',
                 '<circle cx="16.2" cy="36.0" r="5.4" fill="white"/>']
        return _svg(row, '<g opacity="0.4">\n%s\n</g>' % "\n".join(parts))
    if name == "icon_post.svg":
        sw = 1.3824
        parts = ['<path d="%s" stroke="white" stroke-width="%s"/>' % (_rrect_path(0.6912, 0.6912, 44.6976, 47.5771, 3.6), _n(sw))]
        for i, cap in enumerate([30.0, 18.0, 25.0]):
            x = 11.52 + i * 11.52
            parts.append('<path d="%s" fill="white"/>' % _rrect_path(x - 0.9, 7.2, 1.8, 34.56, 0.9))
            parts.append('<path d="%s" fill="white"/>' % _rrect_path(x - 4.6, cap - 2.6, 9.2, 5.2, 1.4))
        return _svg(row, '<g opacity="0.4">\n%s\n</g>' % "\n".join(parts))
    if name == "mic_frame.svg":
        # frame with gaps where the enable and phase symbols cross its top and bottom edges
        r, x0, y0, x1, y1 = 15, 1, 1, W - 1, H - 1
        g0, g1 = W / 2 - 30, W / 2 + 30
        d = ("M%s %sH%sQ%s %s %s %sV%sQ%s %s %s %sH%s "
             "M%s %sH%sQ%s %s %s %sV%sQ%s %s %s %sH%s") % (
            _n(g0), _n(y0), _n(x0 + r), _n(x0), _n(y0), _n(x0), _n(y0 + r), _n(y1 - r), _n(x0), _n(y1), _n(x0 + r), _n(y1), _n(g0),
            _n(g1), _n(y0), _n(x1 - r), _n(x1), _n(y0), _n(x1), _n(y0 + r), _n(y1 - r), _n(x1), _n(y1), _n(x1 - r), _n(y1), _n(g1))
        return _svg(row, '<path d="%s" stroke="white" stroke-width="2" opacity="0.26"/>' % d)
    if name in ("mic_off.svg", "toggle_off.svg"):
        r = W / 2 - 0.8
        return _svg(row, '<circle cx="%s" cy="%s" r="%s" stroke="white" stroke-width="1.6" opacity="0.6"/>'
                    % (_n(W / 2), _n(H / 2), _n(r)))
    if name == "mic_on.svg":
        c = W / 2
        glyph = [_rrect_path(c - 5, 9.5, 10, 16, 5)]
        glyph.append(_poly_path(_arc_band(c, 19.5, 7.6, 9.6, 112, 248)))
        glyph.append(_rrect_path(c - 1, 29.6, 2, 4.6, 0.5))
        glyph.append(_rrect_path(c - 5.5, 34.2, 11, 2, 1))
        d = _circle_path(c, c, W / 2) + " " + " ".join(glyph)
        return _svg(row, '<path d="%s" fill="white" fill-rule="evenodd" opacity="0.8"/>' % d)
    if name == "toggle_on.svg":
        c = W / 2
        arc = _arc_band(c, c + 1.0, 8.4, 11.0, 38, 322)
        bar = _rrect_path(c - 1.3, c - 12.8, 2.6, 11.6, 1.3)
        d = _circle_path(c, c, W / 2) + " " + _poly_path(arc) + " " + bar
        return _svg(row, '<path d="%s" fill="white" fill-rule="evenodd" opacity="0.8"/>' % d)
    if name == "phase.svg":
        c = W / 2
        parts = ['<circle cx="%s" cy="%s" r="%s" stroke="white" stroke-width="1.6"/>' % (_n(c), _n(c), _n(c - 0.8)),
                 '<circle cx="%s" cy="%s" r="8.2" stroke="white" stroke-width="2.2"/>' % (_n(c), _n(c)),
                 '<path d="M%s %sL%s %s" stroke="white" stroke-width="2.2" stroke-linecap="round"/>'
                 % (_n(c - 10.5), _n(c + 10.5), _n(c + 10.5), _n(c - 10.5))]
        return _svg(row, '<g opacity="0.6">\n%s\n</g>' % "\n".join(parts))
    if name in ("preset_next.svg", "preset_prev.svg"):
        # rounded triangle pointing up; the preset bar turns it to face left or right
        r = 3.0
        a, b, cc = (W / 2, 0.0), (W, H), (0.0, H)
        def towards(p, q, t):
            dx, dy = q[0] - p[0], q[1] - p[1]
            ln = math.hypot(dx, dy)
            return (p[0] + dx / ln * t, p[1] + dy / ln * t)
        pts = []
        for p, prev, nxt in [(a, cc, b), (b, a, cc), (cc, b, a)]:
            pts.append((towards(p, prev, r), p, towards(p, nxt, r)))
        d = "M%s %s" % (_n(pts[0][2][0]), _n(pts[0][2][1]))
        for i in (1, 2, 0):
            s, p, e = pts[i]
            d += "L%s %sQ%s %s %s %s" % (_n(s[0]), _n(s[1]), _n(p[0]), _n(p[1]), _n(e[0]), _n(e[1]))
        d += "Z"
        return _svg(row, '<path d="%s" fill="#D9D9D9" opacity="0.45"/>' % d)
    if name == "star_filled.svg":
        return _svg(row, '<path d="%s" fill="#D9D9D9"/>' % _poly_path(STAR))
    if name == "star_outline.svg":
        return _svg(row, '<path d="%s" stroke="#D9D9D9" stroke-width="1" stroke-linejoin="miter" opacity="0.5"/>'
                    % _poly_path(_inset_polygon(STAR, 0.5)))
    raise KeyError(name)

"""Flat artwork drawn with Pillow: the kit's PNG symbols, the logo, captions, small legacy buttons."""
import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIRS = ["/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
             "/usr/share/fonts/truetype/dejavu"]
FONTS = {"bold": ["LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"],
         "regular": ["LiberationSans-Regular.ttf", "DejaVuSans.ttf"],
         "condensed": ["DejaVuSansCondensed-Bold.ttf", "LiberationSansNarrow-Bold.ttf", "LiberationSans-Bold.ttf"],
         "serif": ["LiberationSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"]}
SS = 8  # supersampling factor of the vector-like drawings


def font_path(style):
    for n in FONTS[style]:
        for d in FONT_DIRS:
            p = os.path.join(d, n)
            if os.path.exists(p):
                return p
    raise FileNotFoundError(style)


def font(style, size):
    return ImageFont.truetype(font_path(style), int(round(size)))


class Canvas:
    """A supersampled coverage mask; coordinates are in output pixels."""

    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.mask = Image.new("L", (w * ss, h * ss), 0)
        self.d = ImageDraw.Draw(self.mask)

    def _p(self, pts):
        return [(x * self.ss, y * self.ss) for x, y in pts]

    def poly(self, pts, fill=255):
        self.d.polygon(self._p(pts), fill=fill)

    def line(self, pts, width, fill=255, round_caps=True):
        s = self.ss
        self.d.line(self._p(pts), fill=fill, width=int(round(width * s)), joint="curve")
        if round_caps:
            for x, y in (pts[0], pts[-1]):
                self.circle(x, y, width / 2, fill=fill)

    def circle(self, cx, cy, r, fill=255):
        s = self.ss
        self.d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s], fill=fill)

    def ring(self, cx, cy, r, width, fill=255):
        s = self.ss
        self.d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s], outline=fill,
                       width=int(round(width * s)))

    def rrect(self, x, y, w, h, r, fill=255, outline=None, width=0):
        s = self.ss
        box = [x * s, y * s, (x + w) * s, (y + h) * s]
        if outline is None:
            self.d.rounded_rectangle(box, radius=r * s, fill=fill)
        else:
            self.d.rounded_rectangle(box, radius=r * s, outline=outline, width=int(round(width * s)))

    def text(self, x, y, s, style, size, fill=255, anchor="mm", spacing=0):
        f = font(style, size * self.ss)
        if not spacing:
            self.d.text((x * self.ss, y * self.ss), s, font=f, fill=fill, anchor=anchor)
            return
        widths = [f.getlength(ch) for ch in s]
        total = sum(widths) + spacing * self.ss * (len(s) - 1)
        cx = x * self.ss - total / 2 if anchor[0] == "m" else x * self.ss
        for ch, wd in zip(s, widths):
            self.d.text((cx, y * self.ss), ch, font=f, fill=fill, anchor="l" + anchor[1])
            cx += wd + spacing * self.ss

    def coverage(self):
        return self.mask.resize((self.w, self.h), Image.LANCZOS)

    def image(self, colour, alpha=1.0):
        a = self.coverage()
        if alpha != 1.0:
            a = a.point(lambda v: int(round(v * alpha)))
        img = Image.new("RGBA", (self.w, self.h), colour + (0,))
        img.putalpha(a)
        return img


WHITE = (255, 255, 255)


def save_png(img, path, mode="RGBA"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if img.mode != mode:
        img = img.convert(mode)
    if mode == "RGBA":
        # fully transparent pixels carry no colour: that keeps files small and output stable
        a = img.getchannel("A")
        black = Image.new("RGBA", img.size, (0, 0, 0, 0))
        img = Image.composite(img, black, a.point(lambda v: 255 if v else 0))
    if os.environ.get("ARTFORGE_DRAFT") and img.size[0] * img.size[1] > 20000:
        # draft files only stand in for the final art: fewer colours keep them small
        img = img.quantize(256, method=Image.FASTOCTREE).convert(mode)
    img.save(path, "PNG", optimize=True)


# ------------------------------------------------------------------ the kit's PNG symbols

def kit_dropdown_arrow():
    c = Canvas(100, 100)
    c.line([(26, 38), (50, 62), (74, 38)], 9)
    return c.image(WHITE)


def kit_midi():
    c = Canvas(100, 100)
    c.ring(50, 50, 40, 7)
    for a in (-90, -45, 0, 45, 90):
        r = math.radians(a)
        c.circle(50 + 23 * math.sin(r), 50 - 23 * math.cos(r) + 6, 5.2)
    c.rrect(43, 84, 14, 8, 2)
    return c.image(WHITE)


def kit_save():
    c = Canvas(100, 100)
    c.line([(16, 62), (16, 84), (84, 84), (84, 62)], 7)
    c.line([(50, 14), (50, 62)], 7)
    c.line([(30, 44), (50, 64), (70, 44)], 7)
    return c.image(WHITE)


def kit_trash():
    c = Canvas(100, 100)
    c.line([(18, 26), (82, 26)], 7)
    c.line([(38, 24), (38, 14), (62, 14), (62, 24)], 6, round_caps=False)
    c.line([(26, 34), (31, 86), (69, 86), (74, 34)], 7)
    for x in (42, 58):
        c.line([(x, 42), (x, 76)], 5)
    return c.image(WHITE)


def kit_tuning_fork():
    c = Canvas(100, 100)
    c.line([(36, 10), (36, 48)], 8)
    c.line([(64, 10), (64, 48)], 8)
    c.d.arc([28 * SS, 26 * SS, 72 * SS, 70 * SS], 0, 180, fill=255, width=8 * SS)
    c.line([(50, 70), (50, 90)], 8)
    return c.image(WHITE)


def velmor_mark(c, cx, top, size, fill=255):
    """The maker's mark: a V cut from two blades with a notch, over a short bar."""
    s = size
    left = [(cx - 0.50 * s, top), (cx - 0.30 * s, top), (cx, top + 0.78 * s), (cx - 0.10 * s, top + 1.0 * s)]
    right = [(cx + 0.50 * s, top), (cx + 0.30 * s, top), (cx + 0.02 * s, top + 0.76 * s), (cx + 0.12 * s, top + 1.0 * s)]
    c.poly(left, fill)
    c.poly([right[0], right[1], right[2], (cx + 0.06 * s, top + 0.92 * s), right[3]], fill)
    c.poly([(cx - 0.18 * s, top), (cx + 0.18 * s, top), (cx, top + 0.42 * s)], fill)


def kit_logo(w=220, h=169):
    c = Canvas(w, h)
    velmor_mark(c, w / 2, 8 * h / 169, 78 * h / 169)
    c.text(w / 2, 118 * h / 169, "VELMOR", "bold", 34 * h / 169, spacing=5 * h / 169)
    c.rrect(w / 2 - 60 * h / 169, 140 * h / 169, 120 * h / 169, 2.2 * h / 169, 1)
    c.text(w / 2, 156 * h / 169, "SOUND", "regular", 17 * h / 169, spacing=9 * h / 169)
    return c.image(WHITE)


KIT_PNG = {"dropdown_arrow.png": kit_dropdown_arrow, "midi.png": kit_midi, "save.png": kit_save,
           "trash.png": kit_trash, "tuning_fork.png": kit_tuning_fork, "velmor_logo.png": kit_logo}


# ------------------------------------------------------------------ legacy and clean pictures

def caption(text, w, h, lines=None):
    """A caption printed light on the cabinet selector buttons."""
    c = Canvas(w, h)
    lines = lines or [text]
    size = h * (0.78 if len(lines) == 1 else 0.36)
    for i, ln in enumerate(lines):
        y = h / 2 if len(lines) == 1 else h * (0.3 + 0.42 * i)
        c.text(w / 2, y, ln, "bold", size, spacing=size * 0.08)
    glyph = c.coverage()
    shadow = glyph.filter(ImageFilter.GaussianBlur(0.8))
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    dark = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    dark.putalpha(shadow.point(lambda v: int(v * 0.7)))
    out.alpha_composite(dark, (0, 1))
    ink = Image.new("RGBA", (w, h), (236, 232, 222, 0))
    ink.putalpha(glyph)
    out.alpha_composite(ink)
    return out


def glass_button(w, h, state, draw_glyph):
    """Small dark glass button with a light glyph; state: normal, hover, clicked."""
    lift = {"normal": 1.0, "hover": 1.25, "clicked": 0.7}[state]
    base = Canvas(w, h)
    base.rrect(0.5, 0.5, w - 1, h - 1, min(w, h) * 0.22)
    body = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    grad = Image.linear_gradient("L").resize((w, h))
    top, bottom = int(58 * lift), int(24 * lift)
    shade = grad.point(lambda v: int(top + (bottom - top) * v / 255))
    fill = Image.merge("RGBA", (shade, shade, shade, base.coverage()))
    body.alpha_composite(fill)
    g = Canvas(w, h)
    draw_glyph(g, w, h)
    tone = int(min(255, 200 * lift))
    body.alpha_composite(g.image((tone, tone, tone)))
    return body


def _arrow(direction):
    def draw(g, w, h):
        s = w / 35
        if direction == "left":
            g.poly([(22 * s, 9 * s), (22 * s, 26 * s), (10 * s, 17.5 * s)])
        else:
            g.poly([(13 * s, 9 * s), (13 * s, 26 * s), (25 * s, 17.5 * s)])
    return draw


def _cross(g, w, h):
    s = w / 35
    g.line([(11 * s, 11 * s), (24 * s, 24 * s)], 3 * s)
    g.line([(24 * s, 11 * s), (11 * s, 24 * s)], 3 * s)


def _tray(g, w, h):
    s = w / 36
    g.line([(10 * s, 22 * s), (10 * s, 27 * s), (26 * s, 27 * s), (26 * s, 22 * s)], 2.6 * s)
    g.line([(18 * s, 8 * s), (18 * s, 21 * s)], 2.6 * s)
    g.line([(13 * s, 16 * s), (18 * s, 21 * s), (23 * s, 16 * s)], 2.6 * s)


def _gear(g, w, h):
    cx, cy = w / 2, h / 2
    teeth = 8
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = w * (0.42 if (i % 4) in (0, 1) else 0.31)
        pts.append((cx + r * math.cos(a + math.pi / (teeth * 4)), cy + r * math.sin(a + math.pi / (teeth * 4))))
    g.poly(pts)
    g.circle(cx, cy, w * 0.13, fill=0)


def legacy_button(stem, state, w, h):
    glyph = {"left": _arrow("left"), "right": _arrow("right"), "remove": _cross, "save": _tray}[stem]
    return glass_button(w, h, state, glyph)


def settings_button(state):
    lift = {"normal": 0.72, "hover": 0.95, "clicked": 0.5}[state]
    g = Canvas(28, 28)
    _gear(g, 28, 28)
    cov = g.coverage()
    tone = int(235 * lift)
    out = Image.new("RGBA", (28, 28), (0, 0, 0, 0))
    sh = Image.new("RGBA", (28, 28), (0, 0, 0, 0))
    sh.putalpha(cov.filter(ImageFilter.GaussianBlur(0.9)).point(lambda v: int(v * 0.6)))
    out.alpha_composite(sh, (0, 1))
    ink = Image.new("RGBA", (28, 28), (tone, tone, tone, 0))
    ink.putalpha(cov)
    out.alpha_composite(ink)
    return out


def preset_bar(state, w=486, h=77):
    lift = {"normal": 1.0, "hover": 1.2, "clicked": 0.8}[state]
    c = Canvas(w, h)
    c.rrect(1, 1, w - 2, h - 2, 15)
    grad = Image.linear_gradient("L").resize((w, h))
    shade = grad.point(lambda v: int((46 - 24 * v / 255) * lift))
    img = Image.merge("RGBA", (shade, shade, shade, c.coverage().point(lambda v: int(v * 0.85))))
    rim = Canvas(w, h)
    rim.rrect(1, 1, w - 2, h - 2, 15, outline=255, width=1.2)
    img.alpha_composite(rim.image((120, 120, 120), 0.6))
    arr = Canvas(w, h)
    arr.line([(w - 44, h / 2 - 5), (w - 34, h / 2 + 5), (w - 24, h / 2 - 5)], 3)
    img.alpha_composite(arr.image((200, 200, 200), 0.8))
    return img


def logo_button(state):
    img = kit_logo(129, 99)
    a = img.getchannel("A").point(lambda v: int(v * {"normal": 0.6, "hover": 0.85, "clicked": 1.0}[state]))
    img.putalpha(a)
    return img


def page_text(text):
    c = Canvas(200, 40)
    c.text(100, 20, text, "bold", 22, spacing=3)
    return c.image((230, 230, 230))


def panel_button(on):
    w = h = 99
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    c.rrect(4, 4, 91, 91, 16)
    v = 70 if on else 40
    img.alpha_composite(c.image((v, v, v), 0.9))
    rim = Canvas(w, h)
    rim.rrect(4, 4, 91, 91, 16, outline=255, width=2)
    img.alpha_composite(rim.image((255, 255, 255), 0.7 if on else 0.25))
    return img


def clean_picture(stem, on):
    """Clean-style page pictures (90 x 82): white glyphs, dimmer when off."""
    c = Canvas(90, 82)
    if stem == "cab":
        c.rrect(22, 13, 46, 56, 4, outline=255, width=4)
        c.ring(45, 33, 10, 3.5)
        c.ring(45, 55, 8, 3.5)
    elif stem == "dot":
        c.circle(45, 41, 12)
    elif stem == "icon0":
        c.rrect(29, 11, 32, 60, 5, outline=255, width=4)
        c.circle(38, 24, 4)
        c.circle(52, 24, 4)
        c.circle(45, 54, 7)
    elif stem == "icon1":
        c.rrect(12, 20, 66, 44, 6, outline=255, width=4)
        c.rrect(32, 11, 26, 11, 3, outline=255, width=3)
        for i in range(4):
            c.circle(24 + i * 14, 52, 3.4)
    elif stem == "icon2":
        for i, hh in enumerate([20, 36, 46, 30, 16]):
            c.rrect(22 + i * 10, 41 - hh / 2, 6, hh, 3)
    elif stem == "icon3":
        c.line([(38, 12), (38, 38)], 5)
        c.line([(52, 12), (52, 38)], 5)
        c.d.arc([33 * SS, 26 * SS, 57 * SS, 50 * SS], 0, 180, fill=255, width=5 * SS)
        c.line([(45, 50), (45, 70)], 5)
    elif stem == "ring":
        c.ring(45, 41, 22, 5)
    elif stem == "switch":
        c.rrect(20, 29, 50, 24, 12, outline=255, width=4)
        c.circle(58 if on else 32, 41, 8)
    elif stem == "vertical":
        c.rrect(39, 10, 12, 62, 6, outline=255, width=4)
        c.circle(45, 24 if on else 58, 7)
    return c.image(WHITE, 0.95 if on else 0.68)


def tuner_faceplate():
    w, h = 1800, 180
    c = Canvas(w, h, ss=2)
    c.rrect(1, 1, w - 2, h - 2, 15)
    grad = Image.linear_gradient("L").resize((w, h))
    shade = grad.point(lambda v: int(38 - 20 * v / 255))
    img = Image.merge("RGBA", (shade, shade, shade, c.coverage().point(lambda v: int(v * 0.62))))
    rim = Canvas(w, h, ss=2)
    rim.rrect(1, 1, w - 2, h - 2, 15, outline=255, width=1.5)
    img.alpha_composite(rim.image((76, 76, 76)))
    ticks = Canvas(w, h, ss=2)
    for i in range(101):
        x = 898 + 10 * (i - 50) + 2
        th = 84 if i % 10 == 0 else (64 if i % 5 == 0 else 46)
        ticks.rrect(x - 2, 90 - th / 2, 4, th, 2)
    img.alpha_composite(ticks.image((255, 255, 255), 0.12))
    return img


# ------------------------------------------------------------------ shadows

def soft_shadow(mask, size, offset, blur, opacity, spread=0):
    """A black shadow of `mask` (L image placed at `offset` inside a canvas of `size`)."""
    canvas = Image.new("L", size, 0)
    canvas.paste(mask, (int(round(offset[0])), int(round(offset[1]))))
    if spread:
        canvas = canvas.filter(ImageFilter.MaxFilter(spread * 2 + 1))
    if blur:
        canvas = canvas.filter(ImageFilter.GaussianBlur(blur))
    canvas = canvas.point(lambda v: int(round(v * opacity)))
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    out.putalpha(canvas)
    return out

"""Turns raw renders into the shipped files: strips, keyed heads, baked shadows, contact shadows."""
import colorsys
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from korvex_art import files, flat, pages as PG, kit
from korvex_art.devices import DEVICES, STRIPS
from korvex_art.model import archive_path

save = flat.save_png


def rawdir(raw, job):
    return os.path.join(raw, job.replace(":", "_").replace("/", "_").replace(" ", "_"))


def load(path, size=None):
    if not os.path.exists(path):
        return None
    img = Image.open(path).convert("RGBA")
    if size and img.size != tuple(size):
        img = img.resize(tuple(size), Image.LANCZOS)
    return img


def stack(frames, columns=1):
    w, h = frames[0].size
    rows = -(-len(frames) // columns)
    out = Image.new("RGBA", (w * columns, h * rows), (0, 0, 0, 0))
    for i, f in enumerate(frames):
        out.paste(f, ((i % columns) * w, (i // columns) * h))
    return out


def cells(img, frames, columns=1):
    rows = -(-frames // columns)
    w, h = img.size[0] // columns, img.size[1] // rows
    return [img.crop(((i % columns) * w, (i // columns) * h, (i % columns + 1) * w, (i // columns + 1) * h))
            for i in range(frames)]


# ------------------------------------------------------------------ flat art

def flat_art(res):
    for name, fn in flat.KIT_PNG.items():
        save(fn(), os.path.join(res, "designkit", name))
    lg = os.path.join(res, "assets", "main", "legacy")
    for n, w, h, lines in [("CAB A", 81, 17, None), ("CAB B", 80, 17, None), ("CAB C", 80, 17, None),
                           ("CAB OFF", 52, 44, ["CAB", "OFF"]), ("IR", 52, 44, ["USER", "IR"])]:
        save(flat.caption(n, w, h, lines), os.path.join(lg, n + ".png"))
    for stem, w, h in [("left", 35, 35), ("right", 35, 35), ("remove", 35, 35), ("save", 36, 36)]:
        for suf, st in [("", "normal"), ("Clicked", "clicked"), ("Hover", "hover")]:
            save(flat.legacy_button(stem, st, w, h), os.path.join(lg, stem + suf + ".png"))
    for suf, st in [("", "normal"), ("Clicked", "clicked"), ("Hover", "hover")]:
        save(flat.settings_button(st), os.path.join(lg, "settings" + suf + ".png"))
        save(flat.preset_bar(st), os.path.join(lg, "open" + suf + ".png"))
    for n, st in [("logo", "normal"), ("logo_clicked", "clicked"), ("logo_hover", "hover")]:
        save(flat.logo_button(st), os.path.join(lg, n + ".png"))
    for n in ["amp", "fx", "pedal", "tuner"]:
        save(flat.page_text(n.upper()), os.path.join(lg, "page_text_%s.png" % n))
    save(flat.panel_button(False), os.path.join(lg, "panel_button_off.png"))
    save(flat.panel_button(True), os.path.join(lg, "panel_button_on.png"))
    save(flat.preset_bar("normal"), os.path.join(res, "assets", "main", "revision", "common", "preset_open.png"))
    save(flat.tuner_faceplate(), os.path.join(res, "assets", "main", "extras", "TunerFaceplate.png"))
    for stem in ["cab", "dot", "icon0", "icon1", "icon2", "icon3", "ring", "switch", "vertical"]:
        for st in ["off", "on"]:
            save(flat.clean_picture(stem, st == "on"), os.path.join(res, "assets", "main", "extras", "clean", "%s_%s.png" % (stem, st)))


# ------------------------------------------------------------------ renders -> files

def out_path(res, container, asset):
    return os.path.join(res, archive_path(container, asset))


def do_panel(res, raw, d):
    r = rawdir(raw, "panel:" + d.name)
    base = load(os.path.join(r, "base.png"), d.size)
    if base is None:
        return False
    save(base, out_path(res, d.container, d.asset("base.png")))
    for c in d.controls:
        if not c.own_asset:
            continue
        size = (c.render_bounds[2], c.render_bounds[3])
        frames = [load(os.path.join(r, "controls", "%s_%d.png" % (c.key, f)), size) for f in range(c.frames)]
        frames = [glow(f, c) for f in frames]
        save(stack(frames), out_path(res, d.container, d.control_asset(c)))
        if c.momentary:
            mf = [load(os.path.join(r, "momentary", "%s_%d.png" % (c.key, f)), size) for f in range(c.momentary[1])]
            save(stack([glow(f, c) for f in mf]), out_path(res, d.container, d.momentary_asset(c)))
    return True


def glow(img, c):
    """A soft halo around lit LED lenses, kept inside the cell."""
    if c.kind != "led" and c.look.get("style") not in ("button", "rocker"):
        return img
    r, g, b, a = img.split()
    lum = Image.merge("RGB", (r, g, b)).convert("HSV").split()
    hot = ImageChops.multiply(lum[2].point(lambda v: 255 if v > 235 else 0), lum[1].point(lambda v: 255 if v > 60 else 0))
    if hot.getbbox() is None:
        return img
    halo_a = hot.filter(ImageFilter.GaussianBlur(max(1.5, img.size[0] / 10))).point(lambda v: int(min(255, v * 1.6)))
    col = img.convert("RGB").filter(ImageFilter.GaussianBlur(2))
    halo = col.copy()
    halo.putalpha(halo_a)
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.alpha_composite(halo)
    out.alpha_composite(img)
    return out


def do_strip(res, raw, s):
    r = rawdir(raw, "strip:" + s.name)
    frames = [load(os.path.join(r, "f%03d.png" % i), s.cell) for i in range(s.frames)]
    if any(f is None for f in frames):
        return False
    save(stack(frames, s.columns), out_path(res, s.container, s.name))
    return True


def do_legacy(res, raw):
    r = rawdir(raw, "legacy")
    lg = os.path.join(res, "assets", "main", "legacy")
    k = [load(os.path.join(r, "knob02", "f%03d.png" % i), PG.KNOB_CELL) for i in range(129)]
    if any(f is None for f in k):
        return False
    strip = stack(k)
    save(strip, os.path.join(lg, "Knob02_129.png"))
    save(strip, os.path.join(lg, "Knob04_129.png"))
    save(strip, os.path.join(lg, "Knob01_129.png"))
    gw, gh = PG.GAIN_LEDS[2], PG.GAIN_LEDS[3]
    off = load(os.path.join(r, "gainleds_0.png"), (gw, gh))
    on = glow(load(os.path.join(r, "gainleds_1.png"), (gw, gh)), type("c", (), {"kind": "led", "look": {}})())
    fx, fy, _ = PG.KNOB_FACE
    kx, ky = 460 + fx - PG.GAIN_LEDS[0], 831 + fy - PG.GAIN_LEDS[1]
    frames = []
    for i in range(9):
        a = math.radians(-120 + 240 * i / 8)
        lx, ly = kx + 74 * math.sin(a), ky - 74 * math.cos(a)
        m = Image.new("L", (gw, gh), 0)
        ImageDraw.Draw(m).ellipse([lx - 15, ly - 15, lx + 15, ly + 15], fill=255)
        m = m.filter(ImageFilter.GaussianBlur(2))
        frames.append(Image.composite(on, off, m))
    save(stack(frames), os.path.join(res, "assets", "main", "revision", "common", "original_gain_leds.png"))
    for n in ["Switch_off", "Switch_on", "Switch_off_led", "Switch_on_led"]:
        img = load(os.path.join(r, n + ".png"), (90, 105))
        save(glow(img, type("c", (), {"kind": "led", "look": {}})()) if "led" in n else img, os.path.join(lg, n + ".png"))
    for on_, n in [(0, "cab_button_off"), (1, "cab_button_on")]:
        save(load(os.path.join(r, "cab_button_%d.png" % on_), (146, 147)), os.path.join(lg, n + ".png"))
    return True


def _shadow_under(img, spots, blur, offset, strength):
    """Darken img under round objects drawn on top of it later (knobs, switches)."""
    m = Image.new("L", img.size, 0)
    d = ImageDraw.Draw(m)
    for cx, cy, r in spots:
        d.ellipse([cx - r + offset[0], cy - r + offset[1], cx + r + offset[0], cy + r + offset[1]], fill=255)
    m = m.filter(ImageFilter.GaussianBlur(blur)).point(lambda v: int(v * strength))
    dark = Image.new("RGBA", img.size, (0, 0, 0, 0))
    dark.putalpha(ImageChops.multiply(m, img.getchannel("A")))
    out = img.copy()
    out.alpha_composite(dark)
    return out


def head_spots():
    fx, fy, fr = PG.KNOB_FACE
    spots = [(x + fx, y + fy, fr + 2) for _, _, (x, y, w, h) in PG.AMP_KNOBS]
    spots += [(x + w / 2, y + 64, 22) for _, _, (x, y, w, h) in PG.AMP_SWITCHES]
    return spots


def enforce_key(img, tolex_mask):
    """Only the covering may pass the pink key: everything else in the frame band stays neutral or warm."""
    x0, y0, x1, y1 = PG.HEAD_BODY
    ix0, iy0, ix1, iy1 = PG.HEAD_INNER
    px = img.load()
    mk = tolex_mask.load()
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if ix0 <= x <= ix1 and iy0 <= y <= iy1:
                continue
            r, g, b, a = px[x, y]
            if mk[x, y] > 128:
                continue
            d = min(b - r, g - r)
            if d > 3:
                px[x, y] = (min(255, min(g, b) - 3), g, b, a)
    return img


def pinkify(img, tolex_mask):
    """The pink variant: the covering's hue turned to pink, kept shading and grain."""
    rgb = img.convert("RGB")
    hsv = rgb.convert("HSV")
    h, s, v = hsv.split()
    h2 = h.point(lambda _: 238)
    s2 = s.point(lambda val: int(min(255, val * 0.58)))
    v2 = v.point(lambda val: int(min(255, val * 1.45 + 18)))
    pink = Image.merge("HSV", (h2, s2, v2)).convert("RGB")
    out = Image.composite(pink, rgb, tolex_mask.filter(ImageFilter.GaussianBlur(0.6)))
    res = out.convert("RGBA")
    res.putalpha(img.getchannel("A"))
    return res.resize(PG.PINK_SIZE, Image.LANCZOS)


def do_page(res, raw, n):
    r = rawdir(raw, "page:" + n)
    pg = os.path.join(res, "assets", "main", "revision", "pages")
    size = PG.PAGE_SIZES[n]
    if n.startswith("KORVEX"):
        img = load(os.path.join(r, "head.png"), size)
        if img is None:
            return False
        img = _shadow_under(img, head_spots(), 7, (5, 9), 0.6)
        if "FEND" in n:
            mask = Image.open(os.path.join(r, "tolex_mask.png")).convert("L").resize(size, Image.LANCZOS)
            img = enforce_key(img, mask)
            save(pinkify(img, mask), os.path.join(pg, "KORVEX FEND PINK.png"))
        save(img, os.path.join(pg, n))
        return True
    key = {"BG ALL.png": "bg.png", "DROVAK FEET.png": "feet.png", "DROVAK CORD.png": "cord.png"}.get(n, "cab.png")
    img = load(os.path.join(r, key), size)
    if img is None:
        return False
    if n.startswith("AMP CAB"):
        # the head stands on the cabinet: a soft band of shadow under its bottom edge
        hx0 = PG.HEAD_BODY[0] + PG.HEAD_OFFSET[0] - 61
        hx1 = PG.HEAD_BODY[2] + PG.HEAD_OFFSET[0] - 61
        m = Image.new("L", size, 0)
        ImageDraw.Draw(m).rounded_rectangle([hx0 + 10, 50, hx1 - 10, 84], radius=16, fill=255)
        m = m.filter(ImageFilter.GaussianBlur(12)).point(lambda v: int(v * 0.7))
        dark = Image.new("RGBA", size, (0, 0, 0, 0))
        dark.putalpha(ImageChops.multiply(m, img.getchannel("A")))
        img.alpha_composite(dark)
    if n == "DROVAK FEET.png":
        m = Image.new("L", size, 0)
        ImageDraw.Draw(m).rounded_rectangle([-40, 56, size[0] + 40, 80], radius=12, fill=255)
        m = m.filter(ImageFilter.GaussianBlur(10)).point(lambda v: int(v * 0.55))
        sh = Image.new("RGBA", size, (0, 0, 0, 0))
        sh.putalpha(m)
        sh.alpha_composite(img)
        img = sh
    save(img, os.path.join(pg, n), mode="RGB" if n == "BG ALL.png" else "RGBA")
    return True


def do_board(res, raw):
    img = load(os.path.join(rawdir(raw, "board"), "board.png"), (1858, 1012))
    if img is None:
        return False
    save(img, os.path.join(res, "assets", "main", "revision", "Pedalboard", "base.png"))
    return True


def do_mics(res, raw):
    from korvex_art import mics
    r = rawdir(raw, "mics")
    ok = True
    for n in mics.sprite_names():
        w, h = mics.SPRITES[n][:2]
        img = load(os.path.join(r, n + ".png"), (w, h))
        if img is None:
            ok = False
            continue
        save(img, os.path.join(res, "assets", "main", "revision", "microphones", n + ".png"))
    return ok


# ------------------------------------------------------------------ shadows

def control_shadow_frames(res, d, c):
    """Shadow cells of one control, made from the control's own art."""
    sw, sh = files.shadow_size(c)
    kx = c.render_bounds[2] / c.bounds[2]
    ky = c.render_bounds[3] / c.bounds[3]
    ox = (c.bounds[0] - c.shadow_bounds[0]) * kx
    oy = (c.bounds[1] - c.shadow_bounds[1]) * ky
    size = (c.render_bounds[2], c.render_bounds[3])
    if c.strip is not None:
        src = Image.open(out_path(res, c.strip.container, c.strip.name)).convert("RGBA")
        art = [cells(src, c.strip.frames, c.strip.columns)[0].resize(size, Image.LANCZOS)]
    else:
        src = Image.open(out_path(res, d.container, d.control_asset(c))).convert("RGBA")
        art = cells(src, c.frames)
    out = []
    scale = max(0.6, min(1.6, c.bounds[2] / 90))
    for f in range(c.shadow_frames):
        a = art[min(f, len(art) - 1)].getchannel("A")
        wide = flat.soft_shadow(a, (sw, sh), (ox + 3 * scale, oy + 6 * scale), 5 * scale, 0.55)
        tight = flat.soft_shadow(a, (sw, sh), (ox + 1, oy + 1.5), 1.6, 0.45)
        wa = ImageChops.lighter(wide.getchannel("A"), tight.getchannel("A"))
        img = Image.new("RGBA", (sw, sh), (0, 0, 0, 0))
        img.putalpha(wa)
        out.append(img)
    return out


def outline_shadow(alpha, canvas, at, blur, offset, opacity, ambient=(0, 0)):
    a = flat.soft_shadow(alpha, canvas, (at[0] + offset[0], at[1] + offset[1]), blur, opacity)
    if ambient[0]:
        b = flat.soft_shadow(alpha, canvas, at, ambient[0], ambient[1])
        m = ImageChops.lighter(a.getchannel("A"), b.getchannel("A"))
        a = Image.new("RGBA", canvas, (0, 0, 0, 0))
        a.putalpha(m)
    return a


def do_shadows(res):
    for d in DEVICES:
        base_p = out_path(res, d.container, d.asset("base.png"))
        if not os.path.exists(base_p):
            continue
        for c in d.controls:
            try:
                frames = control_shadow_frames(res, d, c)
            except FileNotFoundError:
                continue
            save(stack(frames), out_path(res, d.container, d.shadow_asset(c)))
        if d.pedal_shadow:
            asset, b = d.pedal_shadow
            alpha = Image.open(base_p).convert("RGBA").getchannel("A")
            img = outline_shadow(alpha, (b[2], b[3]), (-b[0], -b[1]), 12, (6, 12), 0.78, ambient=(24, 0.4))
            save(img, out_path(res, d.container, asset))
    bp = os.path.join(res, "assets", "main", "revision", "Pedalboard", "base.png")
    if os.path.exists(bp):
        alpha = Image.open(bp).convert("RGBA").getchannel("A")
        s = PG.BOARD_SHADOW
        img = outline_shadow(alpha, (s[2], s[3]), (-s[0], -s[1]), 16, (8, 16), 0.8, ambient=(34, 0.45))
        save(img, os.path.join(res, "assets", "main", "revision", "Pedalboard", "drop_shadow.png"))


def assemble_all(res, raw, only=("*",)):
    import fnmatch as _fn

    class fnmatch:  # noqa: N801 - any of several patterns
        @staticmethod
        def fnmatch(name, pats):
            return any(_fn.fnmatch(name, p) for p in pats)
    done = []
    if fnmatch.fnmatch("legacy", only) and do_legacy(res, raw):
        done.append("legacy")
    if fnmatch.fnmatch("mics", only) and do_mics(res, raw):
        done.append("mics")
    if fnmatch.fnmatch("board", only) and do_board(res, raw):
        done.append("board")
    for n in PG.PAGE_SIZES:
        if n != "KORVEX FEND PINK.png" and fnmatch.fnmatch("page:" + n, only) and do_page(res, raw, n):
            done.append(n)
    for s in STRIPS.values():
        if fnmatch.fnmatch("strip:" + s.name, only) and do_strip(res, raw, s):
            done.append(s.name)
    for d in DEVICES:
        if fnmatch.fnmatch("panel:" + d.name, only) and do_panel(res, raw, d):
            done.append(d.name)
    do_shadows(res)
    print("assembled:", len(done))

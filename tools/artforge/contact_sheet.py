#!/usr/bin/python3
"""Review sheets of the shipped art.

    /usr/bin/python3 tools/artforge/contact_sheet.py [OUTDIR]

Writes OUTDIR/contact_sheet.png (every image; film strips at their first, middle and last frames) and
OUTDIR/pages_preview.png (the five editor pages composed from the files the way the editor draws them).
"""
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from korvex_art import files, pages as PG  # noqa: E402
from korvex_art.devices import DEVICES, DEVICE_BY_NAME  # noqa: E402
from korvex_art.flat import font_path  # noqa: E402

RES = os.path.join(ROOT, "resources")
TILE = 180


def cells(img, frames, columns):
    rows = -(-frames // columns)
    w, h = img.size[0] // columns, img.size[1] // rows
    return [img.crop(((i % columns) * w, (i // columns) * h, (i % columns + 1) * w, (i // columns + 1) * h))
            for i in range(frames)]


def checker(w, h, s=10):
    img = Image.new("RGBA", (w, h), (70, 70, 74, 255))
    d = ImageDraw.Draw(img)
    for y in range(0, h, s):
        for x in range(0, w, s):
            if (x // s + y // s) % 2:
                d.rectangle([x, y, x + s - 1, y + s - 1], fill=(84, 84, 88, 255))
    return img


def tile_for(e):
    img = Image.open(os.path.join(RES, e.path)).convert("RGBA")
    if e.frames > 1:
        fr = cells(img, e.frames, e.columns)
        pick = sorted({0, e.frames // 2, e.frames - 1})
        parts = [fr[i] for i in pick]
        w = sum(p.size[0] for p in parts) + 4 * (len(parts) - 1)
        h = max(p.size[1] for p in parts)
        img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        x = 0
        for p in parts:
            img.paste(p, (x, 0))
            x += p.size[0] + 4
    img.thumbnail((TILE - 8, TILE - 30), Image.LANCZOS)
    t = checker(TILE, TILE)
    t.alpha_composite(img, ((TILE - img.size[0]) // 2, 4 + (TILE - 30 - img.size[1]) // 2))
    d = ImageDraw.Draw(t)
    f = ImageFont.truetype(font_path("regular"), 10)
    label = e.path.replace("assets/main/revision/", "").replace("assets/", "")
    d.text((4, TILE - 24), label[-34:], font=f, fill=(230, 230, 230, 255))
    d.text((4, TILE - 12), "%dx%d%s" % (e.size[0], e.size[1], " /%d" % e.frames if e.frames > 1 else ""),
           font=f, fill=(160, 200, 160, 255))
    return t


def contact_sheet(out):
    entries = [e for e in files.inventory() if e.kind == "png"]
    cols = 20
    rows = -(-len(entries) // cols)
    sheet = Image.new("RGBA", (cols * TILE, rows * TILE), (30, 30, 32, 255))
    for i, e in enumerate(entries):
        sheet.paste(tile_for(e), ((i % cols) * TILE, (i // cols) * TILE))
    sheet.convert("RGB").save(out)


def revision_image(name):
    for p in ("assets/skin/" + name, "assets/main/revision/" + name):
        if os.path.exists(os.path.join(RES, p)):
            return Image.open(os.path.join(RES, p)).convert("RGBA")
    return None


def draw_panel(canvas, d, rect, frame_pos=0.5, on=True):
    """Draws a panel the way the editor does: base, shadows, then controls, scaled to rect."""
    x0, y0, w, h = rect
    pw, ph = d.size
    sx, sy = w / pw, h / ph
    base = revision_image(d.asset("base.png")).resize((max(1, round(w)), max(1, round(h))), Image.LANCZOS)
    layer = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    layer.alpha_composite(base, (round(x0), round(y0)))
    j = json.load(open(os.path.join(RES, ("assets/skin/" if d.container == "skin" else "assets/main/revision/") + d.name + "/device.json")))
    for key, c in j["controls"].items():
        s = c["shadow"]
        img = revision_image(s["asset"])
        cell = img.crop((0, 0, img.size[0], img.size[1] // s["frames"]))
        bx, by, bw, bh = s["bounds"]
        layer.alpha_composite(cell.resize((max(1, round(bw * sx)), max(1, round(bh * sy))), Image.LANCZOS),
                              (round(x0 + bx * sx), round(y0 + by * sy)))
    for key, c in j["controls"].items():
        img = revision_image(c["asset"])
        fr = cells(img, c["frames"], c["columns"])
        if c["kind"] == "knob":
            cell = fr[round(97 * frame_pos)]
        else:
            cell = fr[min(len(fr) - 1, 1 if on else 0)]
        bx, by, bw, bh = c["bounds"]
        if key == "EQ POWER":
            bx, by, bw, bh = bx - 0.2 * bw, by - 0.4 * bh, 1.4 * bw, 1.4 * bh
        layer.alpha_composite(cell.resize((max(1, round(bw * sx)), max(1, round(bh * sy))), Image.LANCZOS),
                              (round(x0 + bx * sx), round(y0 + by * sy)))
    canvas.alpha_composite(layer)


def board_rect(bx, by, bw, bh, vertical=730):
    k = 1.0414333
    return ((bx - 1103) * k + 1103, (by - 775) * k + vertical, bw * k, bh * k)


def page(n):
    bg = Image.open(os.path.join(RES, "assets/main/revision/pages/BG ALL.png")).convert("RGBA")
    c = bg.copy()
    pg = lambda f: Image.open(os.path.join(RES, "assets/main/revision/pages/" + f)).convert("RGBA")
    if n in (0, 2):
        for img, b in [(pg("../Pedalboard/drop_shadow.png"), [119, 214, 1968, 1122]),
                       (pg("../Pedalboard/base.png"), PG.BOARD_BOUNDS)]:
            x, y, w, h = board_rect(*b, vertical=762)
            c.alpha_composite(img.resize((round(w), round(h)), Image.LANCZOS), (round(x), round(y)))
        if n == 0:
            for slot, name in enumerate(["SCREAM", "MOG", "SWOLE", "Chorus"]):
                d = DEVICE_BY_NAME[name]
                pw, ph = d.size
                bx = PG.BOARD_SLOTS_X[slot] + int((418 - pw) / 2)
                by = round(d.page_bounds[1]) + 41
                rect = board_rect(bx, by, pw, ph)
                sa, sb = d.pedal_shadow
                sh = revision_image(sa)
                k = rect[2] / pw
                c.alpha_composite(sh.resize((round(sb[2] * k), round(sb[3] * k)), Image.LANCZOS),
                                  (round(rect[0] + k * sb[0]), round(rect[1] + k * sb[1])))
                draw_panel(c, d, rect)
        else:
            for name, rect in [("Delay", (231.32, 360.29, 873.76, 729.00)), ("Reverb", (1101.96, 360.29, 874.80, 729.00))]:
                d = DEVICE_BY_NAME[name]
                sa, sb = d.pedal_shadow
                sh = revision_image(sa)
                f = rect[2] / d.size[0]
                c.alpha_composite(sh.resize((round(sb[2] * f), round(sb[3] * f)), Image.LANCZOS),
                                  (round(rect[0] + sb[0] * f), round(rect[1] + sb[1] * f)))
                draw_panel(c, d, rect)
    elif n == 1:
        c.alpha_composite(pg("AMP CAB A.png"), (61, 948))
        head = pg("KORVEX MARS ORIGINAL.png")
        mask = Image.new("L", head.size, 0)
        pts = []
        for seg in PG.HEAD_CLIP:
            if seg[0] in ("M", "L"):
                pts.append(seg[1])
            elif seg[0] == "C":
                p0 = pts[-1]
                for t in range(1, 13):
                    t /= 12.0
                    pts.append(tuple((1 - t) ** 3 * p0[i] + 3 * (1 - t) ** 2 * t * seg[1][i] + 3 * (1 - t) * t * t * seg[2][i]
                                     + t ** 3 * seg[3][i] for i in range(2)))
        ImageDraw.Draw(mask).polygon(pts, fill=255)
        head.putalpha(Image.composite(head.getchannel("A"), Image.new("L", head.size, 0), mask))
        c.alpha_composite(head, PG.HEAD_OFFSET)
        knob = Image.open(os.path.join(RES, "assets/main/legacy/Knob02_129.png")).convert("RGBA")
        fr = cells(knob, 129, 1)
        for i, (_, _, (x, y, w, h)) in enumerate(PG.AMP_KNOBS):
            c.alpha_composite(fr[(i * 16) % 129].resize((w, h)), (x + 103, y - 33))
        leds = cells(Image.open(os.path.join(RES, "assets/main/revision/common/original_gain_leds.png")).convert("RGBA"), 9, 1)
        c.alpha_composite(leds[5], (562, 786))
        for (_, _, (x, y, w, h)), f in zip(PG.AMP_SWITCHES, ["Switch_on_led.png", "Switch_off.png"]):
            c.alpha_composite(Image.open(os.path.join(RES, "assets/main/legacy/" + f)).convert("RGBA"), (x + 103, y - 33))
        c.alpha_composite(pg("DROVAK CORD.png"), (148, 834))
    elif n == 3:
        c.alpha_composite(pg("CAB A.png"), (595, 220))
        for name, (ax, ay) in [("SM57_45L", (881.1 - 145 * 0.1, 550.9)), ("R121_Straight", (1324.5, 550.8 + 20))]:
            from korvex_art import mics
            w, h, px, py = mics.SPRITES[name]
            c.alpha_composite(Image.open(os.path.join(RES, "assets/main/revision/microphones/%s.png" % name)).convert("RGBA"),
                              (round(ax - px), round(ay - py)))
    if n in (1, 3):
        on = Image.open(os.path.join(RES, "assets/main/legacy/cab_button_on.png")).convert("RGBA")
        off = Image.open(os.path.join(RES, "assets/main/legacy/cab_button_off.png")).convert("RGBA")
        caps = ["CAB A", "CAB B", "CAB C", "IR", "CAB OFF"]
        for i, x in enumerate([726, 877, 1028, 1179, 1330]):
            c.alpha_composite(on if i == 0 else off, (x, 1154))
            cap = Image.open(os.path.join(RES, "assets/main/legacy/%s.png" % caps[i])).convert("RGBA")
            c.alpha_composite(cap, (x + 73 - cap.size[0] // 2, 1227 - cap.size[1] // 2))
    elif n == 4:
        draw_panel(c, DEVICE_BY_NAME["Post_Rack"], (174, 352, 1858, 815))
    return c


def pages_preview(out):
    tiles = [page(n) for n in range(5)]
    w, h = 1100, 675
    sheet = Image.new("RGB", (w * 2, h * 3), (20, 20, 20))
    for i, t in enumerate(tiles):
        sheet.paste(t.convert("RGB").resize((w, h), Image.LANCZOS), ((i % 2) * w, (i // 2) * h))
    sheet.save(out)
    for i, t in enumerate(tiles):
        t.convert("RGB").save(out.replace(".png", "_%d.png" % i))


if __name__ == "__main__":
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "artforge")
    os.makedirs(outdir, exist_ok=True)
    contact_sheet(os.path.join(outdir, "contact_sheet.png"))
    pages_preview(os.path.join(outdir, "pages_preview.png"))
    print("wrote", outdir)

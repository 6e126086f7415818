"""Device panels: enclosure, printed graphics and the panel's own controls, from one description."""
import math

import scene_lib as L
import controls as C

FINISH_ROUGH = {"powder": 0.48, "gloss": 0.2, "sparkle": 0.3, "hammer": 0.4, "anodized": 0.4, "brushed": 0.25}


def knob_ticks(objs, cx, cy, r0, r1, mat, n=11, width=2.0, z=0.06):
    for i in range(n):
        a = math.radians(-150 + 300 * i / (n - 1))
        s, c = math.sin(a), math.cos(a)
        objs.append(L.ribbon("tick", [(cx + r0 * s, cy - r0 * c), (cx + r1 * s, cy - r1 * c)],
                             width * (1.4 if i in (0, n - 1) else 1.0), z, mat))


def arc_labels(objs, cx, cy, r, labels, mat, size, z=0.06, fracs=None):
    n = len(labels)
    for i, t in enumerate(labels):
        f = fracs[i] if fracs else i / (n - 1)
        a = math.radians(-150 + 300 * f)
        objs.append(L.text("al", t, cx + r * math.sin(a), cy - r * math.cos(a), z, size, mat, "condensed"))


def motif(d, w, h, ink, ink2, objs):
    m = d.look.get("motif")
    z = 0.04
    if m == "stripes":
        for i in range(3):
            y = h * 0.47 + i * 14
            objs.append(L.box("stripe", 24, y, w - 48, 5, 0, z, mat=ink2))
    elif m == "bolt":
        pts = [(w * 0.52, h * 0.455), (w * 0.40, h * 0.56), (w * 0.5, h * 0.56), (w * 0.44, h * 0.66),
               (w * 0.6, h * 0.535), (w * 0.5, h * 0.535), (w * 0.56, h * 0.455)]
        objs.append(L.flat_poly("bolt", pts, z, ink2))
    elif m == "rings":
        for i, r in enumerate((66, 52, 38)):
            objs.append(L.disc("ring", w / 2, h * 0.54, r, z + i * 0.01, ink2, r_in=r - 4))
    elif m == "grid":
        for i in range(9):
            x = 26 + i * (w - 52) / 8
            objs.append(L.box("gx", x - 1, h * 0.45, 2, h * 0.17, 0, z, mat=ink2))
        for j in range(4):
            objs.append(L.box("gy", 26, h * 0.45 + j * h * 0.057, w - 52, 2, 0, z, mat=ink2))
    elif m == "waves":
        for k in range(3):
            pts = [(24 + i * (w - 48) / 60, h * 0.705 + k * 11 + 7 * math.sin(i / 60 * 4 * math.pi + k)) for i in range(61)]
            objs.append(L.ribbon("wave", pts, 3.0, z, ink2))
    elif m == "band":
        objs.append(L.box("band", 0, h * 0.445, w, h * 0.175, 0, z, mat=ink2))
    elif m == "pickle":
        pts = [(w / 2 + 150 * math.cos(t / 40 * 2 * math.pi) * (1 + 0.05 * math.sin(t)),
                h * 0.57 + 46 * math.sin(t / 40 * 2 * math.pi)) for t in range(40)]
        objs.append(L.flat_poly("pickle", pts, z, ink2))
    elif m == "emblem":
        objs.append(L.disc("emb", w / 2, h * 0.43, 44, z, ink, r_in=40))
        star = []
        for i in range(10):
            a = math.radians(-90 + 36 * i)
            r = 30 if i % 2 == 0 else 12
            star.append((w / 2 + r * math.cos(a), h * 0.43 + r * math.sin(a)))
        objs.append(L.flat_poly("star", star, z, ink))
    elif m == "octaves":
        for k, amp in enumerate((8, 5)):
            pts = [(30 + i * (w - 60) / 80, h * 0.728 + k * 14 + amp * math.sin(i / 80 * (2 + 4 * k) * math.pi)) for i in range(81)]
            objs.append(L.ribbon("oct", pts, 3.5, z, ink2))


def pedal_print(d, w, h, ink, ink2):
    objs = []
    look = d.look
    font = {"bold": "bold", "condensed": "condensed", "serif": "serif"}[look.get("font", "bold")]
    name = d.printed_name
    name_ink = L.mat_ink("nameink_" + d.name, look["name_ink"], 0.4) if look.get("name_ink") else ink
    if d.name in ("Delay", "Reverb"):
        objs.append(L.text("name", name, w / 2, 604, 0.06, 44, ink, font, spacing=1.15))
        objs.append(L.text("tag", look.get("tagline", ""), w / 2, 640, 0.06, 15, ink2, "bold", spacing=1.3))
    else:
        lines = name.split(" ") if len(name) > 10 else [name]
        size = min(78 if len(lines) == 1 else 62, (w - 60) / (0.62 * max(len(s) for s in lines)))
        y0 = h * (0.55 if len(lines) == 1 else 0.535) - (len(lines) - 1) * size * 0.5
        for i, ln in enumerate(lines):
            objs.append(L.text("name", ln, w / 2, y0 + i * size * 1.0, 0.08, size, name_ink, font, spacing=1.05))
        objs.append(L.text("tag", look.get("tagline", ""), w / 2, y0 + (len(lines) - 0.5) * size * 1.0 + 16, 0.06, 15,
                           ink2 if look.get("motif") != "band" else ink, "bold", spacing=1.3))
    objs.append(L.text("brand", "VELMOR", w / 2, h - 22, 0.06, 13, ink2 if d.name not in ("MOG",) else ink, "bold",
                       spacing=1.6))
    motif(d, w, h, ink, ink2, objs)
    for c in d.controls:
        x, y, cw, ch = c.bounds
        cx, cy = x + cw / 2, y + ch / 2
        lab = c.look.get("label")
        if c.kind == "knob":
            R = cw / 2
            objs.append(L.text("kl", lab, cx, y + ch + 15, 0.06, 15 if len(lab) < 8 else 12, ink, "bold", spacing=1.1))
            knob_ticks(objs, cx, cy, R + 4, R + 10, ink2 if d.look.get("motif") != "band" else ink)
            if look.get("type_marks") and c.key == "TYPE":
                arc_labels(objs, cx, cy, R + 24, look["type_marks"], ink, 10, fracs=[0, 32 / 97, 65 / 97, 1])
        elif c.look.get("style") == "bat":
            objs.append(L.text("tu", c.look["up"], cx, y - 9, 0.06, 11, ink, "bold"))
            objs.append(L.text("td", c.look["down"], cx, y + ch + 10, 0.06, 11, ink, "bold"))
        elif c.look.get("style") == "button":
            objs.append(L.text("bl", c.look["label"], cx, y + ch + 14, 0.06, 12, ink, "bold", spacing=1.1))
        elif c.kind == "footswitch" and lab:
            objs.append(L.text("fl", lab, cx, y - 12, 0.06, 13, ink, "bold", spacing=1.1))
    return objs


def screen_window(objs, rect, z=0.0):
    x, y, w, h = rect
    objs.append(L.box("bezel", x - 8, y - 8, w + 16, h + 16, z - 1, z + 1.5, r=8, mat=C.dark_metal(), bevel=1.2))
    objs.append(L.box("glass", x, y, w, h, z - 2, z + 1.6, r=4, mat=L.mat_glass_dark("glass")))


def build_enclosure(d):
    w, h = d.size
    look = d.look
    body = L.mat_paint("body_" + d.name, look["body"], FINISH_ROUGH.get(look["finish"], 0.4), look["finish"],
                       seed=len(d.name) * 7.3)
    objs = []
    if d.name == "Post_Rack":
        enc = L.box("face", 0, 0, w, h, -40, 0, r=6, mat=body, bevel=3)
    elif d.name in ("Delay", "Reverb"):
        enc = L.box("enclosure", 0, 0, w, h, -160, 0, r=34, mat=body, bevel=12)
    else:
        enc = L.box("enclosure", 0, 0, w, h, -180, 0, r=26, mat=body, bevel=12)
    objs.append(enc)
    return enc, objs


def rack_print(d, w, h, ink, ink2, objs):
    screw = C.chrome()
    for sx in (35, w - 35):
        for sy in (90, h - 90):
            objs.append(L.box("slot", sx - 16, sy - 8, 32, 16, -2, 0.5, r=8, mat=L.mat_ink("slotm", "#050505")))
            objs.append(L.revolve("screw", [(11, 0), (11, 3), (9, 5), (0, 5.5)], sx, sy, screw))
    dv = L.mat_ink("div", "#3a3b3e")
    objs.append(L.box("div1", 80, 424, w - 160, 2, 0, 0.05, mat=dv))
    objs.append(L.box("div2", 950, 436, 2, 330, 0, 0.05, mat=dv))
    objs.append(L.text("t1", "CONTOUR EQ", 100, 74, 0.06, 20, ink, "bold", align="LEFT", spacing=1.3))
    objs.append(L.text("t2", "DECHUGGER", 182, 462, 0.06, 20, ink, "bold", align="LEFT", spacing=1.3))
    objs.append(L.text("t3", "DEHARSHER", 1028, 462, 0.06, 20, ink, "bold", align="LEFT", spacing=1.3))
    objs.append(L.text("brand", "VELMOR  POST RACK", w - 100, 74, 0.06, 18, ink2, "bold", align="RIGHT", spacing=1.3))
    objs.append(L.text("pw", "POWER", 128, 262, 0.06, 11, ink, "bold"))
    objs.append(L.text("gr", "GAIN REDUCTION  dB", 182, 526, 0.06, 9, ink, "bold", align="LEFT"))
    for db in (0, 3, 6, 9, 12):
        objs.append(L.text("grn", str(db), 193 + db * 23, 480, 0.06, 9, ink, "bold"))
    slot = L.mat_ink("fslot", "#060606", 0.6)
    for c in d.controls:
        x, y, cw, ch = c.bounds
        cx, cy = x + cw / 2, y + ch / 2
        if c.kind == "linear_fader":
            t = c.extra["travel"]
            objs.append(L.box("fs", cx - 3, cy - t / 2 - 4, 6, t + 8, -6, 0.2, r=3, mat=slot))
            for k, db in enumerate(("+12", "0", "-12")):
                ty = cy - t / 2 + k * t / 2
                objs.append(L.box("ft", cx - 22, ty - 0.8, 10, 1.6, 0, 0.05, mat=ink))
                objs.append(L.box("ft2", cx + 12, ty - 0.8, 10, 1.6, 0, 0.05, mat=ink))
            objs.append(L.text("fl", c.look["label"], cx, cy + t / 2 + 60, 0.06, 14, ink, "bold"))
        elif c.kind == "knob":
            scale = {"DECHUGGER BAND": None, "DEHARSHER BAND": ["1K", "1.6K", "4K", "8.7K", "16K"],
                     "EQ HIGH PASS": ["OFF", "30", "117", "396", "1K"], "EQ LOW PASS": ["1K", "1.2K", "2.9K", "8.3K", "OFF"],
                     "DECHUGGER COMPRESSION": ["0", "", "5", "", "10"], "DEHARSHER DEHARSH": ["0", "", "5", "", "10"]}[c.key]
            R = cw / 2
            knob_ticks(objs, cx, cy, R + 4, R + 11, ink)
            if scale:
                arc_labels(objs, cx, cy, R + 22, scale, ink, 9)
            lab = c.look["label"]
            if c.key == "DECHUGGER BAND":
                objs.append(L.text("kl", lab, cx, y - 44, 0.06, 13, ink, "bold", spacing=1.1))
                # printed range label; the strip below it stays plain
                objs.append(L.text("rng", "100 - 500 Hz", 540, 693, 0.06, 9, ink, "bold"))
            else:
                objs.append(L.text("kl", lab, cx, y - 44 if c.key.startswith("DE") else y + ch + 34, 0.06, 13, ink, "bold",
                                   spacing=1.1))
        elif c.look.get("style") == "button":
            objs.append(L.text("bl", c.look["label"], cx, y + ch + 14, 0.06, 11, ink, "bold", spacing=1.1))
    for s in d.screens:
        screen_window(objs, s)


def build_panel(d):
    """Enclosure plus print; returns (enclosure, all static objects)."""
    w, h = d.size
    enc, objs = build_enclosure(d)
    ink = L.mat_ink("ink_" + d.name, d.look["ink"], 0.45)
    ink2 = L.mat_ink("ink2_" + d.name, d.look["ink2"], 0.45)
    if d.name == "Post_Rack":
        rack_print(d, w, h, ink, ink2, objs)
    else:
        objs += pedal_print(d, w, h, ink, ink2)
        for s in d.screens:
            screen_window(objs, s)
            for sx in (30, w - 30):
                for sy in (30, h - 30):
                    objs.append(L.revolve("screw", [(9, 0), (9, 2.5), (7, 4), (0, 4.5)], sx, sy, C.satin()))
    return enc, objs


def control_state_objects(d, c, frame):
    """Objects of one control in the state its cell `frame` shows."""
    x, y, w, h = c.render_bounds
    cx, cy = x + w / 2, y + h / 2
    tag = "%s_%d" % (c.key.replace(" ", "_"), frame)
    st = c.look.get("style")
    if c.kind == "footswitch":
        return C.footswitch(cx, cy, pressed=(frame == 1), tag=tag)
    if c.kind == "led":
        cols = c.look["colours"]
        lit = frame > 0
        col = cols[min(frame, len(cols)) - 1] if lit else cols[0]
        return C.led(cx, cy, w, col, lit, tag=tag)
    if c.kind == "rocker":
        return C.rocker(cx, cy, w, h, on=(frame == 0), tag=tag)
    if st == "bat":
        return C.toggle(cx, cy, up=(frame == 1), tag=tag)
    if st == "button":
        return C.button(cx, cy, w, h, lit=(frame >= 1), led_colour=c.look.get("led", "#ffb040"), tag=tag)
    raise ValueError(c.key)


def momentary_state_objects(d, c, frame):
    x, y, w, h = c.render_bounds
    on, pressed = frame >= 2, frame % 2 == 1
    return C.button(x + w / 2, y + h / 2, w, h, lit=on, pressed=pressed, tag="%s_m%d" % (c.key.replace(" ", "_"), frame))

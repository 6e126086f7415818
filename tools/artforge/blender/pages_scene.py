"""Page art scenes: amplifier heads, cabinets, feet, cord, background, pedal board, microphones."""
import math
import os

import bpy
from mathutils import Matrix, Vector

import scene_lib as L
import controls as C
from korvex_art import pages as PG
from korvex_art import mics as MI


def _set_border(y0, y1, h):
    sc = bpy.context.scene
    sc.render.use_border = True
    sc.render.use_crop_to_border = False
    sc.render.border_min_x, sc.render.border_max_x = 0.0, 1.0
    sc.render.border_min_y = max(0.0, 1.0 - y1 / h)
    sc.render.border_max_y = min(1.0, 1.0 - y0 / h)


def _mask_pass(white_objs, path, samples=16):
    """Render a white-on-black coverage mask of some objects (for the colour key)."""
    sc = bpy.context.scene
    white = L.mat_emission("mask_w", "#ffffff", 1.0)
    black = L.mat_emission("mask_b", "#000000", 0.0)
    keep = set(o.name for o in white_objs)
    for o in sc.objects:
        if o.type in ("MESH", "FONT", "CURVE"):
            m = white if o.name in keep else black
            for s in o.material_slots:
                s.material = m
            if not o.material_slots:
                o.data.materials.append(m)
    sc.world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.0
    sc.cycles.samples = samples
    sc.cycles.use_adaptive_sampling = False
    sc.render.film_transparent = False
    L.render(path)


# ---------------------------------------------------------------- amplifier heads

def build_head(key):
    hd = PG.HEADS[key]
    x0, y0, x1, y1 = PG.HEAD_BODY
    objs, tolex_objs = [], []
    tolex = L.mat_tolex("tolex", hd["tolex"], 0.5, 0.22)
    body = L.box("body", x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4, -500, 0, r=58, mat=tolex, bevel=16)
    tolex_objs.append(body)
    ix0, iy0, ix1 = PG.HEAD_INNER[0], PG.HEAD_INNER[1], PG.HEAD_INNER[2]
    iy1 = 1030
    piping = L.mat_plastic("piping", hd["piping"], 0.35, clearcoat=0.3)
    pts = L.rounded_rect_points(ix0 - 4, iy0 - 4, ix1 - ix0 + 8, iy1 - iy0 + 8, 10)
    objs.append(L.ribbon("piping", pts + [pts[0]], 7, 3.2, piping))
    # grille
    gy1 = 784
    if hd["grille"] == "cloth":
        gm = L.mat_cloth("grille", hd["grille_colour"], "wheat", 0.32)
    else:
        gm = L.mat_cloth("grille", hd["grille_colour"], "basket", 0.14, rough=0.38)
        gm.node_tree.nodes["Principled BSDF"].inputs["Metallic"].default_value = 0.7
    objs.append(L.box("grille", ix0, iy0, ix1 - ix0, gy1 - iy0, -2, 1.2, mat=gm))
    # control plate
    if hd["plate_finish"] == "brushed":
        pm = L.mat_paint("plate", hd["plate"], 0.3, "brushed")
    else:
        pm = L.mat_paint("plate", hd["plate"], 0.38, "paint")
    objs.append(L.box("plate", ix0, gy1, ix1 - ix0, iy1 - gy1, -2, 2.5, r=3, mat=pm, bevel=1.5))
    objs.append(L.box("welt", ix0, gy1 - 3, ix1 - ix0, 6, -2, 3.0, mat=piping))
    ink = L.mat_ink("ink", hd["ink"], 0.42)
    acc = L.mat_ink("acc", hd["accent"], 0.42)
    fx, fy, fr = PG.KNOB_FACE
    for _, legend, (x, y, w, h) in PG.AMP_KNOBS:
        cx, cy = x + fx, y + fy
        objs.append(L.text("kl_" + legend, legend, cx, 818, 2.6, 19, ink, "bold", spacing=1.15))
        if legend == "GAIN":
            continue
        for i in range(11):
            a = math.radians(-150 + 30 * i)
            r0, r1 = fr + 3, fr + (9 if i in (0, 5, 10) else 6)
            objs.append(L.ribbon("tk", [(cx + r0 * math.sin(a), cy - r0 * math.cos(a)),
                                        (cx + r1 * math.sin(a), cy - r1 * math.cos(a))], 2.2, 2.6, ink))
    for _, legend, (x, y, w, h) in PG.AMP_SWITCHES:
        objs.append(L.text("sl_" + legend, legend, x + w / 2, 818, 2.6, 17, ink, "bold", spacing=1.15))
    objs.append(L.text("hi", "HI", 1697 + 45, 852, 2.6, 12, ink, "bold"))
    objs.append(L.text("lo", "LO", 1697 + 45, 958, 2.6, 12, ink, "bold"))
    objs.append(L.text("on", "ON", 1030 + 45, 958, 2.6, 12, ink, "bold"))
    jx, jy = PG.INPUT_JACK
    objs.append(L.text("inp", "INPUT", jx, 818, 2.6, 17, ink, "bold", spacing=1.15))
    objs.append(L.revolve("jack", [(24, 2.5), (24, 8), (20, 10), (13, 10), (13, 6), (0, 6)], jx, jy, C.chrome()))
    objs.append(L.disc("jackhole", jx, jy, 11, 6.2, L.mat_ink("hole", "#050505", 0.8)))
    # badge in the grille
    bx, by = (ix0 + ix1) / 2, (iy0 + gy1) / 2 - 10
    badge = L.mat_metal("badge", hd["badge"], 0.1)
    if key == "FEND":
        objs.append(L.text("logo", "Korvex", bx, by, 8, 150, badge, "italic", extrude=4))
        objs.append(L.text("model", "F E N D", bx, by + 110, 6, 30, badge, "bold", extrude=2))
    else:
        plate = L.mat_metal("badgeplate", "#1a1b1d", 0.25, brushed=True)
        objs.append(L.box("bplate", bx - 360, by - 78, 720, 156, -1, 6, r=12, mat=plate, bevel=3))
        objs.append(L.text("logo", "KORVEX", bx, by - 8, 9, 118, badge, "bold", spacing=1.12, extrude=3))
        objs.append(L.box("bar", bx - 300, by + 52, 520, 6, 6, 8, mat=acc))
        objs.append(L.text("model", "MARS", bx + 268, by + 55, 9, 26, badge, "bold", extrude=1.5))
    objs.append(L.text("maker", "VELMOR SOUND", 1790, 1008, 2.6, 13, ink, "bold", align="RIGHT", spacing=1.3))
    objs.append(L.text("mdl", hd["model"], 400, 1008, 2.6, 13, ink, "bold", align="LEFT", spacing=1.3))
    # corners
    cm = C.chrome() if key == "MARS" else L.mat_plastic("corner", "#141414", 0.35)
    for (cx, cy, sx, sy) in [(x0, y0, 1, 1), (x1, y0, -1, 1), (x0, y1, 1, -1), (x1, y1, -1, -1)]:
        pts = [(cx, cy + sy * 8), (cx, cy + sy * 70), (cx + sx * 22, cy + sy * 70), (cx + sx * 22, cy + sy * 22),
               (cx + sx * 70, cy + sy * 22), (cx + sx * 70, cy), (cx + sx * 8, cy)]
        if sx * sy < 0:
            pts.reverse()
        objs.append(L.prism("corner", pts, -2, 12, cm, bevel=4, bevel_seg=3))
    # handle arch on top
    hm = L.mat_tolex("handle", "#0c0c0c", 0.6, 0.6)
    top = []
    for i in range(41):
        t = i / 40
        x = 590 + t * (1410 - 590)
        top.append((x, 300 + 26 * (2 * t - 1) ** 2))
    objs.append(L.prism("handle", top + [(1410, 346), (590, 346)], -40, 20, hm, bevel=8))
    for hx in (590, 1410):
        objs.append(L.box("hcap", hx - 26, 314, 52, 30, -30, 24, r=8, mat=C.chrome(), bevel=5))
    return objs, tolex_objs


def run_head(key, out):
    L.world(0.25, top="#d8d2c8", bottom="#2a2622")
    L.studio((1000, -700), 1300, strength=1.0)
    for o in bpy.data.objects:
        if o.type == "LIGHT" and o.name == "fill":
            o.data.color = (1.0, 0.97, 0.93)
    objs, tolex = build_head(key)
    L.camera_over([0, 0, 2000, 1348])
    _set_border(280, 1052, 1348)
    L.render(os.path.join(out, "head.png"))
    if PG.HEADS[key]["keyed"]:
        _mask_pass(tolex, os.path.join(out, "tolex_mask.png"))


# ---------------------------------------------------------------- cabinets

def speaker(cx, cy, cab, tag):
    objs = []
    frame = L.mat_metal("spk_frame" + tag, cab["frame"], 0.35)
    objs.append(L.disc("spk_ring" + tag, cx, cy, 168, 0.4, frame, r_in=150))
    for i in range(8):
        a = 2 * math.pi * (i + 0.5) / 8
        objs.append(L.revolve("bolt" + tag, [(7, 0), (7, 3), (5, 5), (0, 5)], cx + 159 * math.cos(a), cy + 159 * math.sin(a),
                              C.dark_metal(), segments=24, z_base=0.4))
    sur = L.mat_rubber("surround" + tag, "#1a1918")
    prof = []
    for i in range(13):
        a = math.radians(180 * i / 12)
        prof.append((150 - 8 + 8 * math.cos(a), -2 + 5 * math.sin(a)))
    objs.append(L.revolve("surround" + tag, [(150, -2)] + prof + [(134, -4)], cx, cy, sur, cap=False))
    cone = L.mat_felt("cone" + tag, cab["cone"], 1.8)
    cprof = []
    for i in range(16):
        r = 134 - i * (134 - 42) / 15
        cprof.append((r, -4 - (134 - r) * 0.55 + 1.2 * math.sin(i * 1.3)))
    objs.append(L.revolve("cone" + tag, cprof + [(0, -60)], cx, cy, cone, cap=False))
    capm = L.mat_plastic("dcap" + tag, cab["cap"], 0.5)
    dprof = [(42, -54)]
    for i in range(1, 9):
        a = math.radians(90 * i / 8)
        dprof.append((42 * math.cos(a), -54 + 20 * math.sin(a)))
    objs.append(L.revolve("dcap" + tag, dprof, cx, cy, capm))
    return objs


def run_cab(letter, out, amp=False):
    cab = PG.CABINETS[letter]
    L.world(0.25, top="#d8d2c8", bottom="#2a2622")
    tolex = L.mat_tolex("ctolex", cab["tolex"], 0.5, 0.22)
    piping = L.mat_plastic("cpiping", cab["piping"], 0.35)
    if amp:
        W, H = 2084, 402
        L.studio((W / 2, -H), 1300)
        top = 56
        objs = [L.box("cab", 2, top, W - 4, 800, -400, 0, r=40, mat=tolex, bevel=14)]
        gm = L.mat_cloth("cgrille", cab["grille"], cab["grille_weave"], 0.5 if cab["grille_weave"] == "fine" else 0.3)
        objs.append(L.box("cgr", 70, top + 64, W - 140, 800, -6, -1, mat=gm))
        pts = L.rounded_rect_points(66, top + 60, W - 132, 800, 10)
        seg = len(pts) // 4
        edge = [(66, H + 20)] + pts[3 * seg:] + pts[:seg] + [(W - 66, H + 20)]
        objs.append(L.ribbon("cpip", edge, 7, 1.0, piping))
        for sx in (1, -1):
            cx = 2 if sx > 0 else W - 2
            pts = [(cx, top + 8), (cx, top + 80), (cx + sx * 24, top + 80), (cx + sx * 24, top + 24),
                   (cx + sx * 80, top + 24), (cx + sx * 80, top)]
            if sx < 0:
                pts.reverse()
            objs.append(L.prism("ccorner", pts, -2, 10, C.chrome(), bevel=4, bevel_seg=3))
        badge = L.mat_metal("cbadge", "#e0e2e4", 0.1)
        objs.append(L.text("cbadge", cab["badge"], W - 330, top + 140, 6, 58, badge, "bold", spacing=1.2, extrude=2))
        objs.append(L.text("clabel", cab["label"], W - 330, top + 192, 4, 22, badge, "bold", spacing=1.4, extrude=1))
        L.camera_over([0, 0, W, H])
        L.render(os.path.join(out, "cab.png"))
        return
    W, H = 1016, 1101
    L.studio((W / 2, -H / 2), 1100)
    objs = [L.box("cab", 8, 8, W - 16, H - 16, -400, 0, r=30, mat=tolex, bevel=12)]
    baffle = L.mat_paint("baffle", cab["baffle"], 0.7, "powder")
    objs.append(L.box("baffle", 58, 58, W - 116, H - 116, -12, -4, mat=baffle))
    pts = L.rounded_rect_points(54, 54, W - 108, H - 108, 8)
    objs.append(L.ribbon("cpip", pts + [pts[0]], 7, 0.6, piping))
    caps = list(PG.SPEAKER_CAPS)
    spk = [c for c in caps]
    if cab["speakers"] == 4:
        spk += [(x, y + 440) for x, y in caps]
    for i, (x, y) in enumerate(spk):
        for o in speaker(x, y, cab, str(i)):
            o.location.z += 64
    if cab["speakers"] == 2:
        plate = L.mat_metal("lplate", "#c8c2b0", 0.25, brushed=True)
        objs.append(L.box("lp", W / 2 - 230, 700, 460, 150, -4, 2, r=10, mat=plate, bevel=3))
        ink = L.mat_ink("lpink", "#2a1c14")
        objs.append(L.text("lpt", cab["badge"], W / 2, 760, 2.5, 70, ink, "bold", spacing=1.2))
        objs.append(L.text("lpt2", cab["label"] + "  CLOSED BACK", W / 2, 815, 2.5, 22, ink, "bold", spacing=1.3))
    for sx, sy in [(8, 8), (W - 8, 8), (8, H - 8), (W - 8, H - 8)]:
        ox = 1 if sx < W / 2 else -1
        oy = 1 if sy < H / 2 else -1
        pts = [(sx, sy + oy * 8), (sx, sy + oy * 64), (sx + ox * 20, sy + oy * 64), (sx + ox * 20, sy + oy * 20),
               (sx + ox * 64, sy + oy * 20), (sx + ox * 64, sy)]
        if ox * oy < 0:
            pts.reverse()
        objs.append(L.prism("ccorner", pts, -2, 10, C.chrome(), bevel=4, bevel_seg=3))
    L.camera_over([0, 0, W, H])
    L.render(os.path.join(out, "cab.png"))


def run_nocab(out):
    W, H = 1017, 1122
    L.world(0.2, top="#d8d2c8", bottom="#2a2622")
    L.studio((W / 2, -H / 2), 1100, strength=0.8)
    shell = L.mat_tolex("ntolex", "#1b1b1b", 0.55, 0.22)
    L.box("shell", 8, 8, W - 16, H - 16, -400, 0, r=30, mat=shell, bevel=12)
    inner = L.mat_felt("ninner", "#111111", 0.9)
    L.box("inner", 60, 60, W - 120, H - 120, -380, -30, mat=inner)
    plate = L.mat_metal("nplate", "#3a3c40", 0.3, brushed=True)
    L.box("np", W / 2 - 200, H / 2 - 60, 400, 120, -30, -24, r=10, mat=plate, bevel=3)
    ink = L.mat_ink("nink", "#9a9ca0")
    L.text("nt", "DIRECT", W / 2, H / 2 - 8, -23.5, 54, ink, "bold", spacing=1.3)
    L.text("nt2", "NO CABINET", W / 2, H / 2 + 36, -23.5, 20, ink, "bold", spacing=1.5)
    L.camera_over([0, 0, W, H])
    L.render(os.path.join(out, "cab.png"))


def run_feet(out):
    W, H = 1554, 115
    L.world(0.25, top="#d8d2c8", bottom="#2a2622")
    L.studio((W / 2, -H / 2), 1300)
    rub = L.mat_rubber("feet", "#161616")
    top = 63
    for x in (96, 1458):
        L.box("foot", x - 44, top - 4, 88, 30, -20, 0, r=10, mat=rub, bevel=6)
        L.revolve("fscrew", [(8, 0), (8, 2), (0, 3)], x, top + 10, C.satin(), z_base=0.2)
    L.camera_over([0, 0, W, H])
    L.render(os.path.join(out, "feet.png"))


def run_cord(out):
    W, H = 200, 538
    L.world(0.25, top="#d8d2c8", bottom="#2a2622")
    L.studio((W / 2, -H / 2), 1300)
    jx, jy = PG.INPUT_JACK[0] + PG.HEAD_OFFSET[0] - 148, PG.INPUT_JACK[1] + PG.HEAD_OFFSET[1] - 834
    cu = bpy.data.curves.new("cord", "CURVE")
    cu.dimensions = "3D"
    cu.bevel_depth = 9
    cu.bevel_resolution = 6
    sp = cu.splines.new("BEZIER")
    pts = [((jx, -(jy + 40), 60), (jx, -(jy + 10), 60), (jx, -(jy + 120), 60)),
           ((70, -300, 40), (110, -220, 45), (40, -380, 35)),
           ((34, -560, 30), (40, -480, 30), (30, -640, 30))]
    sp.bezier_points.add(len(pts) - 1)
    for bp, (co, hl, hr) in zip(sp.bezier_points, pts):
        bp.co, bp.handle_left, bp.handle_right = co, hl, hr
    cord = bpy.data.objects.new("cord", cu)
    L.link(cord)
    cu.materials.append(L.mat_rubber("cordm", "#101010"))
    relief = L.mat_rubber("relief", "#1a1a1a")
    L.revolve("relief", [(14, 0), (14, 30), (12, 36), (10, 44), (0, 44)], 0, 0, relief).location = (jx, -jy - 2, 0)
    rel = bpy.data.objects["relief"]
    rel.rotation_euler = (math.radians(90), 0, 0)
    L.revolve("plug", [(16, 0), (16, 26), (14, 30), (0, 30)], jx, jy, C.chrome(),
              modulate=lambda t, k: 1.0 + (0.02 * math.cos(30 * t) if k == 1 else 0.0))
    L.camera_over([0, 0, W, H])
    L.render(os.path.join(out, "cord.png"))


def run_bg(out):
    W, H = 2200, 1350
    L.world(0.15, top="#c8ccd2", bottom="#202226")
    L.studio((W / 2, -H / 2), 1500, strength=0.55)
    wall = L.mat_felt("wall", "#1c1d20", 0.35)
    L.box("wall", -20, -20, W + 40, H + 40, -20, 0, mat=wall)
    bar = L.mat_paint("bar", "#151617", 0.32, "anodized")
    L.box("topbar", -20, -20, W + 40, 219, 0, 10, mat=bar, bevel=5)
    side = L.mat_paint("side", "#121314", 0.36, "anodized")
    L.box("left", -20, 199, 194, H - 180, 0, 6, mat=side, bevel=4)
    L.box("right", 2032, 199, 190, H - 180, 0, 6, mat=side, bevel=4)
    groove = L.mat_ink("groove", "#070707", 0.7)
    for x in (74, 2095):
        L.box("meter", x, 302, 36, 745, 5, 6.2, r=6, mat=groove)
    L.camera_over([0, 0, W, H])
    bpy.context.scene.render.film_transparent = False
    L.render(os.path.join(out, "bg.png"))


# ---------------------------------------------------------------- pedal board

def run_board(out):
    W, H = 1858, 1012
    L.world(0.22)
    L.studio((W / 2, -H / 2), 1500)
    frame = L.mat_paint("bframe", "#1d1e20", 0.36, "anodized")
    L.box("bbase", 0, 0, W, H, -60, -40, r=30, mat=L.mat_paint("bbase", "#0b0b0c", 0.8, "powder"), bevel=4)
    rail = L.mat_paint("rail", "#6a6d72", 0.3, "anodized")
    loop = L.mat_felt("loop", "#1c1d20", 1.4)
    shift = PG.BOARD_ART_SHIFT
    top, bottom = PG.BOARD_SLOT_Y[0] - 269 - shift, PG.BOARD_SLOT_Y[1] - 269 - shift
    n = 6
    for i in range(n):
        y = top + 20 + i * (bottom - top - 40) / (n - 1) - 36
        L.box("rail", 70, y, W - 140, 72, -40, -8, r=6, mat=rail, bevel=3)
        L.box("loop", 76, y + 12, W - 152, 48, -8, -6, r=3, mat=loop)
    for x in (0, W - 64):
        L.box("endcap", x, 0, 64, H, -60, 6, r=24, mat=frame, bevel=10)
    L.box("lip", 40, H - 70, W - 80, 64, -60, -2, r=12, mat=frame, bevel=8)
    ink = L.mat_ink("bink", "#8a8c90")
    for k, sx in enumerate(PG.BOARD_SLOTS_X):
        L.text("slot", str(k + 1), sx - 174 + 209, H - 38, -1.5, 22, ink, "bold")
    L.text("bbrand", "VELMOR  PEDAL BOARD", W / 2, H - 38, -1.5, 16, ink, "bold", spacing=1.5)
    L.camera_over([0, 0, W, H])
    L.render(os.path.join(out, "board.png"))


# ---------------------------------------------------------------- microphones

def _mic_parts(model):
    """Build one microphone with its pickup at the origin, pointing down -Z (towards the speaker).

    End-address microphones run along +Z from the pickup; side-address ones hang along -Y.
    Returns (objects, address).
    """
    lk = MI.LOOKS[model]
    body = L.mat_metal("mb_" + model, lk["body"], 0.5) if lk["kind"] in ("ribbon", "condenser_small", "condenser_large") \
        else L.mat_paint("mb_" + model, lk["body"], 0.35, "powder", metallic=0.3)
    grille = L.mat_cloth("mg_" + model, lk["grille"], "fine", 3.0, rough=0.35)
    grille.node_tree.nodes["Principled BSDF"].inputs["Metallic"].default_value = 0.9
    dark = L.mat_plastic("md_" + model, "#141414", 0.4)
    objs = []
    k = lk["kind"]
    if k == "dynamic":
        objs.append(L.revolve("g", [(0, 0)] + [(16 * math.sin(math.radians(a)), 16 - 16 * math.cos(math.radians(a)))
                                               for a in range(10, 91, 10)] + [(16, 30), (0, 30)], 0, 0, grille))
        objs.append(L.revolve("b", [(15, 30), (14, 46), (11, 70), (11, 130), (9.5, 138), (0, 138)], 0, 0, body))
    elif k == "dynamic_long":
        objs.append(L.revolve("g", [(0, 0), (14, 1), (19, 6), (20, 40), (0, 40)], 0, 0, dark,
                              modulate=lambda t, j: 1.0 + (0.04 * math.cos(16 * t) if j in (2, 3) else 0.0)))
        objs.append(L.revolve("b", [(18, 40), (16, 60), (13, 90), (13, 190), (11, 196), (0, 196)], 0, 0, body))
        objs.append(L.revolve("clip", [(16, 70), (16, 84), (0, 84)], 0, 0, C.satin()))
    elif k == "ribbon_end":
        objs.append(L.revolve("g", [(0, 0)] + [(15 * math.sin(math.radians(a)), 15 - 15 * math.cos(math.radians(a)))
                                               for a in range(10, 91, 10)] + [(15, 40), (0, 40)], 0, 0, grille))
        objs.append(L.revolve("b", [(15, 40), (15, 120), (12, 128), (0, 128)], 0, 0, body))
    elif k == "condenser_small":
        objs.append(L.revolve("g", [(0, 0), (8, 0.5), (10, 3), (10, 26), (0, 26)], 0, 0, grille))
        objs.append(L.revolve("b", [(10, 26), (10, 120), (8.5, 124), (0, 124)], 0, 0, body))
        objs.append(L.revolve("ring", [(10.4, 24), (10.4, 30), (0, 30)], 0, 0, C.chrome()))
    elif k == "ribbon":
        objs.append(L.box("g", -16, -8, 32, 66, -10, 10, r=12, mat=grille, bevel=3))
        objs.append(L.box("b", -15, 58, 30, 120, -9, 9, r=8, mat=body, bevel=3))
        objs.append(L.box("yoke", -18, 150, 36, 8, -10, 10, r=2, mat=C.satin()))
        for o in objs:
            o.location.y += 30
    elif k == "condenser_large":
        head = []
        for i in range(13):
            a = math.radians(-90 + 180 * i / 12)
            head.append((26 * math.cos(a), 26 * math.sin(a)))
        objs.append(L.revolve("g", [(0, -26)] + [(max(0.01, r), z) for r, z in head[1:]], 0, 0, grille))
        for o in objs:
            o.rotation_euler = (math.radians(90), 0, 0)
        objs.append(L.revolve("b", [(24, 0), (24, 118), (20, 140), (0, 140)], 0, 0, body))
        objs[-1].rotation_euler = (math.radians(90), 0, 0)
        objs[-1].location.y = -10
        objs.append(L.revolve("badge", [(24.4, 30), (24.4, 36), (0, 36)], 0, 0, C.chrome()))
        objs[-1].rotation_euler = (math.radians(90), 0, 0)
        objs[-1].location.y = -10
    return objs, lk["address"]


def run_mics(out):
    L.world(0.3, top="#d8d2c8", bottom="#2a2622")
    L.studio((0, 0), 500)
    for model in MI.MODELS:
        for pose in MI.POSES:
            name = "%s_%s" % (model, pose)
            W, H, px, py = MI.SPRITES[name]
            objs, address = _mic_parts(model)
            piv = bpy.data.objects.new("piv", None)
            L.link(piv)
            for o in objs:
                o.parent = piv
            yaw = {"Straight": 0.0, "45L": -45.0, "45R": 45.0}[pose]
            if address == "end":
                # the tail comes towards the camera and a little down; off-axis it swings left or right
                if pose == "Straight":
                    rot = Matrix.Rotation(math.radians(20), 4, "X")
                else:
                    rot = Matrix.Rotation(math.radians(10), 4, "X") @ Matrix.Rotation(math.radians(yaw), 4, "Y")
            else:
                rot = Matrix.Rotation(math.radians(yaw), 4, "Y")
            piv.matrix_world = rot
            bpy.context.view_layer.update()
            # fit: pickup stays at the origin; scale so the projected body fills the sprite box
            xs, ys = [], []
            for o in objs:
                for v in o.data.vertices:
                    p = o.matrix_world @ v.co
                    xs.append(p.x)
                    ys.append(-p.y)
            margin = 1.5
            s = min((px - margin) / max(1e-3, -min(xs)) if min(xs) < 0 else 1e9,
                    (W - px - margin) / max(1e-3, max(xs)) if max(xs) > 0 else 1e9,
                    (py - margin) / max(1e-3, -min(ys)) if min(ys) < 0 else 1e9,
                    (H - py - margin) / max(1e-3, max(ys)) if max(ys) > 0 else 1e9)
            piv.matrix_world = Matrix.Scale(s, 4) @ rot
            L.camera_over([-px, -py, W, H])
            L.render(os.path.join(out, name + ".png"))
            for o in objs + [piv]:
                bpy.data.objects.remove(o, do_unlink=True)


def run(kind, arg, out):
    if kind == "board":
        return run_board(out)
    if kind == "mics":
        return run_mics(out)
    n = arg
    if n in ("KORVEX MARS ORIGINAL.png", "KORVEX FEND ORIGINAL.png"):
        return run_head(n.split()[1], out)
    if n.startswith("AMP CAB "):
        return run_cab(n[8], out, amp=True)
    if n.startswith("CAB "):
        return run_cab(n[4], out)
    if n == "NO CAB.png":
        return run_nocab(out)
    if n == "DROVAK FEET.png":
        return run_feet(out)
    if n == "DROVAK CORD.png":
        return run_cord(out)
    if n == "BG ALL.png":
        return run_bg(out)
    raise ValueError(n)

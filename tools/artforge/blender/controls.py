"""Builders for the moving parts: knobs, footswitches, toggles, LEDs, buttons, rockers, fader caps."""
import math

import bpy

import scene_lib as L

_mats = {}


def M(key, make):
    if key not in _mats:
        _mats[key] = make()
    return _mats[key]


def chrome():
    return M("chrome", lambda: L.mat_metal("chrome", "#e4e6e8", 0.07))


def satin():
    return M("satin", lambda: L.mat_metal("satin", "#c8cacc", 0.24, brushed=True))


def dark_metal():
    return M("darkmetal", lambda: L.mat_metal("darkmetal", "#3a3c40", 0.3))


def _group(objs, cx, cy, z=0.0):
    """Parent objects to an empty at (cx, cy) so the set can turn about its axis."""
    e = bpy.data.objects.new("pivot", None)
    L.link(e)
    e.location = (cx, -cy, z)
    for o in objs:
        o.parent = e
    return e


# ---------------------------------------------------------------- knobs

def knob(style, cx, cy, diameter, angle_deg, z=0.0, tag="k"):
    """A knob centred at the origin of its pivot; angle 0 points up, positive turns clockwise."""
    R = diameter / 2.0
    shape = style["shape"]
    cap = style.get("cap", "#151515")
    ptr = L.mat_ink("ptr_" + tag, style.get("pointer", "#ffffff"), 0.35)
    body = M("kb_" + tag + cap, lambda: L.mat_plastic("kb_" + tag, cap, 0.34, clearcoat=0.2))
    objs = []
    h = R * 0.62
    if shape == "metal":
        body = M("km_" + tag + cap, lambda: L.mat_metal("km_" + tag, cap, 0.22, brushed=True))
    if shape in ("straight", "metal"):
        kn = style.get("knurl", 0)
        prof = [(R * 0.97, 0), (R, R * 0.06), (R, h - R * 0.1), (R * 0.94, h), (R * 0.5, h), (0, h)]
        mod = (lambda t, k: 1.0 + (0.025 * math.cos(kn * t) if k in (1, 2) else 0.0)) if kn else None
        objs.append(L.revolve("knob_" + tag, prof, 0, 0, body, segments=max(128, kn * 4), modulate=mod))
        if style.get("insert"):
            ins = M("ki_" + tag, lambda: L.mat_metal("ki_" + tag, style["insert"], 0.18, brushed=True))
            objs.append(L.revolve("ins_" + tag, [(R * 0.7, h), (R * 0.7, h + 0.6), (0, h + 0.6)], 0, 0, ins))
        top = h + (0.7 if style.get("insert") else 0.1)
        objs.append(L.box("ptr_" + tag, -R * 0.035 - 0.6, -R * 0.92, R * 0.07 + 1.2, R * 0.6, top, top + 0.3, mat=ptr))
    elif shape == "skirted":
        skirt = L.mat_plastic("ks_" + tag, style.get("skirt", "#101010"), 0.3, clearcoat=0.3)
        objs.append(L.revolve("skirt_" + tag, [(R, 0), (R, R * 0.08), (R * 0.92, R * 0.16), (R * 0.7, R * 0.2), (0, R * 0.2)],
                              0, 0, skirt))
        rc = R * 0.68
        objs.append(L.revolve("cap_" + tag, [(rc, R * 0.18), (rc, h), (rc * 0.92, h + R * 0.05), (0, h + R * 0.05)], 0, 0,
                              body, modulate=lambda t, k: 1.0 + (0.03 * math.cos(24 * t) if k == 1 else 0.0)))
        objs.append(L.box("ptr_" + tag, -R * 0.04, -R * 0.97, R * 0.08, R * 0.3, R * 0.2, R * 0.21, mat=ptr))
        objs.append(L.box("ptr2_" + tag, -R * 0.03, -rc * 0.9, R * 0.06, rc * 0.55, h + R * 0.05, h + R * 0.05 + 0.3, mat=ptr))
    elif shape == "fluted":
        n = style.get("flutes", 20)
        prof = [(R * 0.96, 0), (R, R * 0.08), (R * 0.97, h * 0.8), (R * 0.86, h), (R * 0.55, h + R * 0.02), (0, h + R * 0.02)]
        objs.append(L.revolve("knob_" + tag, prof, 0, 0, body, segments=n * 8,
                              modulate=lambda t, k: 1.0 - (0.06 * max(0.0, math.cos(n * t)) ** 2 if k in (0, 1, 2) else 0.0)))
        capm = M("kc_" + tag, lambda: L.mat_metal("kc_" + tag, "#cfd1d4", 0.2, brushed=True))
        objs.append(L.revolve("capdisc_" + tag, [(R * 0.5, h + R * 0.02), (R * 0.5, h + R * 0.04), (0, h + R * 0.04)], 0, 0, capm))
        objs.append(L.box("ptr_" + tag, -R * 0.045, -R * 0.93, R * 0.09, R * 0.38, h * 0.8, h + R * 0.01, mat=ptr))
    elif shape == "domed":
        prof = [(R * 0.96, 0), (R, R * 0.08), (R, h * 0.7)]
        for i in range(1, 9):
            a = math.radians(90 * i / 8)
            prof.append((R * math.cos(a), h * 0.7 + R * 0.35 * math.sin(a)))
        objs.append(L.revolve("knob_" + tag, prof, 0, 0, body))
        objs.append(L.revolve("dot_" + tag, [(R * 0.1, 0), (R * 0.1, 1), (0, 1)], 0, -R * 0.68, ptr,
                              z_base=h * 0.7 + R * 0.35 * math.sin(math.acos(0.68)) - 0.6))
    piv = _group(objs, cx, cy, z)
    piv.rotation_euler = (0, 0, -math.radians(angle_deg))
    return [piv] + objs


def amp_knob(cx, cy, diameter, angle_deg, z=0.0):
    """The amplifier knob: black ribbed body on a thin metal skirt, bright metal cap with a white line."""
    R = diameter / 2.0
    body = M("ak_body", lambda: L.mat_plastic("ak_body", "#0e0e0f", 0.3, clearcoat=0.4))
    skirt = M("ak_skirt", lambda: L.mat_metal("ak_skirt", "#8e9196", 0.26, brushed=True))
    capm = M("ak_cap", lambda: L.mat_metal("ak_cap", "#d4d6d8", 0.24, brushed=True))
    ptr = M("ak_ptr", lambda: L.mat_ink("ak_ptr", "#f6f4ec", 0.4))
    objs = [L.revolve("ak_skirt", [(R, 0), (R, R * 0.05), (R * 0.97, R * 0.09), (R * 0.86, R * 0.1), (0, R * 0.1)], 0, 0, skirt),
            L.revolve("ak_body", [(R * 0.86, R * 0.08), (R * 0.86, R * 0.72), (R * 0.8, R * 0.84), (R * 0.6, R * 0.88), (0, R * 0.88)],
                      0, 0, body, modulate=lambda t, k: 1.0 + (0.03 * math.cos(36 * t) if k == 1 else 0.0)),
            L.revolve("ak_cap", [(R * 0.56, R * 0.86), (R * 0.56, R * 0.9), (R * 0.52, R * 0.92), (0, R * 0.92)], 0, 0, capm),
            L.box("ak_line", -R * 0.04, -R * 0.99, R * 0.08, R * 0.16, R * 0.1, R * 0.105, mat=ptr),
            L.box("ak_line2", -R * 0.035, -R * 0.52, R * 0.07, R * 0.36, R * 0.92, R * 0.925,
                  mat=M("ak_ptr2", lambda: L.mat_ink("ak_ptr2", "#161616", 0.4)))]
    piv = _group(objs, cx, cy, z)
    piv.rotation_euler = (0, 0, -math.radians(angle_deg))
    return [piv] + objs


def fader_cap(style, cx, cy, w, h, tag="f"):
    col = style.get("cap", "#ece4d0")
    m = L.mat_plastic("fc_" + tag, col, 0.3, clearcoat=0.4)
    line = L.mat_ink("fcl_" + tag, "#1a1a1a" if col != "#b0222a" else "#f4efe4")
    objs = [L.box("fader_" + tag, cx - w * 0.44, cy - h * 0.46, w * 0.88, h * 0.92, 0, 26, r=w * 0.12, mat=m, bevel=4)]
    for i in range(-3, 4):
        if i == 0:
            continue
        y = cy + i * h * 0.11
        objs.append(L.box("ridge%d_%s" % (i, tag), cx - w * 0.38, y - 1.2, w * 0.76, 2.4, 26, 26.8, mat=m, bevel=0.6))
    objs.append(L.box("fline_" + tag, cx - w * 0.4, cy - 1.2, w * 0.8, 2.4, 26, 26.4, mat=line))
    return objs


# ---------------------------------------------------------------- switches and lights

def footswitch(cx, cy, pressed, style="chrome", tag="fs"):
    metal = chrome() if style == "chrome" else dark_metal()
    objs = []
    hexpts = [(cx + 31 * math.cos(math.radians(30 + 60 * i)), cy + 31 * math.sin(math.radians(30 + 60 * i))) for i in range(6)]
    objs.append(L.disc("washer_" + tag, cx, cy, 40, 0.2, satin(), r_in=28))
    objs.append(L.prism("nut_" + tag, hexpts, 0.5, 12, satin(), bevel=1.5, bevel_seg=2))
    objs.append(L.revolve("bush_" + tag, [(22, 12), (22, 24), (20, 26), (0, 26)], cx, cy, metal,
                          modulate=lambda t, k: 1.0 + (0.02 * math.cos(40 * t) if k == 1 else 0.0)))
    top = 40 if not pressed else 34
    r = 18 if not pressed else 17
    prof = [(r, 24), (r, top - 6)]
    for i in range(1, 9):
        a = math.radians(90 * i / 8)
        prof.append((r * math.cos(a), top - 6 + 8 * math.sin(a)))
    objs.append(L.revolve("act_" + tag, prof, cx, cy, metal))
    return objs


def toggle(cx, cy, up, tag="tg"):
    objs = []
    hexpts = [(cx + 17 * math.cos(math.radians(60 * i)), cy + 17 * math.sin(math.radians(60 * i))) for i in range(6)]
    objs.append(L.disc("tw_" + tag, cx, cy, 22, 0.2, satin(), r_in=11))
    objs.append(L.prism("tnut_" + tag, hexpts, 0.4, 7, satin(), bevel=1.2, bevel_seg=2))
    objs.append(L.revolve("tbush_" + tag, [(10, 7), (10, 16), (8.5, 17), (0, 17)], cx, cy, chrome()))
    tilt = math.radians(55)
    lever = L.revolve("lever_" + tag, [(5.0, 0), (4.4, 26), (3.6, 36), (0, 36)], 0, 0, chrome(), segments=48)
    tip = L.revolve("tip_" + tag, [(0.1, -6)] + [(6.2 * math.cos(math.radians(a)), 6.2 * math.sin(math.radians(a)))
                                                for a in range(-80, 91, 10)], 0, 0, chrome(), segments=48)
    tip.location = (0, 0, 36)
    tip.parent = lever
    lever.location = (cx, -cy, 16)
    lever.rotation_euler = (-tilt if up else tilt, 0, 0)
    objs += [lever, tip]
    return objs


def led(cx, cy, size, colour, lit, tag="led"):
    r = size * 0.42
    objs = [L.revolve("bez_" + tag, [(r, 0), (r, r * 0.35), (r * 0.86, r * 0.45), (r * 0.66, r * 0.45), (r * 0.66, r * 0.3),
                                     (0, r * 0.3)], cx, cy, chrome())]
    lens = L.mat_lens("lens_" + tag + str(lit), colour, lit=2.0 if lit else 0.0)
    prof = []
    for i in range(9):
        a = math.radians(90 * i / 8)
        prof.append((r * 0.62 * math.cos(a), r * 0.3 + r * 0.5 * math.sin(a)))
    objs.append(L.revolve("dome_" + tag, prof, cx, cy, lens))
    return objs


def button(cx, cy, w, h, lit, led_colour="#ffb040", pressed=False, tag="bt"):
    objs = []
    bez = dark_metal()
    objs.append(L.box("bbez_" + tag, cx - w / 2 + 1, cy - h / 2 + 1, w - 2, h - 2, 0, 4, r=6, mat=bez, bevel=1.5))
    cap = M("bcap", lambda: L.mat_plastic("bcap", "#2a2b2d", 0.45))
    top = 12 if not pressed else 8
    inset = 5 if not pressed else 5.6
    objs.append(L.box("bcap_" + tag, cx - w / 2 + inset, cy - h / 2 + inset, w - 2 * inset, h - 2 * inset, 3, top,
                      r=4, mat=cap, bevel=2.0))
    lm = L.mat_lens("blens_" + tag + str(lit), led_colour, lit=3.0 if lit else 0.0)
    objs.append(L.box("bled_" + tag, cx - w * 0.22, cy - h / 2 + inset + 3, w * 0.44, 3.2, top, top + 0.6, r=1.4, mat=lm))
    return objs


def rocker(cx, cy, w, h, on, tag="rk"):
    objs = []
    objs.append(L.box("rbez_" + tag, cx - w / 2 + 1, cy - h / 2 + 1, w - 2, h - 2, 0, 6, r=5, mat=dark_metal(), bevel=2))
    pad = M("rpad", lambda: L.mat_plastic("rpad", "#1b1b1c", 0.4))
    half = (w - 14) / 2
    hi = L.mat_lens("rlit_" + tag + str(on), "#ffb030", lit=3.0 if on else 0.0)
    for side in (0, 1):
        x0 = cx - w / 2 + 7 + side * half
        pressed = (side == 0) == bool(on)
        z1 = 9 if pressed else 15
        objs.append(L.box("rpad%d_%s" % (side, tag), x0, cy - h / 2 + 7, half, h - 14, 5, z1, r=3, mat=pad, bevel=1.5))
    ink = M("rink", lambda: L.mat_ink("rink", "#e8e8e4"))
    ix = cx - w / 2 + 7 + half / 2
    objs.append(L.box("rI_" + tag, ix - 1.2, cy - 7, 2.4, 14, 9 if on else 15, (9 if on else 15) + 0.3, mat=hi if on else ink))
    ox = cx + w / 2 - 7 - half / 2
    zo = 15 if on else 9
    objs.append(L.disc("rO_" + tag, ox, cy, 6, zo + 0.3, ink, r_in=4.4))
    return objs

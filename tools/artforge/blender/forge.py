"""Render one job headless:  blender -b -P forge.py -- JOB QUALITY RAWDIR [THREADS]

Jobs: panel:NAME, strip:ASSET, legacy, board, mics, page:FILE.  Raw renders go to RAWDIR/<job>/...
and are assembled into the shipped files by build.py.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

import bpy  # noqa: E402

import scene_lib as L  # noqa: E402
import controls as C  # noqa: E402
import panel as PN  # noqa: E402
from korvex_art.devices import DEVICE_BY_NAME, STRIPS  # noqa: E402
from korvex_art.model import KNOB_SWEEP_DEG  # noqa: E402
from korvex_art import pages as PG  # noqa: E402


def knob_angle(i, frames):
    return -KNOB_SWEEP_DEG / 2 + KNOB_SWEEP_DEG * i / (frames - 1)


def remove(objs):
    for o in objs:
        bpy.data.objects.remove(o, do_unlink=True)


def job_panel(name, out):
    d = DEVICE_BY_NAME[name]
    w, h = d.size
    L.world(0.22)
    L.studio((w / 2, -h / 2), max(w, h) * (0.6 if name == "Post_Rack" else 1.0))
    enc, static = PN.build_panel(d)
    L.camera_over([0, 0, w, h])
    L.render(os.path.join(out, "base.png"))
    for o in static:
        o.is_holdout = True
    for c in d.controls:
        if not c.own_asset:
            continue
        L.camera_over(c.render_bounds)
        for f in range(c.frames):
            objs = PN.control_state_objects(d, c, f)
            L.render(os.path.join(out, "controls", "%s_%d.png" % (c.key, f)))
            remove(objs)
        if c.momentary:
            for f in range(c.momentary[1]):
                objs = PN.momentary_state_objects(d, c, f)
                L.render(os.path.join(out, "momentary", "%s_%d.png" % (c.key, f)))
                remove(objs)


def _holdout_floor(size):
    f = L.box("floor", -size, -size, 2 * size, 2 * size, -2, 0, mat=L.mat_paint("floor", "#303030", 0.5, "powder"))
    f.is_holdout = True
    return f


def job_strip(asset, out):
    s = STRIPS[asset]
    cw, ch = s.cell
    L.world(0.22)
    L.studio((0, 0), 420)
    _holdout_floor(400)
    L.camera_over([-cw / 2, -ch / 2, cw, ch])
    if s.style["shape"] == "fader":
        objs = C.fader_cap(s.style, 0, 0, cw, ch)
        L.render(os.path.join(out, "f000.png"))
        return
    diameter = cw * (0.9 if s.style["shape"] == "skirted" else 0.84)
    for i in range(s.frames):
        objs = C.knob(s.style, 0, 0, diameter, knob_angle(i, s.frames), tag="s")
        L.render(os.path.join(out, "f%03d.png" % i))
        remove(objs)


def _head_rig():
    """Light for front-facing head parts: same directions as the head page render."""
    L.world(0.25)
    L.studio((1000, -700), 1300, strength=1.0)


def job_legacy(out):
    # amplifier knob strip: 129 frames of 160 x 186 with the camera a little above the knob
    _head_rig()
    fx, fy, fr = PG.KNOB_FACE
    cw, ch = PG.KNOB_CELL
    floor = L.box("plate", -400, -400, 800, 800, -30, 0, mat=L.mat_paint("plate", "#808080", 0.4, "paint"))
    floor.is_holdout = True
    for i in range(129):
        objs = C.amp_knob(0, 0, fr * 2, knob_angle(i, 129), z=0)
        L.camera_over([-fx, -fy, cw, ch])
        L.render(os.path.join(out, "knob02", "f%03d.png" % i))
        remove(objs)
    # gain LED ring: every LED dark, and every LED lit
    gx, gy, gw, gh = PG.GAIN_LEDS
    L.camera_over([0, 0, gw, gh])
    for lit in (0, 1):
        objs = []
        kx, ky = 460 + fx - gx, 831 + fy - gy
        for k in range(9):
            a = math.radians(-120 + 240 * k / 8)
            objs += C.led(kx + 74 * math.sin(a), ky - 74 * math.cos(a), 17, "#ff4a2a", bool(lit), tag="g%d%d" % (k, lit))
        L.render(os.path.join(out, "gainleds_%d.png" % lit))
        remove(objs)
    # channel and boost switches
    L.camera_over([0, 0, 90, 105])
    for name, up, with_led in [("Switch_off", False, False), ("Switch_on", True, False),
                               ("Switch_off_led", False, True), ("Switch_on_led", True, True)]:
        objs = C.toggle(0, 0, up, tag=name)
        piv = C._group([o for o in objs if o.parent is None], 45, 64)
        piv.scale = (1.5, 1.5, 1.5)
        objs.append(piv)
        if with_led:
            objs += C.led(75, 22, 20, "#ff3a2a", up, tag=name + "L")
        L.render(os.path.join(out, name + ".png"))
        remove(objs)
    # cabinet selector buttons
    L.camera_over([0, 0, 146, 147])
    for on in (0, 1):
        objs = cab_button(73, 73.5, on)
        L.render(os.path.join(out, "cab_button_%d.png" % on))
        remove(objs)


def cab_button(cx, cy, on):
    objs = []
    body = L.mat_metal("cbm%d" % on, "#2c2e31", 0.28, brushed=True)
    objs.append(L.revolve("cb", [(66, 0), (66, 10), (63, 16), (56, 18), (0, 18)], cx, cy, body,
                          modulate=lambda t, k: 1.0 + (0.012 * math.cos(72 * t) if k == 1 else 0.0)))
    face = L.mat_plastic("cbf%d" % on, "#1a1b1d", 0.45)
    objs.append(L.revolve("cbf", [(54, 16), (54, 18.5), (0, 17.5)], cx, cy, face))
    ring = L.mat_lens("cbr%d" % on, "#ffa030", lit=9.0 if on else 0.0)
    objs.append(L.disc("cbring", cx, cy, 61, 18.2, ring, r_in=57.5))
    return objs


JOBS = {"panel": job_panel, "strip": job_strip, "legacy": job_legacy}


def main():
    a = L.args()
    job, quality, raw = a[0], a[1], a[2]
    threads = int(a[3]) if len(a) > 3 else 6
    L.reset(quality, threads=threads)
    kind, _, arg = job.partition(":")
    out = os.path.join(raw, job.replace(":", "_").replace("/", "_").replace(" ", "_"))
    if kind in ("page", "board", "mics"):
        import pages_scene
        pages_scene.run(kind, arg, out)
    elif arg:
        JOBS[kind](arg, out)
    else:
        JOBS[kind](out)


main()

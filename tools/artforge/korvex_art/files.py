"""The full list of files the forge writes, with size, mode and frame grid of every image.

Paths are relative to resources/. The build writes exactly these; the check reads the same list.
"""
from .model import archive_path, file_key
from .devices import DEVICES, STRIPS, SIDECARS
from . import pages, mics, kit


class Entry:
    def __init__(self, path, kind, size=None, mode="RGBA", frames=1, columns=1, job=None, use="used"):
        self.path = path
        self.kind = kind          # "png", "json", "svg"
        self.size = size          # (w, h) of the whole file
        self.mode = mode
        self.frames = frames
        self.columns = columns
        self.job = job            # which build step makes it
        self.use = use            # "used", "hidden" (loaded, never shown), "unread"

    @property
    def cell(self):
        rows = -(-self.frames // self.columns)
        return (self.size[0] // self.columns, self.size[1] // rows)


def _png(path, w, h, job, frames=1, columns=1, mode="RGBA", use="used"):
    return Entry(path, "png", (w, h), mode, frames, columns, job, use)


def shadow_size(c):
    """Pixel size of one shadow cell: the drawn shadow rectangle at 1 px per unit."""
    if c.render_bounds is not c.bounds:
        kx = c.render_bounds[2] / c.bounds[2]
        ky = c.render_bounds[3] / c.bounds[3]
        return (int(round(c.shadow_bounds[2] * kx)), int(round(c.shadow_bounds[3] * ky)))
    return (c.shadow_bounds[2], c.shadow_bounds[3])


def device_entries(d):
    out = []
    ap = lambda a: archive_path(d.container, a)
    w, h = d.size
    job = "panel:" + d.name
    out.append(_png(ap(d.asset("base.png")), w, h, job))
    out.append(Entry(ap(d.asset("device.json")), "json", job="json"))
    if d.pedal_shadow and not d.pedal_shadow[0].startswith("board_shadows/"):
        sw, sh = d.pedal_shadow[1][2], d.pedal_shadow[1][3]
        out.append(_png(ap(d.pedal_shadow[0]), sw, sh, "shadows"))
    for c in d.controls:
        if c.own_asset:
            cw, ch = c.render_bounds[2], c.render_bounds[3]
            out.append(_png(ap(d.control_asset(c)), cw, ch * c.frames, job, frames=c.frames))
            if c.momentary:
                stem, n = c.momentary
                out.append(_png(ap(d.momentary_asset(c)), cw, ch * n, job, frames=n))
        sw, sh = shadow_size(c)
        out.append(_png(ap(d.shadow_asset(c)), sw, sh * c.shadow_frames, "shadows", frames=c.shadow_frames))
    return out


def inventory():
    out = []
    for d in DEVICES:
        out += device_entries(d)
    for d in DEVICES:
        if d.pedal_shadow and d.pedal_shadow[0].startswith("board_shadows/"):
            b = d.pedal_shadow[1]
            out.append(_png(archive_path(d.container, d.pedal_shadow[0]), b[2], b[3], "shadows"))
    for s in STRIPS.values():
        w, h = s.size
        out.append(_png(archive_path(s.container, s.name), w, h, "strip:" + s.name, s.frames, s.columns))
    for sc in SIDECARS:
        out.append(Entry(archive_path("main", sc), "json", job="json", use="unread"))

    rv = "assets/main/revision/"
    out.append(_png(rv + "Pedalboard/base.png", 1858, 1012, "board"))
    out.append(_png(rv + "Pedalboard/drop_shadow.png", 1968, 1122, "shadows"))
    out.append(Entry(rv + "Pedalboard/board.json", "json", job="json"))
    out.append(_png(rv + "common/original_gain_leds.png", 165, 153 * 9, "legacy", frames=9))
    out.append(_png(rv + "common/preset_open.png", 486, 77, "flat", use="unread"))
    out.append(Entry(rv + "microphones/anchors.json", "json", job="json"))
    for n in mics.sprite_names():
        w, h = mics.SPRITES[n][:2]
        out.append(_png(rv + "microphones/%s.png" % n, w, h, "mics"))
    for n, (w, h) in pages.PAGE_SIZES.items():
        job = "page:" + n
        out.append(_png(rv + "pages/" + n, w, h, job, mode="RGB" if n == "BG ALL.png" else "RGBA"))
    out.append(Entry(rv + "pages/origins.json", "json", job="json"))

    lg = "assets/main/legacy/"
    out.append(Entry(lg + "Korvex_GUI.json", "json", job="json"))
    for n, w, h in [("CAB A", 81, 17), ("CAB B", 80, 17), ("CAB C", 80, 17), ("CAB OFF", 52, 44), ("IR", 52, 44)]:
        out.append(_png(lg + n + ".png", w, h, "flat"))
    out.append(_png(lg + "Knob01_129.png", 160, 186 * 129, "legacy", frames=129, use="unread"))
    out.append(_png(lg + "Knob02_129.png", 160, 186 * 129, "legacy", frames=129))
    out.append(_png(lg + "Knob04_129.png", 160, 186 * 129, "legacy", frames=129, use="unread"))
    for n in ["Switch_off", "Switch_on", "Switch_off_led", "Switch_on_led"]:
        out.append(_png(lg + n + ".png", 90, 105, "legacy"))
    for n in ["cab_button_off", "cab_button_on"]:
        out.append(_png(lg + n + ".png", 146, 147, "legacy"))
    for stem, w, h, use in [("left", 35, 35, "hidden"), ("right", 35, 35, "hidden"), ("remove", 35, 35, "hidden"),
                            ("save", 36, 36, "hidden"), ("settings", 28, 28, "used"), ("open", 486, 77, "hidden")]:
        for suf in ["", "Clicked", "Hover"]:
            out.append(_png(lg + stem + suf + ".png", w, h, "flat", use=use))
    for n in ["logo", "logo_clicked", "logo_hover"]:
        out.append(_png(lg + n + ".png", 129, 99, "flat", use="hidden"))
    for n in ["amp", "fx", "pedal", "tuner"]:
        out.append(_png(lg + "page_text_%s.png" % n, 200, 40, "flat", use="unread"))
    for n in ["panel_button_off", "panel_button_on"]:
        out.append(_png(lg + n + ".png", 99, 99, "flat", use="unread"))

    out.append(_png("assets/main/extras/TunerFaceplate.png", 1800, 180, "flat", use="unread"))
    for stem in ["cab", "dot", "icon0", "icon1", "icon2", "icon3", "ring", "switch", "vertical"]:
        use = "hidden" if stem in ("cab", "icon0", "icon1", "icon2", "icon3") else "unread"
        for st in ["off", "on"]:
            out.append(_png("assets/main/extras/clean/%s_%s.png" % (stem, st), 90, 82, "flat", use=use))

    for row in kit.KIT:
        if row.kind == "png":
            out.append(_png("designkit/" + row.name, int(row.w), int(row.h), "kit"))
        else:
            out.append(Entry("designkit/" + row.name, "svg", (row.w, row.h), None, job="kit"))
    return out


def control_files(d):
    """(control key, control image path or strip path, shadow path) for every control of a panel."""
    out = []
    for c in d.controls:
        img = c.strip.name if c.strip else d.control_asset(c)
        out.append((c.key, img, d.shadow_asset(c), file_key(c.key)))
    return out

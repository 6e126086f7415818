"""Layout files generated from the descriptions."""
import json
import re
from collections import OrderedDict

from .devices import DEVICES, STRIPS, SIDECARS
from .model import archive_path, KNOB_SWEEP_DEG
from . import pages, mics


def _num(v):
    return int(v) if float(v).is_integer() else round(float(v), 4)


def _rect(r):
    return [_num(v) for v in r]


def device_json(d):
    out = OrderedDict()
    out["name"] = d.printed_name
    out["base"] = d.asset("base.png")
    out["page_bounds"] = _rect(d.page_bounds)
    if d.pedal_shadow:
        out["pedalShadow"] = OrderedDict([("asset", d.pedal_shadow[0]), ("bounds", _rect(d.pedal_shadow[1]))])
    if d.screens:
        out["screens"] = [OrderedDict([("rect", _rect(s))]) for s in d.screens]
    controls = OrderedDict()
    for c in d.controls:
        o = OrderedDict()
        o["kind"] = c.kind
        o["binding"] = OrderedDict(c.binding)
        o["bounds"] = _rect(c.bounds)
        o["asset"] = c.strip.name if c.strip else d.control_asset(c)
        o["frames"] = c.frames
        o["columns"] = c.columns
        if c.momentary:
            o["momentary_asset"] = OrderedDict([("asset", d.momentary_asset(c)), ("frames", c.momentary[1]),
                                                ("columns", 1)])
        o["shadow"] = OrderedDict([("asset", d.shadow_asset(c)), ("bounds", _rect(c.shadow_bounds)),
                                   ("frames", c.shadow_frames)])
        for k, v in c.extra.items():
            o[k] = v
        if c.kind == "knob":
            o["range_degrees"] = KNOB_SWEEP_DEG
        controls[c.key] = o
    out["controls"] = controls
    return out


def board_json():
    return OrderedDict([("page_bounds", pages.BOARD_BOUNDS), ("base", "Pedalboard/base.png"),
                        ("dropShadow", OrderedDict([("asset", "Pedalboard/drop_shadow.png"),
                                                    ("bounds", pages.BOARD_SHADOW)]))])


def anchors_json():
    sprites = OrderedDict()
    for n in mics.sprite_names():
        w, h, px, py = mics.SPRITES[n]
        sprites[n] = OrderedDict([("pickup_in_1x_px", [px, py]), ("canvas_1x_px", [w, h])])
    return OrderedDict([("raster_scale", mics.RASTER_SCALE), ("sprites", sprites)])


def sidecar_json(name):
    s = STRIPS[name.replace(".json", ".png")]
    return OrderedDict([("frames", s.frames), ("columns", s.columns), ("cell_px", list(s.cell)),
                        ("range_degrees", KNOB_SWEEP_DEG)])


_FLAT_LIST = re.compile(r"\[\s*([-0-9.,\s]+?)\s*\]")


def _dump(obj, compact=False):
    if compact:
        return json.dumps(obj, ensure_ascii=False, separators=(", ", ": "))
    text = json.dumps(obj, indent=2, ensure_ascii=False)
    # keep rectangles and number pairs on one line
    text = _FLAT_LIST.sub(lambda m: "[" + ", ".join(v.strip() for v in m.group(1).split(",")) + "]", text)
    return text + "\n"


def all_json():
    """path under resources/ -> text"""
    out = OrderedDict()
    for d in DEVICES:
        out[archive_path(d.container, d.asset("device.json"))] = _dump(device_json(d))
    for sc in SIDECARS:
        out[archive_path("main", sc)] = _dump(sidecar_json(sc))
    out["assets/main/revision/Pedalboard/board.json"] = _dump(board_json())
    out["assets/main/revision/pages/origins.json"] = _dump(OrderedDict(pages.ORIGINS))
    out["assets/main/revision/microphones/anchors.json"] = _dump(anchors_json())
    rows = pages.legacy_rows()
    out["assets/main/legacy/Korvex_GUI.json"] = "[\n" + ",\n".join("  " + _dump(r, compact=True) for r in rows) + "\n]\n"
    return out

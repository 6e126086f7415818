#!/usr/bin/python3
"""Checks the committed artwork and layout files against the forge's descriptions and the fixed facts.

Standard library only: PNG headers are read by hand.
"""
import json
import os
import re
import struct
import sys
import unittest
import xml.etree.ElementTree as ET

ROOT = os.environ.get("KORVEX_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RES = os.path.join(ROOT, "resources")
sys.path.insert(0, os.path.join(ROOT, "tools", "artforge"))

from korvex_art import files, devices, pages, mics, kit  # noqa: E402
from korvex_art.model import file_key  # noqa: E402

COLOUR_TYPES = {0: "L", 2: "RGB", 3: "P", 4: "LA", 6: "RGBA"}


def png_header(path):
    with open(path, "rb") as f:
        head = f.read(33)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("not a PNG: " + path)
    w, h, depth, ctype = struct.unpack(">IIBB", head[16:26])
    return w, h, depth, COLOUR_TYPES.get(ctype, "?")


def res(path):
    return os.path.join(RES, path)


def load_json(path):
    with open(res(path), "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return json.loads(data.decode("utf-8"))


def lookup_revision(name):
    """Skin archive first, then the main archive's revision folder."""
    skin = res("assets/skin/" + name)
    if os.path.exists(skin):
        return skin
    return res("assets/main/revision/" + name)


def is_rect(v):
    return isinstance(v, list) and len(v) == 4 and all(isinstance(x, (int, float)) for x in v)


# Folder contents as the archive listing gives them: controls/ and shadows/ stems per device folder.
ARCHIVE_FOLDERS = {
    "BIG_ORSE": (10, "FOOTSWITCH LED", "FOOTSWITCH GAIN LED OUTPUT TREBLE", True),
    "CHAOS": (14, "FOOTSWITCH LED MODE", "FOOTSWITCH HIGH LED LEVEL LOW MIX MODE NUKE", True),
    "Delay": (23, "FOOT_ENGAGE FOOT_MONO_STEREO LED_ENGAGE LED_STEREO LOFI MOD PING_PONG SYNC",
              "FEEDBACK FOOT_ENGAGE FOOT_MONO_STEREO LED_ENGAGE LED_STEREO LOFI MIX MOD PING_PONG SYNC TIME TONE WIDTH",
              False),
    "HYPER": (13, "FOOTSWITCH LED MODE", "BURN FOOTSWITCH FUZZ LED MIX MODE TONE", True),
    "MERCILESS_ODX": (13, "FOOTSWITCH LED PUSH", "100HZ DRIVE FOOTSWITCH LED LEVEL PUSH TONE", True),
    "Merciless_Drive": (10, "FOOTSWITCH LED", "DRIVE FOOTSWITCH LED LEVEL TONE", True),
    "Post_Rack": (53, "DECHUGGER_ENABLE DECHUGGER_ENABLED_PRESSED_4 DEHARSHER_ENABLE EQ_POWER EQ_POWER_LED "
                  + " ".join("GR_%d_DB" % i for i in range(13)),
                  "31_HZ_FADER 62_HZ_FADER 125_HZ_FADER 250_HZ_FADER 500_HZ_FADER 1K_HZ_FADER 2K_HZ_FADER "
                  "4K_HZ_FADER 8K_HZ_FADER 16K_HZ_FADER DECHUGGER_BAND DECHUGGER_COMPRESSION DECHUGGER_ENABLE "
                  "DEHARSHER_BAND DEHARSHER_DEHARSH DEHARSHER_ENABLE EQ_HIGH_PASS EQ_LOW_PASS EQ_POWER EQ_POWER_LED "
                  + " ".join("GR_%d_DB" % i for i in range(13)), False),
    "Reverb": (19, "DARK FOOT_ENGAGE FOOT_MONO_STEREO LED_ENGAGE LED_STEREO REVERSE",
               "BLEND DARK DECAY FOOT_ENGAGE FOOT_MONO_STEREO LED_ENGAGE LED_STEREO REVERSE SHIMMER TONE TYPE", False),
    "SCREAM": (13, "FOOTSWITCH LED MODE", "DRIVE FOOTSWITCH LED LEVEL MIX MODE TONE", True),
    "SNARL": (13, "FOOTSWITCH LED MODE", "DIST FOOTSWITCH LED LEVEL MIX MODE TONE", True),
    "SWOLE": (15, "CRUNCH FOOTSWITCH LED SCOOP", "CRUNCH FILTER FOOTSWITCH LED LOUDNESS MIX SCOOP SUSTAIN", True),
}
SKIN_FOLDERS = {
    "Chorus": (14, "FOOTSWITCH HI_LO LED MODE", "DEPTH FOOTSWITCH HI_LO INTENSITY LED LEVEL MODE RATE"),
    "MOG": (10, "FOOTSWITCH LED", "DRY FOOTSWITCH LED OCTAVE_UP SUB_OCTAVE TONE"),
}
# panel name -> (page_bounds, [(key, kind class, parameter, binding key)], lit LED frames)
PANELS = {
    "SCREAM": ([0, 363, 450, 746], "Footswitch:f:p1On DRIVE:k:p1Drive LEVEL:k:p1Level MIX:k:p1Mix TONE:k:p1Tone MODE:t:p1Mode LED:l:p1On"),
    "SNARL": ([0, 371, 442, 733], "Footswitch:f:p2On DIST:k:p2Dist TONE:k:p2Tone LEVEL:k:p2Level MIX:k:p2Mix MODE:t:p2Mode LED:l:p2On"),
    "HYPER": ([0, 354, 414, 756], "FUZZ:k:p3Fuzz TONE:k:p3Tone BURN:k:p3Burn MIX:k:p3Mix Footswitch:f:p3On MODE:t:p3Mode LED:l:p3On"),
    "CHAOS": ([0, 371, 442, 733], "Footswitch:f:p4On LEVEL:k:p4Level LOW:k:p4Low HIGH:k:p4High NUKE:k:p4Dist MIX:k:p4Mix MODE:t:p4Mode LED:l:p4On"),
    "Merciless_Drive": ([0, 355, 404, 757], "LEVEL:k:p5Level TONE:k:p5Tone DRIVE:k:p5Drive Footswitch:f:p5On LED:l:p5On"),
    "MERCILESS_ODX": ([0, 355, 404, 757], "100Hz:k:p6Bass TONE:k:p6Tone LEVEL:k:p6Level DRIVE:k:p6Drive PUSH:t:p6Push Footswitch:f:p6On LED:l:p6On"),
    "SWOLE": ([0, 355, 404, 757], "LOUDNESS:k:p7Loudness FILTER:k:p7Filter SUSTAIN:k:p7Sustain MIX:k:p7Mix CRUNCH:t:p7Crunch SCOOP:t:p7Scoop Footswitch:f:p7On LED:l:p7On"),
    "BIG_ORSE": ([0, 355, 404, 757], "GAIN:k:bigOrseGain TREBLE:k:bigOrseTreble OUTPUT:k:bigOrseOutput Footswitch:f:bigOrseOn LED:l:bigOrseOn"),
    "MOG": ([265.88, 347.94, 421, 772], "SUB_OCTAVE:k:p9Sub OCTAVE_UP:k:p9Up DRY:k:p9Dry TONE:k:p9Tone LED:l:p9On Footswitch:f:p9On"),
    "Chorus": ([683.88, 347.94, 421, 772], "LEVEL:k:p10Level INTENSITY:k:p10Intensity DEPTH:k:p10Depth RATE:k:p10Rate HI_LO:t:p10High MODE:t:p10Vibrato Footswitch:f:p10On LED:l:p10On"),
    "Delay": ([266, 420, 839, 700], "TIME:k:fx1Time FEEDBACK:k:fx1Feedback TONE:k:fx1Tone MIX:k:fx1Mix WIDTH:k:fx1Width SYNC:t:fx1Sync PING_PONG:t:fx1PingPong MOD:t:fx1Mod LOFI:t:fx1Lofi Foot_ENGAGE:f:fx1On Foot_MONO_STEREO:f:fxEchoStereo LED_ENGAGE:l:fx1On LED_STEREO:l:fxEchoStereo"),
    "Reverb": ([1102, 420, 840, 700], "DECAY:k:fx2Decay TONE:k:fx2Tone BLEND:k:fx2Blend TYPE:k:fx2Type SHIMMER:k:fx2Shimmer Foot_ENGAGE:f:fx2On Foot_MONO_STEREO:f:fxChamberStereo LED_ENGAGE:l:fx2On LED_STEREO:l:fxChamberStereo DARK:t:fx2Dark REVERSE:t:fx2Reverse"),
    "Post_Rack": ([174, 367, 1858, 815], "DECHUGGER_BAND:k:dechugBand DECHUGGER_COMPRESSION:k:dechugAmount DEHARSHER_BAND:k:deharshBand DEHARSHER_DEHARSH:k:deharshAmount EQ_HIGH_PASS:k:eqHighPass EQ_LOW_PASS:k:eqLowPass EQ_POWER:r:fx3On EQ_POWER_LED:l:fx3On DECHUGGER_ENABLE:t:dechugOn DEHARSHER_ENABLE:t:deharshOn "
                  + " ".join("%s_Hz_fader:v:fx3b%s" % (b, b) for b in ["31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"])
                  + " " + " ".join("GR_%d_dB:g:%d" % (i, i) for i in range(13))),
}
MODE_LEDS = {"SCREAM": ("p1Mode", ["CLASSIC", "MODERN"]), "SNARL": ("p2Mode", ["YELLOW", "ORANGE"]),
             "HYPER": ("p3Mode", ["VERMIN", "SQUARE"]), "CHAOS": ("p4Mode", ["CHNSW", "CRUSH"])}
SUGGESTED = {"BIG_ORSE": None, "Reverb": ["DARK", "REVERSE"]}
SCREENS = {"Delay": [[158, 296, 523, 127]], "Reverb": [[158, 296, 523, 127]],
           "Post_Rack": [[182, 530, 239, 116], [1028, 530, 239, 116]]}
KIND_CLASS = {"k": ("knob",), "f": ("footswitch",), "l": ("led",), "g": ("led",), "v": ("linear_fader",),
              "r": ("rocker",)}
NON_TOGGLE = {"knob", "linear_fader", "led", "footswitch", "rocker"}


class Inventory(unittest.TestCase):
    def test_every_file_exists_with_size_mode_and_grid(self):
        for e in files.inventory():
            with self.subTest(path=e.path):
                p = res(e.path)
                self.assertTrue(os.path.isfile(p), "missing")
                if e.kind != "png":
                    continue
                w, h, depth, mode = png_header(p)
                self.assertEqual((w, h), tuple(e.size))
                self.assertEqual(depth, 8)
                self.assertEqual(mode, e.mode)
                rows = -(-e.frames // e.columns)
                self.assertEqual(w % e.columns, 0, "columns do not divide the width")
                self.assertEqual(h % rows, 0, "rows do not divide the height")

    def test_no_stray_files(self):
        known = {os.path.normpath(e.path) for e in files.inventory()}
        for top in ("assets/main/revision", "assets/skin", "designkit"):
            for dirpath, _, names in os.walk(res(top)):
                for n in names:
                    if n.startswith("."):
                        continue
                    rel = os.path.normpath(os.path.relpath(os.path.join(dirpath, n), RES))
                    with self.subTest(path=rel):
                        self.assertIn(rel, known, "a file no description names")

    def test_no_name_in_both_archives(self):
        for dirpath, _, names in os.walk(res("assets/skin")):
            for n in names:
                if n.startswith("."):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, n), res("assets/skin"))
                with self.subTest(name=rel):
                    self.assertFalse(os.path.exists(res("assets/main/revision/" + rel)))


class ArchiveListing(unittest.TestCase):
    def check_folder(self, base, count, controls, shadows, contact):
        entries = []
        for dirpath, _, names in os.walk(base):
            entries += [os.path.relpath(os.path.join(dirpath, n), base) for n in names]
        self.assertEqual(len(entries), count, sorted(entries))
        expect = {"base.png", "device.json"} | {"controls/%s.png" % s for s in controls.split()} \
            | {"shadows/%s.png" % s for s in shadows.split()}
        if contact:
            expect.add("contact_shadow.png")
        self.assertEqual(set(entries), expect)

    def test_device_folders(self):
        for name, (count, controls, shadows, contact) in ARCHIVE_FOLDERS.items():
            with self.subTest(folder=name):
                self.check_folder(res("assets/main/revision/" + name), count, controls, shadows, contact)
        for name, (count, controls, shadows) in SKIN_FOLDERS.items():
            with self.subTest(folder=name):
                self.check_folder(res("assets/skin/" + name), count, controls, shadows, False)

    def test_other_folders(self):
        listing = {
            "assets/main/revision/Pedalboard": ["base.png", "board.json", "drop_shadow.png"],
            "assets/main/revision/board_shadows": ["Delay.png", "Reverb.png"],
            "assets/main/revision/common": ["original_gain_leds.png", "preset_open.png"],
            "assets/main/revision/microphones": ["anchors.json"] + ["%s.png" % n for n in mics.sprite_names()],
            "assets/main/revision/pages": ["AMP CAB A.png", "AMP CAB B.png", "AMP CAB C.png", "BG ALL.png", "CAB A.png",
                                    "CAB B.png", "CAB C.png", "KORVEX FEND ORIGINAL.png", "KORVEX FEND PINK.png",
                                    "KORVEX MARS ORIGINAL.png", "NO CAB.png", "DROVAK CORD.png", "DROVAK FEET.png",
                                    "origins.json"],
            "assets/skin/board_shadows": ["Chorus.png", "MOG.png"],
        }
        for folder, names in listing.items():
            with self.subTest(folder=folder):
                self.assertEqual(sorted(os.listdir(res(folder))), sorted(names))
        shared = set(os.listdir(res("assets/main/revision/shared")))
        for n in ["CHAOS_STRAIGHT_11_8MM.png", "CHAOS_STRAIGHT_8_5MM.png", "DECHUGGER_AAA.json", "DECHUGGER_AAA.png",
                  "DEHARSHER_AAA.json", "DEHARSHER_AAA.png", "Delay_Merciless_13p64.json", "Delay_Merciless_13p64.png",
                  "EQ_fader_ivory.png", "EQ_fader_red.png", "HYPER_15_2MM_STRAIGHT.png", "MERCILESS_DRIVE_12_4_MM.png",
                  "SNARL_STRAIGHT_12_8MM.png", "SWOLE_FLUTED_16_86MM.png"]:
            self.assertIn(n, shared)
        self.assertIn("MOG.png", os.listdir(res("assets/skin/shared")))
        legacy = set(os.listdir(res("assets/main/legacy")))
        for n in ["CAB A.png", "CAB B.png", "CAB C.png", "CAB OFF.png", "IR.png", "Knob01_129.png", "Knob02_129.png",
                  "Knob04_129.png", "Switch_off.png", "Switch_off_led.png", "Switch_on.png", "Switch_on_led.png",
                  "cab_button_off.png", "cab_button_on.png", "logo.png", "open.png", "settings.png",
                  "settingsClicked.png", "settingsHover.png", "Korvex_GUI.json"]:
            self.assertIn(n, legacy)
        clean = sorted(os.listdir(res("assets/main/extras/clean")))
        self.assertEqual(clean, sorted("%s_%s.png" % (a, b) for a in
                                       ["cab", "dot", "icon0", "icon1", "icon2", "icon3", "ring", "switch", "vertical"]
                                       for b in ["off", "on"]))


class DevicePanels(unittest.TestCase):
    def image_grid(self, asset, frames, columns):
        p = lookup_revision(asset)
        self.assertTrue(os.path.isfile(p), asset)
        w, h, _, _ = png_header(p)
        columns = max(1, columns)
        rows = -(-max(1, frames) // columns)
        self.assertEqual(w % columns, 0, asset)
        self.assertEqual(h % rows, 0, asset)
        return w // columns, h // rows

    def test_panels_match_the_panel_table(self):
        for name, (bounds, spec) in PANELS.items():
            d = devices.DEVICE_BY_NAME[name]
            folder = ("assets/skin/" if d.container == "skin" else "assets/main/revision/") + name
            with self.subTest(panel=name):
                j = load_json(folder + "/device.json")
                self.assertEqual(j["page_bounds"], bounds)
                self.assertEqual(j["base"], name + "/base.png")
                bw, bh, _, _ = png_header(lookup_revision(j["base"]))
                self.assertEqual((bw, bh), (round(bounds[2]), round(bounds[3])))
                self.assertEqual([s["rect"] for s in j.get("screens", [])], SCREENS.get(name, []))
                if name == "Post_Rack":
                    self.assertNotIn("pedalShadow", j)
                else:
                    ps = j["pedalShadow"]
                    self.assertTrue(is_rect(ps["bounds"]))
                    self.assertTrue(os.path.isfile(lookup_revision(ps["asset"])), ps["asset"])
                keys = list(j["controls"])
                want = [t.split(":") for t in spec.split()]
                self.assertEqual([k.replace(" ", "_") for k in keys], [w[0] for w in want], "keys or their order")
                for key, (wk, cls, param) in zip(keys, want):
                    self.check_control(name, key, j["controls"][key], cls, param)

    def check_control(self, panel, key, c, cls, param):
        with self.subTest(control=key):
            b = c["binding"]
            if cls == "g":
                self.assertEqual(b.get("threshold_db"), int(param))
            elif panel == "BIG_ORSE" or (panel == "Reverb" and key in ("DARK", "REVERSE")):
                self.assertEqual(b.get("suggested_parameter_id"), param)
                self.assertNotIn("parameter_id", b)
            else:
                self.assertEqual(b.get("parameter_id"), param)
            if cls == "t":
                self.assertNotIn(c["kind"], NON_TOGGLE)
            else:
                self.assertIn(c["kind"], KIND_CLASS[cls])
            self.assertTrue(is_rect(c["bounds"]))
            frames, cols = c["frames"], c["columns"]
            if cls == "k":
                self.assertEqual((frames, cols), (98, 14))
            elif cls == "v":
                self.assertEqual((frames, cols), (1, 1))
                self.assertAlmostEqual(c["travel"], 133.26)
            elif cls == "l" and panel in MODE_LEDS:
                self.assertEqual((frames, cols), (3, 1))
                mode, states = MODE_LEDS[panel]
                self.assertEqual(b["mode_parameter_id"], mode)
                self.assertEqual(list(b["states_by_mode"]), states)
                self.assertEqual(list(b["states_by_mode"].values()), [1, 2])
            else:
                self.assertEqual((frames, cols), (2, 1))
            cw, ch = self.image_grid(c["asset"], frames, cols)
            if cls in ("k", "v"):
                self.assertTrue(c["asset"].startswith("shared/"))
            else:
                self.assertEqual(c["asset"], "%s/controls/%s.png" % (panel, file_key(key)))
            s = c["shadow"]
            self.assertEqual(s["asset"], "%s/shadows/%s.png" % (panel, file_key(key)))
            self.assertEqual(s["frames"], 1 if cls in ("k", "v") else frames)
            self.assertTrue(is_rect(s["bounds"]))
            self.image_grid(s["asset"], s["frames"], 1)
            if panel == "Chorus" and key == "MODE":
                self.assertIs(c.get("invert"), True)
            if "momentary_asset" in c:
                m = c["momentary_asset"]
                self.assertEqual((key, m["asset"], m["frames"]),
                                 ("DECHUGGER ENABLE", "Post_Rack/controls/DECHUGGER_ENABLED_PRESSED_4.png", 4))
                self.image_grid(m["asset"], 4, m.get("columns", 1))

    def test_post_rack_extras_leave_the_art_alone(self):
        j = load_json("assets/main/revision/Post_Rack/device.json")["controls"]
        self.assertEqual(j["DECHUGGER BAND"]["represented_frequency_range_hz"], [100, 500])
        led, rocker = j["EQ POWER LED"]["bounds"], j["EQ POWER"]["bounds"]
        screen = [182, 530, 239, 116]
        # the code moves the LED to these; placing it there already makes the move a no-op
        self.assertEqual(round(screen[0] - 4 - led[0]), 0)
        self.assertEqual(round(rocker[1] + rocker[3] - 0.7 * rocker[3] - (led[1] + led[3] / 2)), 0)


class Layouts(unittest.TestCase):
    def test_board_and_origins(self):
        self.assertEqual(load_json("assets/main/revision/Pedalboard/board.json"),
                         {"page_bounds": [174, 269, 1858, 1012], "base": "Pedalboard/base.png",
                          "dropShadow": {"asset": "Pedalboard/drop_shadow.png", "bounds": [-55, -55, 1968, 1122]}})
        o = load_json("assets/main/revision/pages/origins.json")
        self.assertEqual(o, {"AMP CAB A.png": [61, 948], "AMP CAB B.png": [61, 948], "AMP CAB C.png": [61, 948],
                             "CAB A.png": [595, 220], "CAB B.png": [595, 220], "CAB C.png": [595, 220],
                             "NO CAB.png": [594, 220], "DROVAK FEET.png": [326, 948], "DROVAK CORD.png": [148, 834]})
        for n in o:
            self.assertTrue(os.path.isfile(res("assets/main/revision/pages/" + n)))

    def test_anchors(self):
        a = load_json("assets/main/revision/microphones/anchors.json")
        self.assertEqual(a["raster_scale"], 0.75)
        table = ("SM57_Straight 49 80 24.75 24.394|SM57_45L 150 69 127.875 24.394|SM57_45R 150 69 22.875 24.394|"
                 "MD421_Straight 62 92 31.125 24.394|MD421_45L 200 80 169.5 27.019|MD421_45R 200 80 30.375 27.019|"
                 "R121_Straight 49 182 24.75 48.019|R121_45L 42 182 21.375 48.019|R121_45R 42 182 21.375 48.019|"
                 "M160_Straight 55 80 27.75 27.394|M160_45L 152 70 123.75 27.394|M160_45R 152 70 27.75 27.394|"
                 "U87_Straight 74 226 37.125 43.519|U87_45L 74 228 36.75 45.019|U87_45R 74 228 36.75 45.019|"
                 "KM84_Straight 39 62 19.125 19.144|KM84_45L 112 54 94.125 18.769|KM84_45R 111 54 17.25 18.769")
        self.assertEqual(len(a["sprites"]), 18)
        for row in table.split("|"):
            n, w, h, px, py = row.split()
            with self.subTest(sprite=n):
                self.assertEqual(a["sprites"][n]["pickup_in_1x_px"], [float(px), float(py)])
                sw, sh, _, mode = png_header(res("assets/main/revision/microphones/%s.png" % n))
                self.assertEqual((sw, sh, mode), (int(w), int(h), "RGBA"))

    def test_legacy_layout(self):
        with open(res("assets/main/legacy/Korvex_GUI.json"), "rb") as f:
            rows = json.loads(f.read().decode("utf-8-sig"))
        self.assertEqual(len(rows), 62)
        for r in rows:
            self.assertEqual(set(r), {"name", "group", "type", "style", "x", "y", "width", "height"})
            self.assertIn(r["type"], ("knob", "switch", "button", "unknown"))
            self.assertIn(r["style"], ("", "pedal", "led"))
            for k in ("x", "y", "width", "height"):
                self.assertIsInstance(r[k], int)
        self.assertEqual([r["name"] for r in rows], pages.LEGACY_ORDER)
        given = {2: "info_background|tuner|unknown||147|415|1704|387", 13: "CAB A|buttons text|unknown||660|1260|81|17",
                 16: "CAB OFF|buttons text|unknown||1276|1246|52|44", 24: "amp bank switch|Switches|switch||1697|851|90|105",
                 25: "boost switch|Switches|switch|led|1030|851|90|105", 37: "in|amp knobs/knob01_129|knob||317|831|160|186",
                 38: "ampSelect|amp knobs/knob03_129|knob||460|831|160|186", 45: "depth|amp knobs/knob04_129|knob||1518|830|160|187",
                 47: "CABOFF|cab buttons|unknown||1228|1196|148|148", 51: "led9|led select|unknown||459|819|165|153",
                 26: "in|pedal knobs/knob01_129|knob|pedal|186|19|146|163", 58: "cab_c|backgrounds|unknown||0|1184|2000|164"}
        for i, text in given.items():
            n, g, t, st, x, y, w, h = text.split("|")
            r = rows[i - 1]
            self.assertEqual((r["name"], r["group"], r["type"], r["style"], r["x"], r["y"], r["width"], r["height"]),
                             (n, g, t, st, int(x), int(y), int(w), int(h)))
        first_meter = next(r["name"] for r in rows if "meter" in r["name"].lower())
        self.assertEqual(first_meter, "meter out right")


class DesignKit(unittest.TestCase):
    def test_names_kinds_and_sizes(self):
        names = sorted(os.listdir(res("designkit")))
        self.assertEqual(names, sorted(r.name for r in kit.KIT))
        self.assertEqual(len(names), 24)
        for r in kit.KIT:
            p = res("designkit/" + r.name)
            with self.subTest(name=r.name):
                if r.kind == "png":
                    self.assertEqual(png_header(p), (r.w, r.h, 8, "RGBA"))
                    continue
                text = open(p, encoding="utf-8").read()
                root = ET.fromstring(text)
                self.assertEqual(float(root.get("width")), r.w)
                self.assertEqual(float(root.get("height")), r.h)
                self.assertIsNone(re.search(r"<mask", text))
                lit = 'opacity="0.4"' in text
                self.assertEqual(lit, r.name in kit.ICONS_WITH_LIT_GROUP)
                if lit:
                    self.assertNotIn("opacity", text.replace('opacity="0.4"', "", 1))
        self.assertEqual(png_header(res("designkit/velmor_logo.png"))[:2], (220, 169))


if __name__ == "__main__":
    unittest.main(verbosity=1)

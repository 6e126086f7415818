"""Page art, amplifier heads, cabinets, board and the legacy layout."""

CANVAS = (2200, 1350)
HEAD_OFFSET = (103, -33)          # where the head image's origin lands on the canvas
HEAD_SIZE = (2000, 1348)
PINK_SIZE = (1528, 1029)

# head body in head-image pixels (the clip path's extent) and the keyed frame band
HEAD_BODY = (74, 340, 1926, 1044)
HEAD_INNER = (143, 411, 1857, 980)
HEAD_CLIP = [("M", (74, 391)), ("C", (72, 353), (92, 340), (146, 340)),
             ("L", (416, 340)), ("L", (571, 328)), ("L", (577, 318)), ("L", (625, 313)),
             ("C", (817, 289), (1187, 289), (1376, 313)),
             ("L", (1417, 319)), ("L", (1424, 329)), ("L", (1591, 340)), ("L", (1845, 340)),
             ("C", (1906, 338), (1926, 353), (1926, 391)), ("L", (1926, 1000)),
             ("C", (1925, 1030), (1910, 1045), (1870, 1044)),
             ("L", (1820, 1041)), ("L", (175, 1041)), ("L", (137, 1045)),
             ("C", (94, 1045), (74, 1031), (74, 999)), ("Z",)]

# amp controls: legacy element rectangles, which are head-image pixels
AMP_KNOBS = [  # (legacy name, printed legend, rect)
    ("in", "PRE", (317, 831, 160, 186)),
    ("ampSelect", "GAIN", (460, 831, 160, 186)),
    ("low", "LOW", (609, 831, 160, 186)),
    ("mid", "MID", (749, 831, 159, 185)),
    ("high", "HIGH", (889, 830, 160, 186)),
    ("tight", "TIGHT", (1099, 831, 160, 186)),
    ("tame", "TAME", (1239, 830, 160, 186)),
    ("presence", "PRESENCE", (1379, 831, 160, 186)),
    ("depth", "DEPTH", (1518, 830, 160, 187)),
]
AMP_SWITCHES = [("boost switch", "BOOST", (1030, 851, 90, 105)),
                ("amp bank switch", "CHANNEL", (1697, 851, 90, 105))]
GAIN_LEDS = (459, 819, 165, 153)
KNOB_CELL = (160, 186)
# where the knob's face centre sits inside its 160 x 186 cell, and its radius
KNOB_FACE = (80, 93, 60)
INPUT_JACK = (232, 920)           # head-image pixels; the cord's plug lands here

HEADS = {
    "MARS": dict(file="pages/KORVEX MARS ORIGINAL.png", tolex="#141414", piping="#b8bcc2",
                 grille="mesh", grille_colour="#2a2c30", plate="#34363a", plate_finish="brushed",
                 ink="#e8e8e4", badge="#d8dadc", accent="#c03030",
                 name="KORVEX", model="MARS  HIGH GAIN", keyed=False),
    "FEND": dict(file="pages/KORVEX FEND ORIGINAL.png", tolex="#1f9aa0", piping="#e8dcc0",
                 grille="cloth", grille_colour="#6b2a22", plate="#e9dcc0", plate_finish="paint",
                 ink="#2a1c14", badge="#f2ead8", accent="#8a2a20",
                 name="KORVEX", model="FEND  CLEAN", keyed=True),
}
PINK = dict(file="pages/KORVEX FEND PINK.png", tolex="#e0609a")

# page images and their origins (pages/origins.json)
ORIGINS = {
    "AMP CAB A.png": [61, 948], "AMP CAB B.png": [61, 948], "AMP CAB C.png": [61, 948],
    "CAB A.png": [595, 220], "CAB B.png": [595, 220], "CAB C.png": [595, 220],
    "NO CAB.png": [594, 220],
    "DROVAK FEET.png": [326, 948],
    "DROVAK CORD.png": [148, 834],
}
PAGE_SIZES = {
    "BG ALL.png": (2200, 1350),
    "CAB A.png": (1016, 1101), "CAB B.png": (1016, 1101), "CAB C.png": (1016, 1101),
    "NO CAB.png": (1017, 1122),
    "AMP CAB A.png": (2084, 402), "AMP CAB B.png": (2084, 402), "AMP CAB C.png": (2084, 402),
    "DROVAK FEET.png": (1554, 115), "DROVAK CORD.png": (200, 538),
    "KORVEX MARS ORIGINAL.png": HEAD_SIZE, "KORVEX FEND ORIGINAL.png": HEAD_SIZE,
    "KORVEX FEND PINK.png": PINK_SIZE,
}

# speaker caps in cabinet-image pixels: the microphone anchors minus the image origin
SPEAKER_CAPS = [(881.13 - 595, 550.9 - 220), (1324.54 - 595, 550.8 - 220)]
SPEAKER_RADIUS = 150              # position 0 (the edge) is 145 units out from the cap

CABINETS = {
    "A": dict(tolex="#161616", grille="#3a3a3c", grille_weave="basket", piping="#c8c8c8",
              speakers=4, cone="#4a443c", cap="#2a2a2c", frame="#2c2e30", baffle="#0e0e0e",
              badge="KORVEX", label="4 x 12"),
    "B": dict(tolex="#4a1a1a", grille="#c8b48a", grille_weave="wheat", piping="#e8dcc0",
              speakers=2, cone="#8a6a48", cap="#b09060", frame="#5a5c60", baffle="#2a1c14",
              badge="KORVEX", label="2 x 12"),
    "C": dict(tolex="#8a8e94", grille="#1c1c1e", grille_weave="fine", piping="#202020",
              speakers=4, cone="#3a3a3e", cap="#a8acb0", frame="#3c3e42", baffle="#141416",
              badge="KORVEX", label="4 x 12 V"),
}

# board: the picture's rectangle in board units and the pedal slots
BOARD_BOUNDS = [174, 269, 1858, 1012]
BOARD_SHADOW = [-55, -55, 1968, 1122]
BOARD_SLOTS_X = [266, 684, 1102, 1520]
BOARD_SLOT_Y = (389, 1170)
BOARD_ART_SHIFT = 30.73           # the board picture is drawn 32 design units below the slot mapping

# ----------------------------------------------------------------------------- legacy layout

_GIVEN = {
    2: ("info_background", "tuner", "unknown", "", 147, 415, 1704, 387),
    13: ("CAB A", "buttons text", "unknown", "", 660, 1260, 81, 17),
    14: ("CAB B", "buttons text", "unknown", "", 861, 1257, 80, 17),
    15: ("CAB C", "buttons text", "unknown", "", 1062, 1257, 80, 17),
    16: ("CAB OFF", "buttons text", "unknown", "", 1276, 1246, 52, 44),
    22: ("gate bypass", "Switches", "switch", "", 509, 35, 90, 105),
    23: ("transpose bypass", "Switches", "switch", "", 1550, 35, 90, 105),
    24: ("amp bank switch", "Switches", "switch", "", 1697, 851, 90, 105),
    25: ("boost switch", "Switches", "switch", "led", 1030, 851, 90, 105),
    26: ("in", "pedal knobs/knob01_129", "knob", "pedal", 186, 19, 146, 163),
    31: ("gate", "pedal knobs/knob01_129", "knob", "pedal", 376, 19, 146, 163),
    32: ("transpose", "pedal knobs/knob01_129", "knob", "pedal", 1408, 19, 146, 163),
    33: ("out", "pedal knobs/knob01_129", "knob", "pedal", 1668, 19, 146, 163),
    37: ("in", "amp knobs/knob01_129", "knob", "", 317, 831, 160, 186),
    38: ("ampSelect", "amp knobs/knob03_129", "knob", "", 460, 831, 160, 186),
    39: ("low", "amp knobs/knob04_129", "knob", "", 609, 831, 160, 186),
    40: ("mid", "amp knobs/knob04_129", "knob", "", 749, 831, 159, 185),
    41: ("high", "amp knobs/knob04_129", "knob", "", 889, 830, 160, 186),
    42: ("tight", "amp knobs/knob04_129", "knob", "", 1099, 831, 160, 186),
    43: ("tame", "amp knobs/knob04_129", "knob", "", 1239, 830, 160, 186),
    44: ("presence", "amp knobs/knob04_129", "knob", "", 1379, 831, 160, 186),
    45: ("depth", "amp knobs/knob04_129", "knob", "", 1518, 830, 160, 187),
    46: ("CABA", "cab buttons", "unknown", "", 626, 1194, 146, 147),
    47: ("CABOFF", "cab buttons", "unknown", "", 1228, 1196, 148, 148),
    48: ("CABC", "cab buttons", "unknown", "", 1028, 1194, 148, 148),
    49: ("CABB", "cab buttons", "unknown", "", 827, 1194, 148, 148),
    51: ("led9", "led select", "unknown", "", 459, 819, 165, 153),
    53: ("cord", "backgrounds", "unknown", "", 12, 870, 238, 478),
    55: ("no_cab", "backgrounds", "unknown", "", 0, 1185, 2000, 163),
    56: ("cab_b", "backgrounds", "unknown", "", 0, 1184, 2000, 164),
    57: ("cab_a", "backgrounds", "unknown", "", 0, 1185, 2000, 163),
    58: ("cab_c", "backgrounds", "unknown", "", 0, 1184, 2000, 164),
}
# rows nothing looks up: plausible rectangles of our own
_OWN = {
    1: ("Rectangle 1 copy", "backgrounds", "unknown", "", 0, 0, 2200, 200),
    3: ("needle", "tuner", "unknown", "", 995, 470, 10, 280),
    4: ("tunerfames", "tuner", "unknown", "", 200, 190, 1800, 180),
    5: ("tunerBackground", "tuner", "unknown", "", 147, 415, 1704, 387),
    6: ("remove", "preset", "button", "", 1435, 95, 35, 35),
    7: ("save", "preset", "button", "", 1384, 95, 36, 36),
    8: ("open", "preset", "button", "", 878, 74, 486, 77),
    9: ("right", "preset", "button", "", 823, 94, 35, 35),
    10: ("left", "preset", "button", "", 782, 94, 35, 35),
    11: ("settings", "preset", "button", "", 1486, 134, 28, 28),
    12: ("preset label box", "preset", "unknown", "", 878, 74, 486, 77),
    17: ("meter out right", "meters", "unknown", "", 2115, 310, 10, 729),
    18: (" meter out left", "meters", "unknown", "", 2100, 310, 10, 729),
    19: ("meter in right", "meters", "unknown", "", 94, 310, 10, 729),
    20: (" meter in left", "meters", "unknown", "", 79, 310, 10, 729),
    21: ("pedal bypass", "Switches", "switch", "", 1360, 35, 90, 105),
    27: ("pedal select", "pedal knobs", "knob", "pedal", 1200, 19, 146, 163),
    28: ("Layer 1", "backgrounds", "unknown", "", 0, 0, 2200, 1350),
    29: ("mix", "pedal knobs/knob01_129", "knob", "pedal", 800, 19, 146, 163),
    30: ("tone", "pedal knobs/knob01_129", "knob", "pedal", 980, 19, 146, 163),
    34: ("bypass_button", "buttons", "button", "", 1521, 68, 99, 99),
    35: ("tuner_button", "buttons", "button", "", 181, 78, 66, 82),
    36: ("stereo_button", "buttons", "button", "", 1934, 68, 99, 99),
    50: ("led4", "led select", "unknown", "", 459, 819, 165, 153),
    52: ("logo", "buttons", "button", "", 42, 1223, 129, 99),
    54: ("background", "backgrounds", "unknown", "", 0, 0, 2200, 1350),
    59: ("PAGEPEDAL", "pages", "button", "", 1521, 68, 99, 99),
    60: ("PAGEAMP", "pages", "button", "", 1624, 68, 99, 99),
    61: ("PAGEFX", "pages", "button", "", 1831, 68, 99, 99),
    62: ("PAGETUNER", "pages", "button", "", 181, 78, 66, 82),
}
LEGACY_ORDER = ["Rectangle 1 copy", "info_background", "needle", "tunerfames", "tunerBackground", "remove",
                "save", "open", "right", "left", "settings", "preset label box", "CAB A", "CAB B", "CAB C",
                "CAB OFF", "meter out right", " meter out left", "meter in right", " meter in left",
                "pedal bypass", "gate bypass", "transpose bypass", "amp bank switch", "boost switch", "in",
                "pedal select", "Layer 1", "mix", "tone", "gate", "transpose", "out", "bypass_button",
                "tuner_button", "stereo_button", "in", "ampSelect", "low", "mid", "high", "tight", "tame",
                "presence", "depth", "CABA", "CABOFF", "CABC", "CABB", "led4", "led9", "logo", "cord",
                "background", "no_cab", "cab_b", "cab_a", "cab_c", "PAGEPEDAL", "PAGEAMP", "PAGEFX",
                "PAGETUNER"]
LEGACY_GIVEN_ROWS = sorted(_GIVEN)


def legacy_rows():
    keys = ("name", "group", "type", "style", "x", "y", "width", "height")
    rows = []
    for i in range(1, 63):
        r = _GIVEN.get(i) or _OWN[i]
        rows.append(dict(zip(keys, r)))
    assert [r["name"] for r in rows] == LEGACY_ORDER
    return rows

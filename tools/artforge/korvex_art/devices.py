"""One description per device panel: size, controls, strips and look.

Everything the renderer draws and everything device.json says comes from here, so the art
and the layout cannot disagree.
"""
from .model import Strip, Control, Device, centred, CONTACT_GROW

# ---------------------------------------------------------------- knob strips and fader caps

def _knob(name, container, cell, style, note=None):
    return Strip(name, container, (cell, cell), 98, 14, style, note)


STRIPS = {s.name: s for s in [
    _knob("shared/SCREAM_KNOB.png", "main", 92,
          dict(shape="skirted", cap="#16181a", skirt="#101112", pointer="#f2efe6", flutes=0),
          note="own name for the drive pedal's knob (the entry it stands for is unlisted)"),
    _knob("shared/SNARL_STRAIGHT_12_8MM.png", "main", 84,
          dict(shape="straight", cap="#121212", insert="#c9ccd0", pointer="#f4f4f0", knurl=48)),
    _knob("shared/HYPER_15_2MM_STRAIGHT.png", "main", 96,
          dict(shape="straight", cap="#efe6cf", insert=None, pointer="#1a1a1a", knurl=0)),
    _knob("shared/CHAOS_STRAIGHT_11_8MM.png", "main", 88,
          dict(shape="metal", cap="#1b1b1d", pointer="#e8e8e8", knurl=60)),
    _knob("shared/CHAOS_STRAIGHT_8_5MM.png", "main", 64,
          dict(shape="metal", cap="#1b1b1d", pointer="#e8e8e8", knurl=40)),
    _knob("shared/MERCILESS_DRIVE_12_4_MM.png", "main", 88,
          dict(shape="domed", cap="#d8d2c8", pointer="#8a1020", flutes=0)),
    _knob("shared/ODX_KNOB.png", "main", 88,
          dict(shape="skirted", cap="#3a3d42", skirt="#cfd2d6", pointer="#f7f7f2", flutes=0),
          note="own name for the modified overdrive's knob (the entry it stands for is unlisted)"),
    _knob("shared/SWOLE_FLUTED_16_86MM.png", "main", 104,
          dict(shape="fluted", cap="#1c2a14", pointer="#f0ede0", flutes=24)),
    _knob("shared/BIG_ORSE_KNOB.png", "main", 96,
          dict(shape="fluted", cap="#2b1a10", pointer="#f5e7c8", flutes=18),
          note="own name for the overdrive's knob (the entry it stands for is unlisted)"),
    _knob("shared/MOG.png", "skin", 92,
          dict(shape="metal", cap="#c4c7cb", pointer="#14306a", knurl=56)),
    _knob("shared/CHORUS_KNOB.png", "skin", 88,
          dict(shape="domed", cap="#f3f1ea", pointer="#2a6fb0", flutes=0),
          note="own name for the chorus knob (the entry it stands for is unlisted)"),
    _knob("shared/Delay_Merciless_13p64.png", "main", 96,
          dict(shape="skirted", cap="#1d1f1e", skirt="#0f1110", pointer="#9ce258", flutes=0)),
    _knob("shared/REVERB_KNOB.png", "main", 96,
          dict(shape="skirted", cap="#1a1c24", skirt="#0e1016", pointer="#ff5560", flutes=0),
          note="own name for the reverb knob (the entry it stands for is unlisted)"),
    _knob("shared/DECHUGGER_AAA.png", "main", 104,
          dict(shape="metal", cap="#2a2b2e", pointer="#f0f0f0", knurl=64)),
    _knob("shared/DEHARSHER_AAA.png", "main", 104,
          dict(shape="metal", cap="#2a2b2e", pointer="#f0c040", knurl=64)),
    _knob("shared/EQ_PASS_KNOB.png", "main", 104,
          dict(shape="straight", cap="#18191b", insert="#9a9ca0", pointer="#f2f2f2", knurl=0),
          note="own name for the post rack's pass-filter knobs (the entry they stand for is unlisted)"),
    Strip("shared/EQ_fader_ivory.png", "main", (56, 84), 1, 1, dict(shape="fader", cap="#ece4d0")),
    Strip("shared/EQ_fader_red.png", "main", (56, 84), 1, 1, dict(shape="fader", cap="#b0222a")),
]}

# Sidecars of three listed strips: no reader; they describe the strip.
SIDECARS = ["shared/DECHUGGER_AAA.json", "shared/DEHARSHER_AAA.json", "shared/Delay_Merciless_13p64.json"]


# ---------------------------------------------------------------- control helpers

def P(pid):
    return {"parameter_id": pid}


def S(pid):
    return {"suggested_parameter_id": pid}


def knob(key, pid, cx, cy, strip, label=None, binding=None, scale=None):
    st = STRIPS[strip]
    w = st.cell[0]
    return Control(key, "knob", binding or P(pid), centred(cx, cy, w, w), frames=98, columns=14,
                   strip=st, look=dict(label=label or key, scale=scale))


def foot(key, pid, cx, cy, label=None, binding=None, style="chrome"):
    return Control(key, "footswitch", binding or P(pid), centred(cx, cy, 120, 120),
                   look=dict(label=label, style=style))


def toggle(key, pid, cx, cy, up, down, binding=None, extra=None, kind="toggle"):
    return Control(key, kind, binding or P(pid), centred(cx, cy, 56, 84),
                   look=dict(style="bat", up=up, down=down), extra=extra)


def button(key, pid, cx, cy, label, w=64, h=40, binding=None, kind="button", led="#ffb040"):
    return Control(key, kind, binding or P(pid), centred(cx, cy, w, h),
                   look=dict(style="button", label=label, led=led))


def led(key, pid, cx, cy, colours, size=36, binding=None, label=None):
    return Control(key, "led", binding or P(pid), centred(cx, cy, size, size),
                   frames=1 + len(colours), look=dict(colours=colours, label=label))


def contact(name, w, h, asset=None):
    g = CONTACT_GROW
    return (asset or "%s/contact_shadow.png" % name, [-g, -g, w + 2 * g, h + 2 * g])


def mode_led(pid, mode_pid, cx, cy, low, high, colours):
    c = led("LED", pid, cx, cy, colours)
    c.binding = {"parameter_id": pid, "mode_parameter_id": mode_pid, "states_by_mode": {low: 1, high: 2}}
    return c


# ---------------------------------------------------------------- the thirteen panels

def _pedals():
    out = []
    out.append(Device("SCREAM", "main", [0, 363, 450, 746], [
        foot("Footswitch", "p1On", 225, 626),
        knob("DRIVE", "p1Drive", 110, 112, "shared/SCREAM_KNOB.png"),
        knob("LEVEL", "p1Level", 340, 112, "shared/SCREAM_KNOB.png"),
        knob("MIX", "p1Mix", 340, 270, "shared/SCREAM_KNOB.png"),
        knob("TONE", "p1Tone", 110, 270, "shared/SCREAM_KNOB.png"),
        toggle("MODE", "p1Mode", 225, 190, "MODERN", "CLASSIC"),
        mode_led("p1On", "p1Mode", 225, 512, "CLASSIC", "MODERN", ["#46ff5a", "#ff3a2a"]),
    ], dict(body="#3f5a2c", finish="sparkle", ink="#f1ead2", ink2="#c8b46a", motif="stripes",
            font="bold", tagline="GREEN DRIVE"), pedal_shadow=contact("SCREAM", 450, 746)))

    out.append(Device("SNARL", "main", [0, 371, 442, 733], [
        foot("Footswitch", "p2On", 221, 622),
        knob("DIST", "p2Dist", 221, 100, "shared/SNARL_STRAIGHT_12_8MM.png"),
        knob("TONE", "p2Tone", 346, 196, "shared/SNARL_STRAIGHT_12_8MM.png"),
        knob("LEVEL", "p2Level", 96, 196, "shared/SNARL_STRAIGHT_12_8MM.png"),
        knob("MIX", "p2Mix", 221, 292, "shared/SNARL_STRAIGHT_12_8MM.png"),
        toggle("MODE", "p2Mode", 352, 416, "ORANGE", "YELLOW"),
        mode_led("p2On", "p2Mode", 221, 512, "YELLOW", "ORANGE", ["#ffd21e", "#ff7a12"]),
    ], dict(body="#e8b81a", finish="gloss", ink="#161616", ink2="#7a4a08", motif="bolt",
            font="condensed", tagline="DISTORTION"), pedal_shadow=contact("SNARL", 442, 733)))

    out.append(Device("HYPER", "main", [0, 354, 414, 756], [
        knob("FUZZ", "p3Fuzz", 106, 108, "shared/HYPER_15_2MM_STRAIGHT.png"),
        knob("TONE", "p3Tone", 308, 108, "shared/HYPER_15_2MM_STRAIGHT.png"),
        knob("BURN", "p3Burn", 106, 264, "shared/HYPER_15_2MM_STRAIGHT.png"),
        knob("MIX", "p3Mix", 308, 264, "shared/HYPER_15_2MM_STRAIGHT.png"),
        foot("Footswitch", "p3On", 207, 630),
        toggle("MODE", "p3Mode", 207, 186, "SQUARE", "VERMIN"),
        mode_led("p3On", "p3Mode", 207, 514, "VERMIN", "SQUARE", ["#ff9a1a", "#ff2a2a"]),
    ], dict(body="#c8561a", finish="hammer", ink="#1b1410", ink2="#f2d9a0", motif="rings",
            font="bold", tagline="FUZZ"), pedal_shadow=contact("HYPER", 414, 756)))

    out.append(Device("CHAOS", "main", [0, 371, 442, 733], [
        foot("Footswitch", "p4On", 221, 622),
        knob("LEVEL", "p4Level", 92, 104, "shared/CHAOS_STRAIGHT_11_8MM.png"),
        knob("LOW", "p4Low", 86, 248, "shared/CHAOS_STRAIGHT_8_5MM.png"),
        knob("HIGH", "p4High", 356, 248, "shared/CHAOS_STRAIGHT_8_5MM.png"),
        knob("NUKE", "p4Dist", 350, 104, "shared/CHAOS_STRAIGHT_11_8MM.png"),
        knob("MIX", "p4Mix", 221, 248, "shared/CHAOS_STRAIGHT_8_5MM.png"),
        toggle("MODE", "p4Mode", 221, 110, "CRUSH", "CHNSW"),
        mode_led("p4On", "p4Mode", 221, 512, "CHNSW", "CRUSH", ["#ff2020", "#ffffff"]),
    ], dict(body="#8e1016", finish="powder", ink="#ece6dc", ink2="#0c0c0c", motif="grid",
            font="condensed", tagline="METAL DISTORTION"), pedal_shadow=contact("CHAOS", 442, 733)))

    out.append(Device("Merciless_Drive", "main", [0, 355, 404, 757], [
        knob("LEVEL", "p5Level", 88, 118, "shared/MERCILESS_DRIVE_12_4_MM.png"),
        knob("TONE", "p5Tone", 202, 250, "shared/MERCILESS_DRIVE_12_4_MM.png"),
        knob("DRIVE", "p5Drive", 316, 118, "shared/MERCILESS_DRIVE_12_4_MM.png"),
        foot("Footswitch", "p5On", 202, 630),
        led("LED", "p5On", 202, 62, ["#ff2a6a"]),
    ], dict(body="#5a1848", finish="sparkle", ink="#f4e6ee", ink2="#e0a0c8", motif="waves",
            font="serif", tagline="HOT OVERDRIVE"), pedal_shadow=contact("Merciless_Drive", 404, 757),
        printed_name="RARAVERED UDAVO"))

    out.append(Device("MERCILESS_ODX", "main", [0, 355, 404, 757], [
        knob("100Hz", "p6Bass", 202, 254, "shared/ODX_KNOB.png"),
        knob("TONE", "p6Tone", 202, 104, "shared/ODX_KNOB.png"),
        knob("LEVEL", "p6Level", 74, 104, "shared/ODX_KNOB.png"),
        knob("DRIVE", "p6Drive", 330, 104, "shared/ODX_KNOB.png"),
        toggle("PUSH", "p6Push", 78, 258, "PUSH", "FLAT"),
        foot("Footswitch", "p6On", 202, 630),
        led("LED", "p6On", 326, 258, ["#3aa0ff"]),
    ], dict(body="#2f6f6a", finish="powder", ink="#f3f0e4", ink2="#f0b040", motif="band", name_ink="#1d2b29",
            font="condensed", tagline="MODIFIED OVERDRIVE"), pedal_shadow=contact("MERCILESS_ODX", 404, 757),
        printed_name="ZAVADUZIZ IZ-I"))

    out.append(Device("SWOLE", "main", [0, 355, 404, 757], [
        knob("LOUDNESS", "p7Loudness", 86, 110, "shared/SWOLE_FLUTED_16_86MM.png"),
        knob("FILTER", "p7Filter", 86, 276, "shared/SWOLE_FLUTED_16_86MM.png"),
        knob("SUSTAIN", "p7Sustain", 318, 110, "shared/SWOLE_FLUTED_16_86MM.png"),
        knob("MIX", "p7Mix", 318, 276, "shared/SWOLE_FLUTED_16_86MM.png"),
        toggle("CRUNCH", "p7Crunch", 202, 110, "CRUNCH", "SMOOTH"),
        toggle("SCOOP", "p7Scoop", 202, 276, "SCOOP", "FLAT"),
        foot("Footswitch", "p7On", 202, 630),
        led("LED", "p7On", 202, 518, ["#7cff3a"]),
    ], dict(body="#e9e2c8", finish="powder", ink="#24361a", ink2="#6f9a2c", motif="pickle", name_ink="#f6f2dc",
            font="bold", tagline="SWOLLEN FUZZ"), pedal_shadow=contact("SWOLE", 404, 757)))

    out.append(Device("BIG_ORSE", "main", [0, 355, 404, 757], [
        knob("GAIN", "bigOrseGain", 80, 116, "shared/BIG_ORSE_KNOB.png", binding=S("bigOrseGain")),
        knob("TREBLE", "bigOrseTreble", 202, 116, "shared/BIG_ORSE_KNOB.png", binding=S("bigOrseTreble")),
        knob("OUTPUT", "bigOrseOutput", 324, 116, "shared/BIG_ORSE_KNOB.png", binding=S("bigOrseOutput")),
        foot("Footswitch", "bigOrseOn", 202, 630, binding=S("bigOrseOn")),
        led("LED", "bigOrseOn", 202, 262, ["#ff3030"], binding=S("bigOrseOn")),
    ], dict(body="#b89a58", finish="sparkle", ink="#2a1a0c", ink2="#f6ecd0", motif="emblem",
            font="serif", tagline="OVERDRIVE"), pedal_shadow=contact("BIG_ORSE", 404, 757),
        printed_name="BIG ORSE"))

    out.append(Device("MOG", "skin", [265.88, 347.94, 421, 772], [
        knob("SUB OCTAVE", "p9Sub", 100, 116, "shared/MOG.png", label="SUB OCT"),
        knob("OCTAVE UP", "p9Up", 321, 116, "shared/MOG.png", label="OCT UP"),
        knob("DRY", "p9Dry", 100, 282, "shared/MOG.png"),
        knob("TONE", "p9Tone", 321, 282, "shared/MOG.png"),
        led("LED", "p9On", 210, 532, ["#40c8ff"]),
        foot("Footswitch", "p9On", 210, 646),
    ], dict(body="#b7bbc0", finish="brushed", ink="#14306a", ink2="#c03020", motif="octaves",
            font="bold", tagline="POLYPHONIC OCTAVES"),
        pedal_shadow=contact("MOG", 421, 772, asset="board_shadows/MOG.png")))

    out.append(Device("Chorus", "skin", [683.88, 347.94, 421, 772], [
        knob("LEVEL", "p10Level", 96, 114, "shared/CHORUS_KNOB.png"),
        knob("INTENSITY", "p10Intensity", 325, 114, "shared/CHORUS_KNOB.png"),
        knob("DEPTH", "p10Depth", 96, 280, "shared/CHORUS_KNOB.png"),
        knob("RATE", "p10Rate", 325, 280, "shared/CHORUS_KNOB.png"),
        toggle("HI_LO", "p10High", 210, 114, "HI", "LO"),
        toggle("MODE", "p10Vibrato", 210, 280, "CHORUS", "VIBRATO", extra={"invert": True}),
        foot("Footswitch", "p10On", 210, 646),
        led("LED", "p10On", 210, 532, ["#5ab0ff"]),
    ], dict(body="#8fc0d8", finish="gloss", ink="#0d2a44", ink2="#f6f2e8", motif=None,
            font="bold", tagline="CHORUS / VIBRATO"),
        pedal_shadow=contact("Chorus", 421, 772, asset="board_shadows/Chorus.png"),
        printed_name="QARN CHORUS"))
    return out


def _fx():
    out = []
    dk = "shared/Delay_Merciless_13p64.png"
    xs = [128, 274, 420, 566, 712]
    out.append(Device("Delay", "main", [266, 420, 839, 700], [
        knob("TIME", "fx1Time", xs[0], 124, dk),
        knob("FEEDBACK", "fx1Feedback", xs[1], 124, dk),
        knob("TONE", "fx1Tone", xs[2], 124, dk),
        knob("MIX", "fx1Mix", xs[3], 124, dk),
        knob("WIDTH", "fx1Width", xs[4], 124, dk),
        button("SYNC", "fx1Sync", 240, 470, "SYNC"),
        button("PING PONG", "fx1PingPong", 360, 470, "P-PONG"),
        button("MOD", "fx1Mod", 480, 470, "MOD"),
        button("LOFI", "fx1Lofi", 600, 470, "LOFI"),
        foot("Foot ENGAGE", "fx1On", 200, 608, label="ENGAGE"),
        foot("Foot MONO STEREO", "fxEchoStereo", 639, 608, label="MONO / STEREO"),
        led("LED ENGAGE", "fx1On", 320, 608, ["#9ce258"]),
        led("LED STEREO", "fxEchoStereo", 519, 608, ["#9ce258"]),
    ], dict(body="#1f2a24", finish="powder", ink="#dfe8d8", ink2="#9ce258", motif="frame",
            font="bold", tagline="STEREO ECHO"),
        pedal_shadow=contact("Delay", 839, 700, asset="board_shadows/Delay.png"),
        screens=[[158, 296, 523, 127]], printed_name="DELAY"))

    rk = "shared/REVERB_KNOB.png"
    out.append(Device("Reverb", "main", [1102, 420, 840, 700], [
        knob("DECAY", "fx2Decay", xs[0], 124, rk),
        knob("TONE", "fx2Tone", xs[1], 124, rk),
        knob("BLEND", "fx2Blend", xs[2], 124, rk),
        knob("TYPE", "fx2Type", xs[3], 124, rk),
        knob("SHIMMER", "fx2Shimmer", xs[4], 124, rk),
        foot("Foot ENGAGE", "fx2On", 200, 608, label="ENGAGE"),
        foot("Foot MONO STEREO", "fxChamberStereo", 640, 608, label="MONO / STEREO"),
        led("LED ENGAGE", "fx2On", 320, 608, ["#ff343d"]),
        led("LED STEREO", "fxChamberStereo", 520, 608, ["#ff343d"]),
        button("DARK", "fx2Dark", 360, 470, "DARK", binding=S("fx2Dark")),
        button("REVERSE", "fx2Reverse", 480, 470, "REVERSE", binding=S("fx2Reverse")),
    ], dict(body="#1b2238", finish="powder", ink="#e4e6f0", ink2="#ff5560", motif="frame",
            font="bold", tagline="CHAMBER REVERB",
            type_marks=["ROOM", "PLATE", "HALL", "SPRING"]),
        pedal_shadow=contact("Reverb", 840, 700, asset="board_shadows/Reverb.png"),
        screens=[[158, 296, 523, 127]], printed_name="REVERB"))
    return out


FADER_BANDS = ["31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"]
FADER_TRAVEL = 133.26
# the rocker as the description gives it, and where the code redraws it (1.4x, bottom kept)
EQ_POWER = [100, 200, 60, 40]
EQ_POWER_DRAWN = [88, 184, 84, 56]
# the LED sits exactly where the code moves it (x = screen 1 x - 4, centre at 0.3 of the rocker)
EQ_POWER_LED = [178, 197, 30, 30]
RANGE_LABEL = [510, 688, 60, 12]


def _post_rack():
    pk = "shared/EQ_PASS_KNOB.png"
    c = []
    c.append(knob("DECHUGGER BAND", "dechugBand", 540, 620, "shared/DECHUGGER_AAA.png", label="BAND"))
    c[-1].extra["represented_frequency_range_hz"] = [100, 500]
    c.append(knob("DECHUGGER COMPRESSION", "dechugAmount", 690, 620, "shared/DECHUGGER_AAA.png",
                  label="COMPRESSION"))
    c.append(knob("DEHARSHER BAND", "deharshBand", 1380, 620, "shared/DEHARSHER_AAA.png", label="BAND"))
    c.append(knob("DEHARSHER DEHARSH", "deharshAmount", 1530, 620, "shared/DEHARSHER_AAA.png",
                  label="DEHARSH"))
    c.append(knob("EQ HIGH PASS", "eqHighPass", 300, 222, pk, label="HIGH PASS"))
    c.append(knob("EQ LOW PASS", "eqLowPass", 1560, 222, pk, label="LOW PASS"))
    rocker = Control("EQ POWER", "rocker", P("fx3On"), list(EQ_POWER), look=dict(style="rocker"),
                     render_bounds=list(EQ_POWER_DRAWN))
    c.append(rocker)
    c.append(Control("EQ POWER LED", "led", P("fx3On"), list(EQ_POWER_LED), frames=2,
                     look=dict(colours=["#ffb030"])))
    en = button("DECHUGGER ENABLE", "dechugOn", 850, 620, "ENABLE", w=84, h=52)
    en.momentary = ("DECHUGGER_ENABLED_PRESSED_4", 4)
    c.append(en)
    c.append(button("DEHARSHER ENABLE", "deharshOn", 1690, 620, "ENABLE", w=84, h=52))
    for i, band in enumerate(FADER_BANDS):
        cx = 440 + i * 105
        cap = "shared/EQ_fader_red.png" if band == "1k" else "shared/EQ_fader_ivory.png"
        f = Control("%s Hz fader" % band, "linear_fader", P("fx3b" + band), centred(cx, 222, 56, 84),
                    frames=1, columns=1, strip=STRIPS[cap], look=dict(label=band.upper()),
                    extra={"travel": FADER_TRAVEL})
        c.append(f)
    for db in range(13):
        g = Control("GR %d dB" % db, "led", {"threshold_db": db}, centred(193 + db * 23, 501, 22, 22),
                    frames=2, look=dict(colours=["#ff4020" if db >= 9 else ("#ffc020" if db >= 5 else "#50ff40")]))
        c.append(g)
    return Device("Post_Rack", "main", [174, 367, 1858, 815], c,
                  dict(body="#17181a", finish="anodized", ink="#e6e6e2", ink2="#f0b040", motif="rack",
                       font="bold", tagline="POST RACK"),
                  screens=[[182, 530, 239, 116], [1028, 530, 239, 116]], printed_name="POST RACK")


DEVICES = _pedals() + _fx() + [_post_rack()]
DEVICE_BY_NAME = {d.name: d for d in DEVICES}

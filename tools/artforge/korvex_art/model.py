"""Plain data types shared by the descriptions, the JSON writers, the renderers and the check."""

SHADOW_GROW = 16          # control shadows reach this far past their control on every side
CONTACT_GROW = 40         # pedal contact shadows reach this far past the enclosure
KNOB_SWEEP_DEG = 300.0    # every film-strip knob turns -150 .. +150 degrees, frame 48.5 = noon


def file_key(control_key):
    """Control key -> file stem, as the asset convention wants it."""
    return control_key.upper().replace(" ", "_")


def centred(cx, cy, w, h):
    return [cx - w // 2, cy - h // 2, w, h]


def grown(rect, d):
    x, y, w, h = rect
    return [x - d, y - d, w + 2 * d, h + 2 * d]


class Strip:
    """A film-strip image shared by several controls (knobs, fader caps)."""

    def __init__(self, name, container, cell, frames, columns, style, note=None):
        self.name = name            # asset name, e.g. "shared/MOG.png"
        self.container = container  # "main" (under revision/) or "skin"
        self.cell = cell            # (w, h)
        self.frames = frames
        self.columns = columns
        self.style = style          # look parameters for the renderer
        self.note = note            # why the name was chosen, when it is ours

    @property
    def size(self):
        rows = -(-self.frames // self.columns)
        return (self.cell[0] * self.columns, self.cell[1] * rows)


class Control:
    def __init__(self, key, kind, binding, bounds, frames=2, columns=1, strip=None,
                 look=None, extra=None, momentary=None, shadow_frames=None, render_bounds=None):
        self.key = key
        self.kind = kind
        self.binding = binding
        self.bounds = bounds
        self.frames = frames
        self.columns = columns
        self.strip = strip              # Strip for knobs and faders, else None (own asset)
        self.look = look or {}
        self.extra = extra or {}
        self.momentary = momentary      # (file stem, frames) of a momentary strip, or None
        if shadow_frames is None:
            shadow_frames = 1 if kind in ("knob", "linear_fader") else frames
        self.shadow_frames = shadow_frames
        self.shadow_bounds = grown(bounds, SHADOW_GROW)
        # where the art is drawn on screen when the code changes the rectangle (the post-rack rocker)
        self.render_bounds = render_bounds or bounds

    @property
    def own_asset(self):
        return self.strip is None


class Device:
    def __init__(self, name, container, page_bounds, controls, look, pedal_shadow=None,
                 screens=None, printed_name=None):
        self.name = name
        self.container = container      # "main" or "skin"
        self.page_bounds = page_bounds
        self.controls = controls
        self.look = look
        self.pedal_shadow = pedal_shadow  # (asset name, bounds) or None
        self.screens = screens or []
        self.printed_name = printed_name or name

    @property
    def size(self):
        return (int(round(self.page_bounds[2])), int(round(self.page_bounds[3])))

    def asset(self, sub):
        return "%s/%s" % (self.name, sub)

    def control_asset(self, c):
        return self.asset("controls/%s.png" % file_key(c.key))

    def shadow_asset(self, c):
        return self.asset("shadows/%s.png" % file_key(c.key))

    def momentary_asset(self, c):
        return self.asset("controls/%s.png" % c.momentary[0])


def archive_path(container, asset):
    """Asset name as used inside the JSON files -> path under resources/assets/."""
    if container == "skin":
        return "assets/skin/" + asset
    return "assets/main/revision/" + asset

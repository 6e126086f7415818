"""Microphone sprites: fixed pixel sizes and pickup points, one look per type."""

RASTER_SCALE = 0.75
MODELS = ["SM57", "MD421", "R121", "M160", "U87", "KM84"]
POSES = ["Straight", "45L", "45R"]

# (w, h, pickup x, pickup y) of every sprite
SPRITES = {
    "SM57_Straight": (49, 80, 24.75, 24.394), "SM57_45L": (150, 69, 127.875, 24.394),
    "SM57_45R": (150, 69, 22.875, 24.394),
    "MD421_Straight": (62, 92, 31.125, 24.394), "MD421_45L": (200, 80, 169.5, 27.019),
    "MD421_45R": (200, 80, 30.375, 27.019),
    "R121_Straight": (49, 182, 24.75, 48.019), "R121_45L": (42, 182, 21.375, 48.019),
    "R121_45R": (42, 182, 21.375, 48.019),
    "M160_Straight": (55, 80, 27.75, 27.394), "M160_45L": (152, 70, 123.75, 27.394),
    "M160_45R": (152, 70, 27.75, 27.394),
    "U87_Straight": (74, 226, 37.125, 43.519), "U87_45L": (74, 228, 36.75, 45.019),
    "U87_45R": (74, 228, 36.75, 45.019),
    "KM84_Straight": (39, 62, 19.125, 19.144), "KM84_45L": (112, 54, 94.125, 18.769),
    "KM84_45R": (111, 54, 17.25, 18.769),
}

# Looks are our own: compact dynamic, long dynamic, side-address ribbon, end-address ribbon,
# large-diaphragm condenser, small condenser.
LOOKS = {
    "SM57": dict(kind="dynamic", address="end", body="#2b2d30", grille="#b4b8bc", length=1.0, radius=0.32),
    "MD421": dict(kind="dynamic_long", address="end", body="#3a3026", grille="#1e1e1e", length=1.0, radius=0.28),
    "R121": dict(kind="ribbon", address="side", body="#c8cace", grille="#7c8084", length=1.0, radius=0.25),
    "M160": dict(kind="ribbon_end", address="end", body="#5a5e62", grille="#9ea2a6", length=1.0, radius=0.3),
    "U87": dict(kind="condenser_large", address="side", body="#cbbf9f", grille="#b8b2a0", length=1.0, radius=0.3),
    "KM84": dict(kind="condenser_small", address="end", body="#c9ccd0", grille="#9ca0a4", length=1.0, radius=0.3),
}


def sprite_names():
    return ["%s_%s" % (m, p) for m in MODELS for p in POSES]

"""Shared Blender layer: scene setup, materials, light rig, shape builders, camera and rendering.

Units: 1 Blender unit = 1 design (or panel) unit. Image x maps to +X, image y to -Y, the camera looks down -Z.
"""
import math
import os
import sys

import bmesh
import bpy
from mathutils import Vector

QUALITY = {"draft": dict(samples=12, scale=25, threshold=0.05),
           "final": dict(samples=192, scale=100, threshold=0.01)}
FONT_DIRS = ["/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
             "/usr/share/fonts/truetype/dejavu"]
FONT_FILES = {"bold": ["LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"],
              "regular": ["LiberationSans-Regular.ttf", "DejaVuSans.ttf"],
              "condensed": ["DejaVuSansCondensed-Bold.ttf", "LiberationSans-Bold.ttf"],
              "serif": ["LiberationSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"],
              "italic": ["LiberationSans-BoldItalic.ttf", "DejaVuSans-BoldOblique.ttf"]}


def args():
    argv = sys.argv
    return argv[argv.index("--") + 1:] if "--" in argv else []


# ---------------------------------------------------------------- scene

def reset(quality="final", threads=6, seed=1):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    sc = bpy.context.scene
    q = QUALITY[quality]
    sc.render.engine = "CYCLES"
    sc.cycles.device = "CPU"
    sc.render.threads_mode = "FIXED"
    sc.render.threads = threads
    sc.cycles.samples = q["samples"]
    sc.cycles.use_adaptive_sampling = True
    sc.cycles.adaptive_threshold = q["threshold"]
    sc.cycles.adaptive_min_samples = min(32, q["samples"])
    sc.cycles.use_denoising = False
    sc.view_layers[0].cycles.use_denoising = False
    sc.cycles.seed = seed
    sc.cycles.use_animated_seed = False
    sc.cycles.max_bounces = 8
    sc.cycles.glossy_bounces = 4
    sc.cycles.transparent_max_bounces = 8
    sc.cycles.caustics_reflective = False
    sc.cycles.caustics_refractive = False
    sc.cycles.sample_clamp_indirect = 8.0
    sc.cycles.blur_glossy = 1.0
    sc.cycles.filter_width = 1.2
    sc.render.film_transparent = True
    sc.render.resolution_percentage = q["scale"]
    sc.view_settings.view_transform = "Standard"
    sc.view_settings.look = "None"
    sc.view_settings.exposure = 0.6
    sc.render.image_settings.file_format = "PNG"
    sc.render.image_settings.color_mode = "RGBA"
    sc.render.image_settings.color_depth = "8"
    sc.render.image_settings.compression = 15
    sc.render.use_persistent_data = True
    sc["quality"] = quality
    return sc


def srgb(hexcol, alpha=1.0):
    h = hexcol.lstrip("#")
    c = [int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)]
    lin = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
    return (lin[0], lin[1], lin[2], alpha)


def mix(a, b, t):
    return tuple(a[i] * (1 - t) + b[i] * t for i in range(4))


# ---------------------------------------------------------------- materials

def _nodes(name):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    return m, nt, bsdf


def _tex_coord(nt, space="Object"):
    tc = nt.nodes.new("ShaderNodeTexCoord")
    return tc.outputs[space]


def _noise(nt, vec, scale, detail=4.0, rough=0.55, stretch=None):
    n = nt.nodes.new("ShaderNodeTexNoise")
    n.inputs["Scale"].default_value = scale
    n.inputs["Detail"].default_value = detail
    n.inputs["Roughness"].default_value = rough
    if stretch:
        mp = nt.nodes.new("ShaderNodeMapping")
        mp.inputs["Scale"].default_value = stretch
        nt.links.new(vec, mp.inputs["Vector"])
        vec = mp.outputs["Vector"]
    nt.links.new(vec, n.inputs["Vector"])
    return n.outputs["Fac"]


def _map_range(nt, value, lo, hi, from_lo=0.0, from_hi=1.0):
    mr = nt.nodes.new("ShaderNodeMapRange")
    mr.inputs["From Min"].default_value = from_lo
    mr.inputs["From Max"].default_value = from_hi
    mr.inputs["To Min"].default_value = lo
    mr.inputs["To Max"].default_value = hi
    nt.links.new(value, mr.inputs["Value"])
    return mr.outputs["Result"]


def _bump(nt, height, strength, distance=1.0):
    b = nt.nodes.new("ShaderNodeBump")
    b.inputs["Strength"].default_value = strength
    b.inputs["Distance"].default_value = distance
    nt.links.new(height, b.inputs["Height"])
    return b.outputs["Normal"]


def _imperfect_roughness(nt, bsdf, base, spread, scale=0.012, seed_offset=0.0):
    """Smudges and faint wipe marks in the roughness."""
    vec = _tex_coord(nt)
    if seed_offset:
        mp = nt.nodes.new("ShaderNodeMapping")
        mp.inputs["Location"].default_value = (seed_offset, seed_offset * 0.7, 0)
        nt.links.new(vec, mp.inputs["Vector"])
        vec = mp.outputs["Vector"]
    smudge = _noise(nt, vec, scale, detail=6.0, rough=0.6)
    nt.links.new(_map_range(nt, smudge, base - spread, base + spread, 0.3, 0.7), bsdf.inputs["Roughness"])


def mat_paint(name, colour, rough=0.42, finish="powder", clearcoat=0.0, metallic=0.0, seed=0.0):
    """Enclosure finishes: powder coat, gloss, sparkle (metal flake), hammertone, anodized, brushed."""
    m, nt, bsdf = _nodes(name)
    base = srgb(colour)
    bsdf.inputs["Base Color"].default_value = base
    bsdf.inputs["Metallic"].default_value = metallic
    vec = _tex_coord(nt)
    if finish == "powder":
        _imperfect_roughness(nt, bsdf, rough, 0.08, seed_offset=seed)
        grain = _noise(nt, vec, 1.6, detail=2.0)
        bsdf_n = _bump(nt, grain, 0.06)
        nt.links.new(bsdf_n, bsdf.inputs["Normal"])
    elif finish == "gloss":
        bsdf.inputs["Clearcoat"].default_value = 0.8
        bsdf.inputs["Clearcoat Roughness"].default_value = 0.06
        _imperfect_roughness(nt, bsdf, 0.22, 0.06, seed_offset=seed)
    elif finish == "sparkle":
        bsdf.inputs["Clearcoat"].default_value = 1.0
        bsdf.inputs["Clearcoat Roughness"].default_value = 0.05
        bsdf.inputs["Metallic"].default_value = 0.55
        flake = nt.nodes.new("ShaderNodeTexVoronoi")
        flake.inputs["Scale"].default_value = 0.9
        nt.links.new(vec, flake.inputs["Vector"])
        nt.links.new(_map_range(nt, flake.outputs["Distance"], 0.18, 0.42), bsdf.inputs["Roughness"])
        nt.links.new(_bump(nt, flake.outputs["Color"], 0.12), bsdf.inputs["Normal"])
    elif finish == "hammer":
        bsdf.inputs["Metallic"].default_value = 0.6
        v = nt.nodes.new("ShaderNodeTexVoronoi")
        v.feature = "SMOOTH_F1"
        v.inputs["Scale"].default_value = 0.09
        nt.links.new(vec, v.inputs["Vector"])
        nt.links.new(_bump(nt, v.outputs["Distance"], 0.45, 2.0), bsdf.inputs["Normal"])
        _imperfect_roughness(nt, bsdf, 0.36, 0.06, seed_offset=seed)
    elif finish == "anodized":
        bsdf.inputs["Metallic"].default_value = 0.85
        streak = _noise(nt, vec, 0.9, detail=3.0, stretch=(0.02, 1.0, 1.0))
        nt.links.new(_map_range(nt, streak, 0.34, 0.46, 0.3, 0.7), bsdf.inputs["Roughness"])
    elif finish == "brushed":
        bsdf.inputs["Metallic"].default_value = 1.0
        streak = _noise(nt, vec, 1.2, detail=8.0, stretch=(0.01, 1.0, 1.0))
        nt.links.new(_map_range(nt, streak, 0.18, 0.34, 0.3, 0.7), bsdf.inputs["Roughness"])
        nt.links.new(_bump(nt, streak, 0.05), bsdf.inputs["Normal"])
    elif finish == "paint":
        _imperfect_roughness(nt, bsdf, rough, 0.05, seed_offset=seed)
    if clearcoat:
        bsdf.inputs["Clearcoat"].default_value = clearcoat
    return m


def mat_metal(name, colour="#d8dadc", rough=0.16, brushed=False, aniso=0.0):
    m, nt, bsdf = _nodes(name)
    bsdf.inputs["Base Color"].default_value = srgb(colour)
    bsdf.inputs["Metallic"].default_value = 1.0
    if brushed:
        vec = _tex_coord(nt)
        streak = _noise(nt, vec, 2.0, detail=8.0, stretch=(0.02, 1.0, 1.0))
        nt.links.new(_map_range(nt, streak, rough * 0.7, rough * 1.5, 0.3, 0.7), bsdf.inputs["Roughness"])
    else:
        _imperfect_roughness(nt, bsdf, rough, rough * 0.35, scale=0.05)
    bsdf.inputs["Anisotropic"].default_value = aniso
    return m


def mat_plastic(name, colour, rough=0.38, clearcoat=0.0, spec=0.5):
    m, nt, bsdf = _nodes(name)
    bsdf.inputs["Base Color"].default_value = srgb(colour)
    bsdf.inputs["Specular"].default_value = spec
    bsdf.inputs["Clearcoat"].default_value = clearcoat
    bsdf.inputs["Clearcoat Roughness"].default_value = 0.1
    _imperfect_roughness(nt, bsdf, rough, 0.07, scale=0.04)
    return m


def mat_rubber(name, colour="#151515"):
    m, nt, bsdf = _nodes(name)
    bsdf.inputs["Base Color"].default_value = srgb(colour)
    bsdf.inputs["Roughness"].default_value = 0.8
    bsdf.inputs["Specular"].default_value = 0.3
    return m


def mat_ink(name, colour, rough=0.5):
    m, nt, bsdf = _nodes(name)
    bsdf.inputs["Base Color"].default_value = srgb(colour)
    bsdf.inputs["Roughness"].default_value = rough
    return m


def mat_emission(name, colour, strength):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    nt.nodes.remove(nt.nodes["Principled BSDF"])
    em = nt.nodes.new("ShaderNodeEmission")
    em.inputs["Color"].default_value = srgb(colour)
    em.inputs["Strength"].default_value = strength
    nt.links.new(em.outputs["Emission"], nt.nodes["Material Output"].inputs["Surface"])
    return m


def mat_lens(name, colour, lit=0.0):
    """LED lens: tinted glossy plastic, glowing from inside when lit."""
    m, nt, bsdf = _nodes(name)
    c = srgb(colour)
    bsdf.inputs["Base Color"].default_value = mix(c, (0.02, 0.02, 0.02, 1), 0.55 if not lit else 0.0)
    bsdf.inputs["Roughness"].default_value = 0.08
    bsdf.inputs["Clearcoat"].default_value = 1.0
    bsdf.inputs["Transmission"].default_value = 0.0 if lit else 0.35
    if lit:
        bsdf.inputs["Emission"].default_value = c
        bsdf.inputs["Emission Strength"].default_value = lit
    return m


def mat_glass_dark(name):
    m, nt, bsdf = _nodes(name)
    bsdf.inputs["Base Color"].default_value = srgb("#030405")
    bsdf.inputs["Roughness"].default_value = 0.18
    bsdf.inputs["Specular"].default_value = 0.15
    bsdf.inputs["Clearcoat"].default_value = 1.0
    return m


def mat_cloth(name, colour, weave="basket", scale=0.35, rough=0.85):
    """Grille cloth: a woven pattern from two crossing wave textures, with fuzz in the colour."""
    m, nt, bsdf = _nodes(name)
    vec = _tex_coord(nt)
    waves = []
    for axis in ("X", "Y"):
        w = nt.nodes.new("ShaderNodeTexWave")
        w.wave_type = "BANDS"
        w.bands_direction = axis
        w.inputs["Scale"].default_value = scale
        w.inputs["Distortion"].default_value = 0.6 if weave == "wheat" else 0.2
        w.inputs["Detail"].default_value = 1.0
        nt.links.new(vec, w.inputs["Vector"])
        waves.append(w.outputs["Fac"])
    mx = nt.nodes.new("ShaderNodeMath")
    mx.operation = "MULTIPLY"
    nt.links.new(waves[0], mx.inputs[0])
    nt.links.new(waves[1], mx.inputs[1])
    base = srgb(colour)
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].color = mix(base, (0, 0, 0, 1), 0.55)
    ramp.color_ramp.elements[1].color = mix(base, (1, 1, 1, 1), 0.12)
    nt.links.new(mx.outputs["Value"], ramp.inputs["Fac"])
    nt.links.new(ramp.outputs["Color"], bsdf.inputs["Base Color"])
    nt.links.new(_bump(nt, mx.outputs["Value"], 0.5, 1.5), bsdf.inputs["Normal"])
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Sheen"].default_value = 0.6
    return m


def mat_tolex(name, colour, rough=0.55, scale=0.25):
    """Vinyl covering with a pebbled grain."""
    m, nt, bsdf = _nodes(name)
    vec = _tex_coord(nt)
    bsdf.inputs["Base Color"].default_value = srgb(colour)
    v = nt.nodes.new("ShaderNodeTexVoronoi")
    v.inputs["Scale"].default_value = scale
    nt.links.new(vec, v.inputs["Vector"])
    fine = _noise(nt, vec, scale * 6, detail=3.0)
    add = nt.nodes.new("ShaderNodeMath")
    add.operation = "ADD"
    nt.links.new(v.outputs["Distance"], add.inputs[0])
    mul = nt.nodes.new("ShaderNodeMath")
    mul.operation = "MULTIPLY"
    mul.inputs[1].default_value = 0.3
    nt.links.new(fine, mul.inputs[0])
    nt.links.new(mul.outputs["Value"], add.inputs[1])
    nt.links.new(_bump(nt, add.outputs["Value"], 0.55, 1.2), bsdf.inputs["Normal"])
    nt.links.new(_map_range(nt, v.outputs["Distance"], rough - 0.12, rough + 0.1), bsdf.inputs["Roughness"])
    bsdf.inputs["Sheen"].default_value = 0.2
    return m


def mat_felt(name, colour, scale=0.6):
    m, nt, bsdf = _nodes(name)
    vec = _tex_coord(nt)
    n = _noise(nt, vec, scale, detail=10.0, rough=0.7)
    base = srgb(colour)
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].color = mix(base, (0, 0, 0, 1), 0.35)
    ramp.color_ramp.elements[1].color = mix(base, (1, 1, 1, 1), 0.08)
    nt.links.new(n, ramp.inputs["Fac"])
    nt.links.new(ramp.outputs["Color"], bsdf.inputs["Base Color"])
    nt.links.new(_bump(nt, n, 0.35), bsdf.inputs["Normal"])
    bsdf.inputs["Roughness"].default_value = 0.95
    bsdf.inputs["Sheen"].default_value = 1.0
    return m


def set_holdout(obj, on=True):
    obj.is_holdout = on


# ---------------------------------------------------------------- lights and world

def studio(center, extent, strength=1.0, key_dir=(-1.0, 1.0), warm=True, height=None):
    """Key light from the upper left, fill from the right, a large softbox above and a rim strip."""
    cx, cy = center
    e = extent
    h = height or e * 1.6

    def area(name, loc, size, energy, colour, shape="RECTANGLE", size_y=None):
        d = bpy.data.lights.new(name, "AREA")
        d.shape = shape
        d.size = size
        if size_y:
            d.size_y = size_y
        d.energy = energy * strength
        d.color = colour
        o = bpy.data.objects.new(name, d)
        o.location = Vector(loc)
        bpy.context.scene.collection.objects.link(o)
        target = Vector((cx, cy, 0))
        o.rotation_euler = (target - o.location).to_track_quat("-Z", "Y").to_euler()
        return o

    warm_c = (1.0, 0.96, 0.9) if warm else (1, 1, 1)
    cool_c = (0.92, 0.95, 1.0)
    k = e * e * 1.7
    area("key", (cx + key_dir[0] * e * 1.1, cy + key_dir[1] * e * 1.1, h), e * 0.9, 3.2 * k, warm_c)
    area("fill", (cx + e * 1.2, cy - e * 0.5, h * 0.8), e * 1.4, 0.7 * k, cool_c)
    area("top", (cx, cy, h * 1.3), e * 2.2, 1.4 * k, (1, 1, 1), size_y=e * 1.6)
    area("rim", (cx - e * 0.2, cy + e * 1.6, h * 0.35), e * 2.0, 1.2 * k, (1, 1, 1), size_y=e * 0.12)


def world(strength=0.25, top="#c8ccd2", bottom="#303236"):
    w = bpy.data.worlds.new("world")
    bpy.context.scene.world = w
    w.use_nodes = True
    nt = w.node_tree
    bg = nt.nodes["Background"]
    grad = nt.nodes.new("ShaderNodeTexGradient")
    tc = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    nt.links.new(tc.outputs["Generated"], sep.inputs["Vector"])
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].color = srgb(bottom)
    ramp.color_ramp.elements[1].color = srgb(top)
    nt.links.new(sep.outputs["Z"], ramp.inputs["Fac"])
    nt.links.new(ramp.outputs["Color"], bg.inputs["Color"])
    bg.inputs["Strength"].default_value = strength
    return w


# ---------------------------------------------------------------- shapes

def link(obj):
    bpy.context.scene.collection.objects.link(obj)
    return obj


def mesh_object(name, bm, mat=None, smooth=True):
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    obj = bpy.data.objects.new(name, me)
    if mat:
        me.materials.append(mat)
    if smooth:
        for p in me.polygons:
            p.use_smooth = True
        me.use_auto_smooth = True
        me.auto_smooth_angle = math.radians(40)
    return link(obj)


def rounded_rect_points(x, y, w, h, r, seg=10):
    """Outline in panel units (image coordinates), clockwise on screen."""
    r = max(0.0, min(r, w / 2, h / 2))
    pts = []
    corners = [(x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90), (x + r, y + r, 180)]
    for cx, cy, a0 in corners:
        for i in range(seg + 1):
            a = math.radians(a0 + 90 * i / seg)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def prism(name, outline, z0, z1, mat=None, bevel=0.0, bevel_seg=4):
    """Extrude an outline (image coordinates) from z0 up to z1; bevel rounds the top and bottom rims."""
    bm = bmesh.new()
    bottom = [bm.verts.new((x, -y, z0)) for x, y in outline]
    top = [bm.verts.new((x, -y, z1)) for x, y in outline]
    bm.faces.new(list(reversed(bottom)))
    bm.faces.new(top)
    n = len(outline)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new([bottom[i], bottom[j], top[j], top[i]])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    obj = mesh_object(name, bm, mat)
    if bevel > 0:
        mod = obj.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = bevel_seg
        mod.limit_method = "ANGLE"
        mod.angle_limit = math.radians(50)
        mod.harden_normals = False
        mod.profile = 0.6
    return obj


def box(name, x, y, w, h, z0, z1, r=0.0, mat=None, bevel=0.0, seg=8):
    return prism(name, rounded_rect_points(x, y, w, h, r, seg) if r > 0 else
                 [(x, y), (x + w, y), (x + w, y + h), (x, y + h)], z0, z1, mat, bevel)


def revolve(name, profile, cx, cy, mat=None, segments=128, modulate=None, z_base=0.0, cap=True):
    """Solid of revolution about a vertical axis at image point (cx, cy).

    profile: list of (radius, z) from the bottom rim up to the top centre (radius 0 closes it).
    modulate(theta, ring_index) -> radius factor, for flutes and knurls.
    """
    bm = bmesh.new()
    rings = []
    for k, (r, z) in enumerate(profile):
        if r <= 1e-6:
            rings.append([bm.verts.new((cx, -cy, z + z_base))])
            continue
        ring = []
        for i in range(segments):
            t = 2 * math.pi * i / segments
            f = modulate(t, k) if modulate else 1.0
            ring.append(bm.verts.new((cx + r * f * math.cos(t), -cy + r * f * math.sin(t), z + z_base)))
        rings.append(ring)
    for a, b in zip(rings, rings[1:]):
        if len(b) == 1:
            for i in range(segments):
                bm.faces.new([a[i], a[(i + 1) % segments], b[0]])
        elif len(a) == 1:
            for i in range(segments):
                bm.faces.new([a[0], b[(i + 1) % segments], b[i]])
        else:
            for i in range(segments):
                j = (i + 1) % segments
                bm.faces.new([a[i], a[j], b[j], b[i]])
    if cap and len(rings[0]) > 1:
        bm.faces.new(list(reversed(rings[0])))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return mesh_object(name, bm, mat)


def disc(name, cx, cy, r, z, mat=None, segments=96, r_in=0.0):
    bm = bmesh.new()
    outer = [bm.verts.new((cx + r * math.cos(2 * math.pi * i / segments),
                           -cy + r * math.sin(2 * math.pi * i / segments), z)) for i in range(segments)]
    if r_in > 0:
        inner = [bm.verts.new((cx + r_in * math.cos(2 * math.pi * i / segments),
                               -cy + r_in * math.sin(2 * math.pi * i / segments), z)) for i in range(segments)]
        for i in range(segments):
            j = (i + 1) % segments
            bm.faces.new([inner[i], inner[j], outer[j], outer[i]])
    else:
        bm.faces.new(outer)
    return mesh_object(name, bm, mat, smooth=False)


def flat_poly(name, pts, z, mat=None):
    bm = bmesh.new()
    vs = [bm.verts.new((x, -y, z)) for x, y in pts]
    bm.faces.new(vs)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    for f in bm.faces:
        if f.normal.z < 0:
            f.normal_flip()
    return mesh_object(name, bm, mat, smooth=False)


def ribbon(name, pts, width, z, mat=None):
    """A flat stroke along an image-space polyline."""
    bm = bmesh.new()
    left, right = [], []
    for i, (x, y) in enumerate(pts):
        a = pts[max(0, i - 1)]
        b = pts[min(len(pts) - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / ln * width / 2, dx / ln * width / 2
        left.append(bm.verts.new((x + nx, -(y + ny), z)))
        right.append(bm.verts.new((x - nx, -(y - ny), z)))
    for i in range(len(pts) - 1):
        f = bm.faces.new([left[i], right[i], right[i + 1], left[i + 1]])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    for f in bm.faces:
        if f.normal.z < 0:
            f.normal_flip()
    return mesh_object(name, bm, mat, smooth=False)


_fonts = {}


def load_font(style):
    if style in _fonts:
        return _fonts[style]
    for n in FONT_FILES[style]:
        for d in FONT_DIRS:
            p = os.path.join(d, n)
            if os.path.exists(p):
                _fonts[style] = bpy.data.fonts.load(p)
                return _fonts[style]
    _fonts[style] = None
    return None


def text(name, body, x, y, z, size, mat, style="bold", align="CENTER", rot=0.0, spacing=1.0, extrude=0.05,
         valign="CENTER"):
    cu = bpy.data.curves.new(name, "FONT")
    cu.body = body
    f = load_font(style)
    if f:
        cu.font = f
    cu.size = size
    cu.align_x = align
    cu.align_y = valign
    cu.space_character = spacing
    cu.extrude = extrude
    cu.resolution_u = 6
    obj = bpy.data.objects.new(name, cu)
    obj.location = (x, -y, z)
    obj.rotation_euler = (0, 0, -rot)
    cu.materials.append(mat)
    return link(obj)


# ---------------------------------------------------------------- camera and rendering

def camera_over(rect, z=3000.0, tilt_deg=0.0, clip_end=8000.0):
    """Orthographic camera that maps rect (image units) onto the whole frame at 1 px per unit."""
    x, y, w, h = rect
    cam = bpy.context.scene.camera
    if cam is None:
        cd = bpy.data.cameras.new("cam")
        cam = bpy.data.objects.new("cam", cd)
        link(cam)
        bpy.context.scene.camera = cam
    cd = cam.data
    cd.type = "ORTHO"
    cd.sensor_fit = "AUTO"
    cd.ortho_scale = max(w, h)
    cd.clip_start = 1.0
    cd.clip_end = clip_end
    cx, cy = x + w / 2.0, y + h / 2.0
    t = math.radians(tilt_deg)
    cam.location = (cx, -cy - z * math.sin(t), z * math.cos(t))
    cam.rotation_euler = (t, 0, 0)
    sc = bpy.context.scene
    sc.render.resolution_x = int(round(w))
    sc.render.resolution_y = int(round(h))
    cd.shift_x = 0
    cd.shift_y = 0
    return cam


def render(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    sc = bpy.context.scene
    sc.render.filepath = path
    bpy.ops.render.render(write_still=True)


def show_only(objs, all_objs):
    keep = set(o.name for o in objs)
    for o in all_objs:
        o.hide_render = o.name not in keep


def hide(objs, hidden=True):
    for o in objs:
        o.hide_render = hidden

#!/usr/bin/python3
"""Rebuild every image and layout file of the editor.

    /usr/bin/python3 tools/artforge/build.py [--draft] [--jobs N] [--threads T] [--only PATTERN] [--no-render]

Renders with Blender (headless Cycles) into build/artforge/raw, then assembles, shades and writes the
shipped files under resources/. Output is deterministic: fixed seeds, fixed sample counts.
"""
import argparse
import fnmatch
import os
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from korvex_art import files, jsonout, kit, pages  # noqa: E402
from korvex_art.devices import DEVICES, STRIPS  # noqa: E402
import assemble  # noqa: E402

RES = os.path.join(ROOT, "resources")
RAW = os.path.join(ROOT, "build", "artforge", "raw")
LOGS = os.path.join(ROOT, "build", "artforge", "logs")


def render_jobs():
    jobs = ["legacy", "mics", "board"]
    jobs += ["page:" + n for n in pages.PAGE_SIZES if n != "KORVEX FEND PINK.png"]
    jobs += ["panel:" + d.name for d in DEVICES]
    jobs += ["strip:" + s for s in STRIPS]
    return jobs


def run_blender(job, quality, threads):
    os.makedirs(LOGS, exist_ok=True)
    log = os.path.join(LOGS, job.replace(":", "_").replace("/", "_").replace(" ", "_") + ".log")
    cmd = ["nice", "-n", "10", "blender", "-b", "--factory-startup", "-noaudio", "-P",
           os.path.join(HERE, "blender", "forge.py"), "--", job, quality, RAW, str(threads)]
    t = time.time()
    with open(log, "w") as f:
        rc = subprocess.call(cmd, stdout=f, stderr=subprocess.STDOUT)
    dt = time.time() - t
    if rc != 0:
        raise RuntimeError("blender failed on %s (see %s)" % (job, log))
    print("  rendered %-40s %6.1f s" % (job, dt), flush=True)
    return job, dt


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--draft", action="store_true", help="quarter resolution, few samples")
    ap.add_argument("--jobs", type=int, default=2, help="Blender processes at once")
    ap.add_argument("--threads", type=int, default=3, help="Cycles threads per process")
    ap.add_argument("--only", default="*", help="render only jobs matching these comma-separated patterns")
    ap.add_argument("--no-render", action="store_true", help="assemble from the raw renders already there")
    a = ap.parse_args()
    quality = "draft" if a.draft else "final"
    if a.draft:
        os.environ["ARTFORGE_DRAFT"] = "1"
    t0 = time.time()

    for path, text in jsonout.all_json().items():
        p = os.path.join(RES, path)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    for row in kit.KIT:
        if row.kind == "svg":
            p = os.path.join(RES, "designkit", row.name)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "w", encoding="utf-8", newline="\n") as f:
                f.write(kit.svg_text(row.name))
    assemble.flat_art(RES)
    print("layouts, kit and flat art: %.1f s" % (time.time() - t0), flush=True)

    patterns = a.only.split(",")
    jobs = [j for j in render_jobs() if any(fnmatch.fnmatch(j, p) for p in patterns)]
    if not a.no_render and jobs:
        t1 = time.time()
        # longest first, so the pool drains evenly
        order = sorted(jobs, key=lambda j: (not j.startswith(("legacy", "page:KORVEX", "panel:Post")), j))
        with ThreadPoolExecutor(max_workers=a.jobs) as ex:
            list(ex.map(lambda j: run_blender(j, quality, a.threads), order))
        print("renders: %.1f s" % (time.time() - t1), flush=True)
    t2 = time.time()
    assemble.assemble_all(RES, RAW, only=patterns)
    print("assembly and shadows: %.1f s" % (time.time() - t2), flush=True)
    print("total: %.1f s" % (time.time() - t0))


if __name__ == "__main__":
    main()

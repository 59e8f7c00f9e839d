# The browser build's figures in headless Chromium (SwiftShader) beside the native demo's on a
# private Xvfb (llvmpipe): each scene's time a frame in the page and natively, and their ratio;
# the bytes the page transfers when served gzipped, and the time from "click to start" to the
# first frame.
#
# Chromium paces the page's animation frames at 60 a second whatever its flags, so a paced
# rate says nothing of a frame under 1/60 s. The page is therefore run with ?unpaced (each
# frame follows the last at once; the browser shows only some) and ?profile: its frame time is
# the wall-clock time over its frames, set against the native demo's mean frame times at
# 800 × 600 (frame_bench's): drawn and presented as its loop does, and drawn multisampled with
# 4 samples, as the running page's canvas is (antialias on; in SwiftShader that alone about
# doubles the page's frame). The ratio is native time / page time, as rates would be. The
# page's profile splits its frame: the time inside
# the frame callback (the program's work and the emulation's JavaScript), and within that the
# mesh draws and their sphere mapping; the rest of the wall-clock frame is the browser's (the
# GL work in SwiftShader, compositing). The native and page measurements alternate for
# --rounds rounds, and the medians are printed, so that both see the same load; with
# --compare the page is measured a second time in each round with ?nokeep (meshes from
# client arrays sent on every draw, the way before buffers were kept). The paced rates are
# printed too, from one run of the page as served. The load average is printed at the start.
#
#   web_bench.py SITE_DIR FRAME_BENCH_PROGRAM [--rounds N] [--compare]
#   (SITE_DIR: build-web/site/ from scripts/build-web.sh; FRAME_BENCH_PROGRAM: build/bench/frame_bench)
import argparse
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from headless_chromium import FolderServer, open_chromium  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

# Seconds of each scene measured in the page: the intro from half a second in, the main scene
# from half a second in.
MEASURED = 7.0
SCENES = (("intro", 0.5), ("main", 30.5))
# Frames a scene of the native measurement (frame_bench's argument).
NATIVE_FRAMES = "100"


def native_frame_ms(frame_bench):
    """The native demo's mean frame times (ms) per scene at 800 × 600: drawn and presented as
    its loop does ("plain"), and drawn into a 4-sample multisampled frame ("multisampled", the
    native demo's --aa and the same smoothing as the running page's canvas)."""
    data = os.path.join(os.path.dirname(os.path.abspath(frame_bench)), "..", "data")
    # Its standard error is shown only when the figures are not found: stopping it early
    # makes it complain of the sizes it did not reach.
    errors = tempfile.TemporaryFile("w+")
    process = subprocess.Popen([frame_bench, data, NATIVE_FRAMES], stdout=subprocess.PIPE,
                               stderr=errors, text=True)
    rates = {"plain": {}, "multisampled": {}}
    kind = "plain"  # the figures before the first size's heading
    try:
        for line in process.stdout:
            heading = re.match(r"^(\d+x\d+), (not )?multisampled", line)
            if heading:
                kind = ("multisampled" if heading.group(1) == "800x600" and not heading.group(2)
                        else None)
            found = re.match(r"^(intro|main)\s.*?([0-9.]+) frames/s", line)
            if found and kind:
                rates[kind].setdefault(found.group(1), float(found.group(2)))
            if all(len(figures) == len(SCENES) for figures in rates.values()):
                break
    finally:
        process.terminate()
        process.wait()
        if any(len(figures) < len(SCENES) for figures in rates.values()):
            errors.seek(0)
            sys.stderr.write(errors.read())
        errors.close()
    return {kind: {scene: 1000.0 / rate for scene, rate in figures.items() if rate > 0}
            for kind, figures in rates.items()}


def open_page(browser, server, query):
    browser.get(server.address + "index.html" + query)
    WebDriverWait(browser, 120, 0.1).until(
        lambda b: b.execute_script("return demoPage.state") == "ready")
    browser.find_element(By.ID, "overlay").click()
    WebDriverWait(browser, 30, 0.01).until(
        lambda b: b.execute_script("return demoPage.frames") > 0)


def scene_windows(browser):
    """For each scene, the page's figures over MEASURED seconds from its start time: frames,
    wall-clock seconds and (with ?profile) the profile's milliseconds."""
    read = lambda: browser.execute_script(
        "return [demoPage.frames, performance.now(), demoPage.profile || {}]")
    figures = {}
    for scene, start in SCENES:
        WebDriverWait(browser, 120, 0.05).until(
            lambda b: b.execute_script("return demoPage.sceneTime") >= start)
        frames0, now0, profile0 = read()
        time.sleep(MEASURED)
        frames1, now1, profile1 = read()
        frames = max(frames1 - frames0, 1)
        figure = {"frames": frames, "ms": (now1 - now0) / frames}
        for name in ("frameMs", "drawMs", "sphereMs"):
            if name in profile1:
                figure[name] = (profile1[name] - profile0[name]) / frames
        figures[scene] = figure
    return figures


def main():
    parser = argparse.ArgumentParser(description="The browser page's frame times against the "
                                     "native demo's.")
    parser.add_argument("site")
    parser.add_argument("frame_bench")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--compare", action="store_true",
                        help="measure the page with ?nokeep too, in the same rounds")
    args = parser.parse_args()
    with open("/proc/loadavg") as load:
        print("load average at start: " + load.read().strip(), flush=True)

    sent = 0
    for name in sorted(os.listdir(args.site)):
        with open(os.path.join(args.site, name), "rb") as f:
            sent += len(gzip.compress(f.read(), 6))
    print("transfer, gzipped: %d bytes (%.2f MB)" % (sent, sent / 1e6), flush=True)

    variants = [("kept", "?unpaced&profile")]
    if args.compare:
        variants.append(("nokeep", "?unpaced&profile&nokeep"))
    native = []
    pages = {name: [] for name, _ in variants}
    scratch = tempfile.mkdtemp(prefix="web-bench-")
    server = FolderServer(args.site)
    browser = open_chromium(os.path.join(scratch, "profile"))
    try:
        open_page(browser, server, "")
        first = browser.execute_script("return demoPage.firstFrameTime - demoPage.clickTime")
        paced = scene_windows(browser)
        print("click to first frame: %.0f ms" % first)
        print("paced (as served; capped at 60 frames/s): intro %.1f, main %.1f frames/s" %
              tuple(1000.0 / paced[scene]["ms"] for scene, _ in SCENES), flush=True)
        for round_number in range(args.rounds):
            native.append(native_frame_ms(args.frame_bench))
            line = "round %d: native %s" % (round_number + 1, "; ".join(
                kind + " " + " ".join("%s %.2f ms" % (scene, figures.get(scene, 0.0))
                                      for scene, _ in SCENES)
                for kind, figures in native[-1].items()))
            for name, query in variants:
                open_page(browser, server, query)
                pages[name].append(scene_windows(browser))
                line += "; page %s %s" % (name, " ".join(
                    "%s %.2f ms" % (scene, pages[name][-1][scene]["ms"]) for scene, _ in SCENES))
            print(line, flush=True)
    finally:
        browser.quit()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)

    median = lambda values: statistics.median(values) if values else 0.0
    print("medians over %d rounds (ms a frame; ratio = native time / page time):" % args.rounds)
    for scene, _ in SCENES:
        native_ms = {kind: median([run[kind][scene] for run in native if scene in run[kind]])
                     for kind in ("plain", "multisampled")}
        print("%-5s native %s" % (scene, ", ".join(
            "%s %.2f ms (%.1f frames/s)" % (kind, ms, 1000.0 / ms if ms else 0.0)
            for kind, ms in native_ms.items())))
        for name, _ in variants:
            runs = [run[scene] for run in pages[name]]
            page_ms = median([run["ms"] for run in runs])
            print("      page %-6s %6.2f ms (%5.1f frames/s): %s of native; in the callback "
                  "%.2f ms, of which mesh draws %.2f ms (computing sphere maps %.2f ms)" %
                  (name, page_ms, 1000.0 / page_ms, ", ".join(
                      "%.2f %s" % (ms / page_ms, kind) for kind, ms in native_ms.items()),
                   median([run.get("frameMs", 0.0) for run in runs]),
                   median([run.get("drawMs", 0.0) for run in runs]),
                   median([run.get("sphereMs", 0.0) for run in runs])))
    print("(the running page draws antialiased, 4 samples where SwiftShader offers them: "
          "the multisampled native frame is its like)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

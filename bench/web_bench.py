# The browser build's figures in headless Chromium (SwiftShader) beside the native demo's on a
# private Xvfb (llvmpipe): frames a second in each scene and their ratio, the bytes the page
# transfers when served gzipped, and the time from "click to start" to the first frame.
# One run each; other work on the machine shows in the figures (the load is printed).
#
#   web_bench.py SITE_DIR FRAME_BENCH_PROGRAM
#   (SITE_DIR: build-web/site/ from scripts/build-web.sh; FRAME_BENCH_PROGRAM: build/frame_bench)
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from headless_chromium import FolderServer, open_chromium  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

# Seconds of each scene measured in the page: the intro from its start, the main scene from
# half a second in.
MEASURED = 8.0
MAIN_FROM = 30.5


def native_rates(frame_bench):
    out = subprocess.run([frame_bench], check=True, capture_output=True, text=True).stdout
    # The first figure of each scene: the 800 × 600 frames presented as the demo's loop does
    # (the lines after it are the larger offscreen sizes).
    rates = {}
    for scene, rate in re.findall(r"^(intro|main)\s.*?([0-9.]+) frames/s", out, re.M):
        rates.setdefault(scene, float(rate))
    return rates


def page_rate(browser, until_scene_time):
    """Frames a second over MEASURED seconds of the running page, from the scene time given."""
    page = lambda name: browser.execute_script("return demoPage.%s" % name)
    WebDriverWait(browser, 120, 0.05).until(lambda _: page("sceneTime") >= until_scene_time)
    frames, start = page("frames"), time.monotonic()
    time.sleep(MEASURED)
    return (page("frames") - frames) / (time.monotonic() - start)


def main():
    if len(sys.argv) != 3:
        print("usage: web_bench.py SITE_DIR FRAME_BENCH_PROGRAM", file=sys.stderr)
        return 2
    site, frame_bench = sys.argv[1:]
    with open("/proc/loadavg") as load:
        print("load average at start: " + load.read().strip())

    sent = 0
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as f:
                sent += len(gzip.compress(f.read(), 6))
    print("transfer, gzipped: %d bytes (%.2f MB)" % (sent, sent / 1e6))

    native = native_rates(frame_bench)
    scratch = tempfile.mkdtemp(prefix="web-bench-")
    server = FolderServer(site)
    browser = open_chromium(os.path.join(scratch, "profile"))
    try:
        browser.get(server.address + "index.html")
        WebDriverWait(browser, 120, 0.1).until(
            lambda b: b.execute_script("return demoPage.state") == "ready")
        browser.find_element(By.ID, "overlay").click()
        WebDriverWait(browser, 30, 0.01).until(
            lambda b: b.execute_script("return demoPage.frames") > 0)
        first = browser.execute_script("return demoPage.firstFrameTime - demoPage.clickTime")
        print("click to first frame: %.0f ms" % first)
        web = {"intro": page_rate(browser, 0.0), "main": page_rate(browser, MAIN_FROM)}
    finally:
        browser.quit()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    for scene in ("intro", "main"):
        print("%-5s page %5.1f frames/s, native %5.1f frames/s: %.2f of native" %
              (scene, web[scene], native.get(scene, 0.0),
               web[scene] / native[scene] if native.get(scene) else 0.0))
    print("(the page's rate is capped by the browser's 60 animation frames a second)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

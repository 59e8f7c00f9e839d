# The browser build in a real browser: Debian's Chromium, headless, drawing WebGL with
# SwiftShader, driven through chromium-driver. Each test serves its own copy of the site,
# build-web/site/ (scripts/build-web.sh), over HTTP from a private server and starts its own
# browser; the release test makes a site of a maker's files with scripts/build-web.sh --data.
#
# Usage: demo_web_test.py SITE_DIR DEMO_FRAMES_PROGRAM DATA_FILES_LIST [unittest arguments]
# (DATA_FILES_LIST: the native build's data-files.txt, the data files the site ships)
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import wave
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from headless_chromium import FolderServer, open_chromium  # noqa: E402

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SITE, DEMO_FRAMES, DATA_FILES_LIST = sys.argv[1:4]
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The site's zip, beside the site folder.
SITE_ZIP = os.path.join(os.path.dirname(os.path.normpath(SITE)), "demo-web.zip")

# Sample frames of each of the recorder's buffers.
TAP_FRAMES = 16384

# A recorder beside the page's audio output, installed before the page's own scripts: every
# connection to the output also feeds a ScriptProcessor that keeps what reaches the speakers.
TAP = """
(function () {
  var connect = AudioNode.prototype.connect;
  window.demoTap = { chunks: [], rate: 0, context: null, clickTime: -1 };
  document.addEventListener("click", function () {
    if (demoTap.context) demoTap.clickTime = demoTap.context.currentTime;
  }, true);
  AudioNode.prototype.connect = function (target) {
    var result = connect.apply(this, arguments);
    if (target instanceof AudioDestinationNode && !target.context.demoTapNode) {
      var context = target.context;
      var node = context.createScriptProcessor(TAP_FRAMES, 2, 2);
      demoTap.context = context;
      node.onaudioprocess = function (event) {
        var input = event.inputBuffer;
        demoTap.rate = input.sampleRate;
        demoTap.chunks.push({ time: event.playbackTime, left: input.getChannelData(0).slice(),
                              right: input.getChannelData(1).slice() });
      };
      connect.call(node, target);
      context.demoTapNode = node;
    }
    if (target instanceof AudioDestinationNode) connect.call(this, this.context.demoTapNode);
    return result;
  };
})();
""".replace("TAP_FRAMES", str(TAP_FRAMES))


class WebDemo(unittest.TestCase):
    """A private copy of the site, its server and a headless Chromium on it."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="demo-web-test-")
        self.site = os.path.join(self.scratch, "site")
        shutil.copytree(SITE, self.site)
        self.server = FolderServer(self.site)
        self.browser = None
        self.profiles = 0

    def tearDown(self):
        if self.browser:
            self.browser.quit()
        self.server.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def open(self, query="", tap=False, more_flags=()):
        self.profiles += 1  # an empty profile for each browser
        profile = os.path.join(self.scratch, "profile%d" % self.profiles)
        self.browser = open_chromium(profile, TAP if tap else None, more_flags)
        self.browser.get(self.server.address + "index.html" + query)

    def page(self, name):
        return self.browser.execute_script("return window.demoPage && window.demoPage.%s" % name)

    def wait_for_state(self, *states, seconds=120):
        WebDriverWait(self.browser, seconds, 0.1).until(lambda _: self.page("state") in states)
        return self.page("state")

    def overlay(self):
        return self.browser.find_element(By.ID, "overlay")

    def messages(self):
        return self.browser.find_element(By.ID, "messages").text

    def start(self):
        self.assertEqual(self.wait_for_state("ready", "failed"), "ready", self.messages())
        self.overlay().click()
        WebDriverWait(self.browser, 30, 0.05).until(lambda _: self.page("frames") > 2)

    def assert_readable_over_any_picture(self):
        """What the page says stands out against whatever frame lies behind it: at least 7:1
        (the contrast that reads for everyone) over a black and over a white picture."""
        contrast = self.browser.execute_script(CONTRAST, self.overlay())
        self.assertIsInstance(contrast, (int, float), contrast)
        self.assertGreaterEqual(contrast, 7.0, "the page's text is hard to read over the picture")

    def console_errors(self):
        return [entry["message"] for entry in self.browser.get_log("browser")
                if entry["level"] == "SEVERE"]


class PageTest(WebDemo):
    def test_page_loads_without_console_errors_and_offers_to_start(self):
        self.open()
        self.assertEqual(self.wait_for_state("ready", "failed"), "ready", self.overlay().text)
        self.assertEqual(self.overlay().text, "click to start")
        self.assertEqual(self.messages(), "")
        self.assertEqual(self.console_errors(), [])

    def test_a_browser_without_webgl_gets_a_sentence(self):
        self.open(more_flags=["--disable-3d-apis"])
        self.assertEqual(self.wait_for_state("failed", "ready"), "failed")
        self.assertIn("This demo draws with WebGL, which this browser does not offer",
                      self.overlay().text)

    def test_escape_ends_the_run_and_a_click_watches_again(self):
        self.open()
        self.start()
        first = self.page("sceneTime")
        time.sleep(1.0)
        self.assertGreater(self.page("sceneTime"), first + 0.5)
        self.browser.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
        self.wait_for_state("ended", seconds=10)
        self.assertEqual(self.overlay().text, "click to watch again")
        self.assert_readable_over_any_picture()
        # A new window size clears the canvas's drawing buffer: the last frame is drawn again
        # at the new size and stays in sight behind the offer.
        width = self.browser.execute_script("return document.getElementById('canvas').width")
        self.browser.set_window_size(1400, 1000)
        WebDriverWait(self.browser, 10, 0.05).until(lambda _: self.browser.execute_script(
            "return document.getElementById('canvas').width") != width)
        time.sleep(0.5)
        screenshot = "data:image/png;base64," + self.browser.get_screenshot_as_base64()
        # (the offer's words alone light about 0.2 % of the view; the dimmed frame about 7 %)
        self.assertGreater(self.browser.execute_async_script(LIT, screenshot), 0.02,
                           "the last frame is gone after the resize")
        self.assertEqual(self.page("state"), "ended")
        self.overlay().click()
        WebDriverWait(self.browser, 30, 0.05).until(lambda _: self.page("frames") > 2)
        self.assertEqual(self.page("state"), "running")
        self.assertLess(self.page("sceneTime"), 2.0)  # from the start again
        self.assertEqual(self.console_errors(), [])

    def test_a_damaged_or_missing_file_gives_the_demos_message_and_the_demo_runs_on(self):
        cases = [
            ("red.png", b"\x89PNG\r\n\x1a\nnot a picture at all", "red.png: PNG file not loaded"),
            ("blue.jpg", None, "blue.jpg: Unable to load JPG File!"),
        ]
        for name, content, message in cases:
            with self.subTest(file=name):
                path = os.path.join(self.site, name)
                original = open(path, "rb").read()
                if content is None:
                    os.remove(path)
                else:
                    open(path, "wb").write(content)
                try:
                    self.open()
                    self.start()
                    self.assertIn(message, self.messages())
                    first = self.page("sceneTime")
                    time.sleep(1.0)
                    self.assertGreater(self.page("sceneTime"), first + 0.5)
                finally:
                    open(path, "wb").write(original)
                    self.browser.quit()
                    self.browser = None

    def test_an_undecodable_jpeg_stops_the_demo_with_libjpegs_reason_and_a_reload(self):
        # As natively, libjpeg's error on a picture it cannot decode ends the demo.
        path = os.path.join(self.site, "blue.jpg")
        original = open(path, "rb").read()
        open(path, "wb").write(b"no picture in here")
        self.open()
        self.assertEqual(self.wait_for_state("stopped", "ready", "failed", seconds=60), "stopped")
        self.assertEqual(self.overlay().text.splitlines(), [
            "The demo stopped:",
            "blue.jpg: JPEG file cannot be decoded: Not a JPEG file: starts with 0x6e 0x6f",
            "click to reload"])
        self.assert_readable_over_any_picture()
        open(path, "wb").write(original)
        self.overlay().click()
        self.assertEqual(self.wait_for_state("ready", "stopped", "failed"), "ready")
        self.assertEqual(self.messages(), "")


class SiteTest(unittest.TestCase):
    def test_the_served_folder_and_the_zip_hold_the_site_and_nothing_else(self):
        with open(DATA_FILES_LIST) as listing:
            site = {"index.html", "demo.js", "demo.wasm"} | set(listing.read().split())
        self.assertEqual(set(os.listdir(SITE)), site)
        with zipfile.ZipFile(SITE_ZIP) as packed:
            self.assertEqual(set(packed.namelist()) - {"demo/"}, {"demo/" + n for n in site})


class ReleaseTest(WebDemo):
    def test_a_makers_release_shows_the_makers_pictures(self):
        # A maker's folder: the site's data files with "tvshop.jpg", the main scene's small
        # box, painted red, and a slip beside it that the demo never reads (the checker warns,
        # the release goes on without it); released by build-web.sh --data into a site of its
        # own.
        makers = os.path.join(self.scratch, "makers")
        os.makedirs(makers)
        with open(DATA_FILES_LIST) as listing:
            names = listing.read().split()
        for name in names:
            shutil.copy(os.path.join(self.site, name), makers)
        red_picture = os.path.join(makers, "tvshop.jpg")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "color=red:size=256x256", "-frames:v", "1", red_picture], check=True)
        shutil.copy(red_picture, os.path.join(makers, "tvshop.jpeg"))
        release = os.path.join(self.scratch, "release")
        built = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "build-web.sh"),
                                "--data", makers, "--out", release],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stderr)
        self.assertIn("tvshop.jpeg: warning: ", built.stderr)
        self.assertIn("build-web.sh: %s has warnings (above); releasing it as it is\n" % makers,
                      built.stderr)
        self.assertEqual(set(os.listdir(os.path.join(release, "site"))),
                         {"index.html", "demo.js", "demo.wasm"} | set(names))
        with open(red_picture, "rb") as mine:
            picture = mine.read()
        with open(os.path.join(release, "site", "tvshop.jpg"), "rb") as shipped:
            self.assertEqual(shipped.read(), picture)
        with zipfile.ZipFile(os.path.join(release, "demo-web.zip")) as packed:
            self.assertEqual(packed.read("demo/tvshop.jpg"), picture)

        self.server.close()
        self.server = FolderServer(os.path.join(release, "site"))
        self.open("?at=40&still")
        self.assertEqual(self.wait_for_state("still", "failed"), "still", self.messages())
        red = self.browser.execute_script(RED_SHARE)
        print("red: %.1f %% of the picture" % (red * 100))
        self.assertGreater(red, RED_BOX_SHARE, "the maker's red picture is not on the page")
        self.assertEqual(self.console_errors(), [])


class ResolutionTest(WebDemo):
    SIZE = ("var c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
            "return [c.width, c.height, Math.round(r.width * devicePixelRatio),"
            " Math.round(r.height * devicePixelRatio), Module.ctx.getContextAttributes().antialias];")

    def test_a_running_demo_draws_at_the_screens_pixels_with_smooth_edges(self):
        # A screen of two device pixels to the CSS pixel: the canvas's drawing buffer is its
        # shown size in device pixels, larger than 800 x 600, and the context antialiased.
        self.open(more_flags=["--force-device-scale-factor=2"])
        self.start()
        width, height, shown_width, shown_height, antialias = self.browser.execute_script(self.SIZE)
        self.assertEqual((width, height), (shown_width, shown_height))
        self.assertGreater(width * height, 800 * 600)
        self.assertTrue(antialias)
        self.assertEqual(self.console_errors(), [])

    def test_a_still_stays_the_frame_tools_800_by_600_without_smoothing(self):
        self.open("?at=40&still", more_flags=["--force-device-scale-factor=2"])
        self.assertEqual(self.wait_for_state("still", "failed"), "still")
        width, height, _, _, antialias = self.browser.execute_script(self.SIZE)
        self.assertEqual((width, height, antialias), (800, 600, False))


class FrameTest(WebDemo):
    # The frames on each side of the change of scene, and one of each scene.
    TIMES = ["5", "29.9", "30.1", "40"]
    # A pixel differs when one of its channels differs by more than this (of 255): WebGL's
    # emulated pipeline rounds colours and depth a little differently from Mesa's.
    CHANNEL_TOLERANCE = 24
    # Pixels allowed to differ, of 480 000: edges of triangles that land on the other side of
    # a pixel centre, and the sphere map's texels computed on the processor. Measured: 278,
    # 305, 182 and 394 at the four times; a wrong texture, matrix or scene changes tens of
    # thousands.
    PIXEL_TOLERANCE = 800

    def test_still_frames_match_the_frame_tool(self):
        for t in self.TIMES:
            with self.subTest(t=t):
                # The frame tool's picture of the same time, served beside the page.
                folder = os.path.join(self.site, "reference-" + t)
                os.makedirs(folder)
                subprocess.run([DEMO_FRAMES, "--data", self.site, "--out", folder, t],
                               check=True, stdout=subprocess.DEVNULL)
                pictures = os.listdir(folder)
                self.assertEqual(len(pictures), 1, pictures)
                reference = "reference-%s/%s" % (t, pictures[0])
                self.open("?at=%s&still" % t)
                self.assertEqual(self.wait_for_state("still", "failed"), "still")
                differing = self.browser.execute_async_script(COMPARE, reference,
                                                              self.CHANNEL_TOLERANCE)
                print("t = %s s: %s pixels differ" % (t, differing))
                self.assertIsInstance(differing, int, differing)
                self.assertLessEqual(differing, self.PIXEL_TOLERANCE)
                # A still is a picture of the frame: the page shows nothing else (no button, no
                # text), so its screenshot is the canvas, in a view of the canvas's size (the
                # headless window's view is smaller than the window).
                self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False})
                screenshot = "data:image/png;base64," + self.browser.get_screenshot_as_base64()
                self.assertEqual(self.browser.execute_async_script(COMPARE, screenshot, 2), 0)
                self.assertEqual(self.console_errors(), [])
                self.browser.quit()
                self.browser = None


class KeptArraysTest(WebDemo):
    # The page draws each mesh from WebGL buffers kept for it (sphere-mapped ones with their
    # coordinates sent per draw); ?nokeep sends the client arrays on every draw instead. Both
    # must give the very same pixels: the sphere-mapped intro model, and the main scene
    # (textured parts, blending, the sphere-mapped ring).
    TIMES = ["5", "40"]

    def test_kept_buffers_draw_the_pixels_of_arrays_sent_each_draw(self):
        for t in self.TIMES:
            with self.subTest(t=t):
                self.open("?at=%s&still&nokeep" % t)
                self.assertEqual(self.wait_for_state("still", "failed"), "still")
                sent = self.browser.execute_script(
                    "return document.getElementById('canvas').toDataURL('image/png')")
                self.browser.quit()
                self.open("?at=%s&still" % t)
                self.assertEqual(self.wait_for_state("still", "failed"), "still")
                self.assertEqual(self.browser.execute_async_script(COMPARE, sent, 0), 0)
                self.assertEqual(self.console_errors(), [])
                self.browser.quit()
                self.browser = None


# The loudest sample below which sound counts as silence, as a fraction of full scale.
SILENCE = 1e-3


def sound_figures(left, right, rate, seconds):
    """From the first sample above silence on, for `seconds`: the mean square of both
    channels, the longest stretch of silence in seconds, and where the sound began."""
    onset = next((i for i in range(len(left))
                  if abs(left[i]) > SILENCE or abs(right[i]) > SILENCE), None)
    if onset is None:
        return 0.0, seconds, None
    end = min(len(left), onset + int(seconds * rate))
    square, gap, longest = 0.0, 0, 0
    for i in range(onset, end):
        square += left[i] * left[i] + right[i] * right[i]
        gap = gap + 1 if abs(left[i]) <= SILENCE and abs(right[i]) <= SILENCE else 0
        longest = max(longest, gap)
    return square / (2 * max(1, end - onset)), longest / rate, onset / rate


class MusicTest(WebDemo):
    SPAN = 4.0  # seconds of music compared

    def test_click_starts_the_clock_and_the_music_together(self):
        self.open(tap=True)
        self.start()
        clock_start, scene_start = time.monotonic(), self.page("sceneTime")
        time.sleep(self.SPAN + 2.0)
        clock_seconds = time.monotonic() - clock_start
        scene_seconds = self.page("sceneTime") - scene_start
        # The scene time follows the real clock (within a frame or two of the page's loop).
        self.assertAlmostEqual(scene_seconds, clock_seconds, delta=0.3)

        tap = self.browser.execute_script("""
          var left = [], right = [], first = demoTap.chunks.length ? demoTap.chunks[0].time : 0;
          demoTap.chunks.forEach(function (c) {
            left.push.apply(left, Array.from(c.left)); right.push.apply(right, Array.from(c.right));
          });
          return { rate: demoTap.rate, first: first, click: demoTap.clickTime,
                   left: left, right: right };""")
        self.assertGreater(tap["rate"], 0, "no sound reached the page's output")
        played = sound_figures(tap["left"], tap["right"], tap["rate"], self.SPAN)
        self.assertIsNotNone(played[2], "the music is silent")

        decoded = os.path.join(self.scratch, "music.wav")
        subprocess.run(["oggdec", "-Q", "-o", decoded, os.path.join(self.site, "long.ogg")],
                       check=True)
        with wave.open(decoded) as music:
            rate = music.getframerate()
            samples = array.array("h", music.readframes(int((self.SPAN + 10) * rate)))
        left = [x / 32768.0 for x in samples[0::2]]
        right = [x / 32768.0 for x in samples[1::2]]
        original = sound_figures(left, right, rate, self.SPAN)

        loudness = 10 * math.log10(played[0] / original[0])
        print("loudness %+.2f dB of the file's, longest silence %.0f ms (file %.0f ms)" %
              (loudness, played[1] * 1000, original[1] * 1000))
        self.assertLess(abs(loudness), 0.5)
        self.assertLessEqual(played[1], original[1] + 0.05)
        # The sound begins with the clock: its first sound is where the file's is. The
        # recorder's buffers are handed over double-buffered: the sound in a buffer began two
        # buffers before the time at which the recorder's own output will play.
        onset = tap["first"] - 2 * TAP_FRAMES / tap["rate"] + played[2] - tap["click"]
        print("music began %.0f ms after the click (the file's first sound at %.0f ms)" %
              (onset * 1000, original[2] * 1000))
        self.assertLess(abs(onset - original[2]), 0.2)


# The share of the canvas's pixels that are pure red. Painted red, "tvshop.jpg" (the main
# scene's small box) is 2 to 4 % of the picture, the demo's own pictures next to none
# (tests/support/makers_folder.h, where the native releases' tests measure the same).
RED_BOX_SHARE = 0.01
RED_SHARE = """
var canvas = document.getElementById("canvas"), copy = document.createElement("canvas");
copy.width = canvas.width; copy.height = canvas.height;
var g = copy.getContext("2d");
g.drawImage(canvas, 0, 0);
var d = g.getImageData(0, 0, copy.width, copy.height).data, red = 0;
for (var i = 0; i < d.length; i += 4) if (d[i] > 200 && d[i + 1] < 40 && d[i + 2] < 40) ++red;
return red / (d.length / 4);
"""


# Counts the pixels of the page's canvas that differ from a picture on the server by more than
# a tolerance in any channel; answers a sentence when the sizes differ.
# The share of a screenshot's pixels that are lit (any channel above 16).
LIT = """
var done = arguments[arguments.length - 1], picture = new Image();
picture.onerror = function () { done(-1); };
picture.onload = function () {
  var c = document.createElement("canvas");
  c.width = picture.width; c.height = picture.height;
  var g = c.getContext("2d");
  g.drawImage(picture, 0, 0);
  var d = g.getImageData(0, 0, c.width, c.height).data, lit = 0;
  for (var i = 0; i < d.length; i += 4) if (d[i] > 16 || d[i + 1] > 16 || d[i + 2] > 16) ++lit;
  done(lit / (c.width * c.height));
};
picture.src = arguments[0];
"""

COMPARE = """
var done = arguments[arguments.length - 1], url = arguments[0], tolerance = arguments[1];
var picture = new Image();
picture.onerror = function () { done("reference not loaded"); };
picture.onload = function () {
  var canvas = document.getElementById("canvas");
  if (picture.width !== canvas.width || picture.height !== canvas.height) {
    done("sizes differ: " + picture.width + "x" + picture.height); return;
  }
  function pixels(source) {
    var c = document.createElement("canvas");
    c.width = canvas.width; c.height = canvas.height;
    var g = c.getContext("2d");
    g.drawImage(source, 0, 0);
    return g.getImageData(0, 0, c.width, c.height).data;
  }
  var a = pixels(canvas), b = pixels(picture), differing = 0;
  for (var i = 0; i < a.length; i += 4) {
    if (Math.abs(a[i] - b[i]) > tolerance || Math.abs(a[i + 1] - b[i + 1]) > tolerance ||
        Math.abs(a[i + 2] - b[i + 2]) > tolerance) ++differing;
  }
  done(differing);
};
picture.src = url;
"""

# The lowest contrast ratio (WCAG's, 1 to 21) between the text of an element's innermost text
# holder and what lies behind that text, over a black and over a white picture: the holder's
# and its ancestors' backgrounds composited, outermost first, over the picture.
CONTRAST = """
var holder = arguments[0];
while (holder.firstElementChild) holder = holder.firstElementChild;
function rgba(text) {
  var v = text.match(/[0-9.]+/g).map(Number);
  return { r: v[0], g: v[1], b: v[2], a: v.length > 3 ? v[3] : 1 };
}
function over(top, below) {
  var mix = function (x, y) { return top.a * x + (1 - top.a) * y; };
  return { r: mix(top.r, below.r), g: mix(top.g, below.g), b: mix(top.b, below.b), a: 1 };
}
function luminance(c) {
  var lin = function (x) { x /= 255; return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
var layers = [];
for (var e = holder; e; e = e.parentElement) layers.unshift(rgba(getComputedStyle(e).backgroundColor));
var lowest = 21;
[{ r: 0, g: 0, b: 0, a: 1 }, { r: 255, g: 255, b: 255, a: 1 }].forEach(function (picture) {
  var behind = picture;
  layers.slice(2).forEach(function (layer) { behind = over(layer, behind); });  // below html, body
  var text = over(rgba(getComputedStyle(holder).color), behind);
  var a = luminance(text), b = luminance(behind);
  lowest = Math.min(lowest, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
});
return lowest;
"""


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])

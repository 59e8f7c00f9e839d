#!/usr/bin/python3
# The release scripts given a maker's folder that would stop the demo (a "tvshop.jpg" that is
# no JPEG: natively libjpeg ends the demo at start-up) or a bad command line: each says why and
# makes nothing, before any build starts.
# Usage: release_refusal_test.py SOURCE_DIR BUILD_DIR [unittest arguments]
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]


def run(script, *args):
    result = subprocess.run(["bash", os.path.join("scripts", script), *args], cwd=SOURCE,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    return result.returncode, result.stderr


class ReleaseRefusal(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="release-refusal-")
        self.data = os.path.join(self.scratch, "data")
        shutil.copytree(os.path.join(BUILD, "data"), self.data)
        with open(os.path.join(self.data, "tvshop.jpg"), "wb") as broken:
            broken.write(b"GIF89a: a picture of another kind under a JPEG name")

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def test_a_folder_that_would_stop_the_demo_makes_no_release(self):
        zip_path = os.path.join(self.scratch, "mydemo.zip")
        site = os.path.join(self.scratch, "web")
        cases = [
            ("build-windows.sh", ["--data", self.data, "--out", zip_path], [zip_path]),
            ("build-web.sh", ["--data", self.data, "--out", site], [site]),
            ("package.sh", ["--data", self.data, "--name", "refused-demo"],
             [os.path.join(SOURCE, "build", "package-refused-demo"),
              os.path.join(SOURCE, "build", "packages", "refused-demo_*.deb")]),
        ]
        for script, args, outputs in cases:
            with self.subTest(script=script):
                status, err = run(script, *args)
                self.assertEqual(status, 1, err)
                # The checker's own words on the file, then the script's line.
                self.assertIn("tvshop.jpg", err)
                self.assertTrue(err.endswith("%s: %s will not run as it is (above): nothing made\n"
                                             % (script, self.data)), err)
                for output in outputs:
                    self.assertEqual(glob.glob(output), [], output)

    def test_a_bad_command_line_is_one_line_and_status_2(self):
        cases = [
            ("build-windows.sh", ["--zip", "x"], "unknown option --zip"),
            ("build-windows.sh", ["--data"], "--data needs DIR"),
            ("build-web.sh", ["--out"], "--out needs DIR"),
            ("package.sh", ["--name", "mydemo"], "--name goes with --data"),
            ("package.sh", ["--data", self.data, "--name", "My Demo"],
             "--name My Demo: use lower-case letters, digits and hyphens, two or more"),
            ("package.sh", ["--data", self.data, "--name", "demo-frames"],
             "--name demo-frames: ringpulse installs a command of that name"),
            ("package.sh", ["--maintainer", "Ann <ann@example.org>"], "--maintainer goes with --data"),
            # A new line would start a field of the package's own.
            ("package.sh", ["--data", self.data, "--maintainer", "Ann <a@b.org>\nEssential: yes"],
             '--maintainer: write it as "Name <email>" on one line'),
            ("package.sh", ["--data", self.data, "--maintainer", "ann@example.org"],
             '--maintainer: write it as "Name <email>" on one line'),
        ]
        for script, args, message in cases:
            with self.subTest(script=script, args=args):
                status, err = run(script, *args)
                self.assertEqual(status, 2, err)
                self.assertEqual(err, "%s: %s (see %s --help)\n" % (script, message, script))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])

#!/usr/bin/python3
# The layer check against faults planted in a copy of the source tree: each back end of the
# platform layer reaching another's file (by a header's name, by a path, from its CMake list)
# fails the check with a line naming the file; what the back ends may share passes.
# Usage: layer_check_test.py SOURCE_DIR SCRATCH_DIR
import pathlib
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(HERE))
import layer_check  # noqa: E402

# (file to plant into, line planted, a fault expected, what the fault line holds)
CASES = [
    ("platform/web/window_web.cpp", '#include "offscreen_frame.h"', True, "another back end"),
    ("platform/linux/audio_sdl.cpp", '#include "web_page.h"', True, "another back end"),
    ("platform/windows/audio_waveout.cpp", '#include "win32_api.h"', True, "another back end"),
    ("platform/posix/regular_file.cpp", '#include "stop_signals.h"', True, "another back end"),
    ("platform/web/window_web.cpp", '#include "../linux/stop_signals.h"', True, "another back end"),
    ("platform/web/CMakeLists.txt", "target_sources(platform_web PRIVATE ../linux/file_watch.cpp)",
     True, "builds a file of platform/linux/"),
    ("platform/message_box.cpp", '#include "stop_signals.h"', True, "another back end"),
    # What is shared, and what a layer above may use of a back end, passes.
    ("platform/linux/window_sdl.cpp", '#include "win32_api.h"', False, ""),
    ("platform/web/audio_openal.cpp", '#include "regular_file.h"', False, ""),
    ("tools/player/demo_player.cpp", '#include "offscreen_frame.h"', False, ""),
]


def copy_tree(source, scratch):
    if scratch.exists():
        shutil.rmtree(scratch)
    for folder in sorted(set().union(*layer_check.LAYERS)):
        for path in (source / folder).glob("*"):
            if path.suffix in (".h", ".cpp") or path.name == "CMakeLists.txt":
                target = scratch / folder / path.name
                target.parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(path, target)


def check(tree):
    run = subprocess.run([sys.executable, str(HERE / "layer_check.py"), str(tree)],
                         capture_output=True, text=True)
    return run.returncode, run.stdout


def main():
    source, scratch = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    failures = []
    copy_tree(source, scratch)
    status, out = check(scratch)
    if status != 0:
        failures.append(f"the unchanged tree fails:\n{out}")
    for file, line, faulty, says in CASES:
        copy_tree(source, scratch)
        planted = scratch / file
        planted.write_text(planted.read_text() + "\n" + line + "\n")
        status, out = check(scratch)
        faults = [f for f in out.splitlines() if f.startswith(file)]
        if faulty and (status != 1 or not any(says in f for f in faults)):
            failures.append(f"{file} with {line}: expected a fault with '{says}', got status "
                            f"{status}:\n{out}")
        if not faulty and status != 0:
            failures.append(f"{file} with {line}: expected no fault, got:\n{out}")
    shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print(f"layer check test: {len(CASES)} planted lines, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

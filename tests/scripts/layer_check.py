#!/usr/bin/python3
# The layer rule, checked on the source tree: a file includes headers only from its own
# folder and from the folders below it, each system's back end keeps to itself (it reaches no
# other back end's file, by an include or from its CMake list), and SDL and Xlib appear only in
# the Linux back end.
# Usage: layer_check.py SOURCE_DIR. Prints one line per break of the rule; status 1 if any.
import pathlib
import re
import sys

# Bottom to top. The folders of one group form one layer: platform/ declares the calls that
# each system's back end implements, and its headers choose the back end's.
LAYERS = [
    {"platform", "platform/posix", "platform/linux", "platform/windows", "platform/web"},
    {"platform/process"},
    {"assets"},
    {"core"},
    {"effects"},
    {"app"},
    {"tools/formats"},
    {"tools/content", "tools/shared"},
    {"tools/frames", "tools/capture", "tools/ebr"},
    # The player converts a maker's OBJ models with ebr-tool's own converter; the data-folder
    # check reads models through ebr-tool's summary.
    {"tools/player", "tools/check"},
]
# Folders of one group that must not include each other's headers.
SEPARATE = {"tools/content", "tools/shared", "tools/frames", "tools/capture", "tools/ebr",
            "tools/player", "tools/check"}
# The back ends of the platform layer: each reaches, within its layer, only platform/ and what
# it shares with others (posix/, shared by Linux and the browser, whose file system is POSIX).
BACK_ENDS = {"platform/linux", "platform/windows", "platform/web", "platform/posix"}
SHARED_WITH = {"platform/posix": {"platform", "platform/linux", "platform/web"}}
SYSTEM_ONLY_IN = {"platform/linux"}
SYSTEM_HEADER = re.compile(r'^\s*#\s*include\s*<(SDL2?/|SDL\.h|X11/)')
OWN_HEADER = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A path in a CMake list that climbs into a sibling folder: "${CMAKE_CURRENT_SOURCE_DIR}/../linux/".
SIBLING_PATH = re.compile(r'\.\./([A-Za-z0-9_]+)/')


def rank(folder):
    for i, group in enumerate(LAYERS):
        if folder in group:
            return i
    return None


def crosses_back_ends(target, folder):
    """True when `folder`, of the platform layer, may not reach `target` of the same layer."""
    if target == folder or target not in BACK_ENDS or rank(folder) != rank(target):
        return False
    return folder not in SHARED_WITH.get(target, set())


def header_home(path, name, root, home):
    """The folder of the header that `#include "name"` in `path` names: a path is taken from
    the including file's folder, a bare name from the tree's one header of that name."""
    if "/" in name:
        target = (path.parent / name).resolve()
        try:
            return str(target.parent.relative_to(root.resolve()))
        except ValueError:
            return None
    return home[name][0] if name in home else None


def main():
    root = pathlib.Path(sys.argv[1])
    folders = sorted(set().union(*LAYERS))
    sources = {}
    home = {}
    for folder in folders:
        for path in sorted((root / folder).glob("*")):
            if path.suffix in (".h", ".cpp"):
                sources[path] = folder
                if path.suffix == ".h":
                    home.setdefault(path.name, []).append(folder)
    faults = []
    for name, places in home.items():
        if len(places) > 1:
            faults.append(f"{name}: a header of the same name in {', '.join(places)}")
    for path, folder in sources.items():
        where = path.relative_to(root)
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if SYSTEM_HEADER.match(line) and folder not in SYSTEM_ONLY_IN:
                faults.append(f"{where}:{number}: SDL or Xlib outside platform/linux")
            match = OWN_HEADER.match(line)
            if not match:
                continue
            target = header_home(path, match.group(1), root, home)
            if target is None or target == folder or rank(target) is None:
                continue
            if crosses_back_ends(target, folder):
                faults.append(f"{where}:{number}: includes {match.group(1)} from {target}/, "
                              f"another back end than {folder}/")
            elif rank(target) > rank(folder) or (
                    rank(target) == rank(folder) and SEPARATE & {target, folder}):
                faults.append(f"{where}:{number}: includes {match.group(1)} from {target}/, "
                              f"which is not below {folder}/")
    for folder in sorted(BACK_ENDS):
        lists = root / folder / "CMakeLists.txt"
        if not lists.exists():
            continue
        for number, line in enumerate(lists.read_text(errors="replace").splitlines(), 1):
            for sibling in SIBLING_PATH.findall(line.split("#", 1)[0]):
                target = f"platform/{sibling}"
                if crosses_back_ends(target, folder):
                    faults.append(f"{folder}/CMakeLists.txt:{number}: builds a file of {target}/, "
                                  f"another back end than {folder}/")
    for fault in faults:
        print(fault)
    print(f"layer check: {len(sources)} files in {len(folders)} folders, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

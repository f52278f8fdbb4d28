#!/usr/bin/env python3
"""Checks that the folders under src/ include only downward.

Each folder is a layer; a file may include headers of its own folder and of
the folders below it in LAYERS, never of a folder above it, and every folder
under src/ must be one of the layers. The README states the same order in
one line, which is checked too. Exits 1 and lists every offending include.

  check_layers.py ROOT            check the tree at ROOT
  check_layers.py --self-test     check that a tree with faults is refused
"""
import os
import re
import sys
import tempfile

LAYERS = ["base", "movie", "imaging", "playback", "display", "output", "analysis", "dialogs", "shell"]
ORDER_LINE = " < ".join(LAYERS)
# Both spellings of an include: "folder/File.h" and <folder/File.h>.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]*)"|<([^>]*)>)', re.M)
SOURCE_ENDINGS = (".h", ".cpp", ".in")


def included_layer(src, file_dir, spelled):
    """The folder of src/ that an include reaches, or None for a library's
    header. The path is looked up as the compiler does: beside the including
    file first ("../dialogs/D.h", "Local.h"), then in src/ ("dialogs/D.h",
    <shell/S.h>); back slashes separate folders as slashes do."""
    spelled = spelled.replace("\\", "/")
    beside = os.path.normpath(os.path.join(file_dir, spelled))
    if spelled.startswith("../") or os.path.exists(beside):
        found = beside
    else:
        found = os.path.normpath(os.path.join(src, spelled))
    rel = os.path.relpath(found, src).split(os.sep)
    if rel[0] == ".." or len(rel) < 2:
        return None  # outside src/, or a header of no folder (<vector>)
    return rel[0]


def faults(root):
    """Every fault of the tree at `root`, one text each."""
    found = []
    src = os.path.join(root, "src")
    rank = {name: i for i, name in enumerate(LAYERS)}
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in rank:
            found.append(f"src/{folder}: a folder that is no layer (layers: {ORDER_LINE})")
            continue
        for dirpath, _, names in os.walk(path):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                file = os.path.join(dirpath, name)
                with open(file, encoding="utf-8") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    target = included_layer(src, dirpath, match.group(1) or match.group(2))
                    if target not in rank:
                        continue  # not a folder of src/ (a library's own)
                    if rank[target] > rank[folder]:
                        line = text.count("\n", 0, match.start()) + 1
                        rel = os.path.relpath(file, root)
                        found.append(f"{rel}:{line}: {folder} includes {match.group(0).strip()} from {target}, "
                                     f"a layer above it")
    readme = os.path.join(root, "README.md")
    with open(readme, encoding="utf-8") as f:
        if ORDER_LINE not in f.read():
            found.append(f"README.md does not state the layer order `{ORDER_LINE}`")
    return found


def self_test():
    """A tree with one fault of each kind and a sound tree: only the faults are reported."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        write("README.md", "layers: `" + ORDER_LINE + "`\n")
        write("src/base/A.h", '#include <vector>\n#include "base/B.h"\n')
        write("src/movie/M.cpp", '#include "base/A.h"\n#include "movie/M.h"\n#include "../base/A.h"\n'
              '#include <vector>\n#include <png.h>\n#include "M.h"\n')
        write("src/shell/S.cpp", '#include "dialogs/D.h"\n#include "display/X.h"\n#include "playback/P.h"\n')
        sound = faults(root)
        if sound:
            print("self-test: a sound tree was refused:", *sound, sep="\n  ")
            return 1
        write("src/movie/Up.cpp", '#include "base/A.h"\n  #  include "playback/P.h"\n')
        # Every other spelling of an upward include: angle brackets, a path
        # relative to the including file, back slashes, a detour through a
        # lower folder.
        write("src/movie/Angle.cpp", '#include <shell/S.h>\n')
        write("src/movie/Relative.cpp", '#include "../dialogs/D.h"\n')
        write("src/movie/Backslash.cpp", '#include "..\\display\\X.h"\n')
        write("src/movie/Detour.cpp", '#include "base/../analysis/T.h"\n')
        write("src/extra/E.h", "\n")
        write("README.md", "no order here\n")
        bad = faults(root)
        wanted = ["src/movie/Up.cpp:2:", "src/movie/Angle.cpp:1:", "src/movie/Relative.cpp:1:",
                  "src/movie/Backslash.cpp:1:", "src/movie/Detour.cpp:1:", "src/extra", "README.md"]
        missing = [w for w in wanted if not any(b.startswith(w) for b in bad)]
        if missing or len(bad) != len(wanted):
            print("self-test: expected faults", wanted, "got:", *bad, sep="\n  ")
            return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = faults(argv[1])
    for fault in found:
        print(fault)
    if found:
        print(f"{len(found)} include(s) against the layer order {ORDER_LINE}")
        return 1
    print(f"layers in order: {ORDER_LINE}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks that every C++ source of the tree is compiled by some target.

Sources are listed by hand in the CMakeLists files; a file that was added or moved without being
listed would otherwise drop out of the build without a word.

usage: check_sources_built.py SOURCE_ROOT BUILD_DIR
Reads BUILD_DIR/compile_commands.json (a build configured with the window and benchmark programs)
and prints each .cpp under the source root that no target compiles; exits 1 when there is any.
"""
import json
import os
import subprocess
import sys

# Trees of sample files, not sources of the product.
SKIPPED = ('tests/data/',)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    root, build = (os.path.realpath(a) for a in argv[1:])
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        compiled = {os.path.realpath(os.path.join(e['directory'], e['file'])) for e in json.load(f)}
    listed = subprocess.run(['git', '-C', root, 'ls-files', '--cached', '--others',
                             '--exclude-standard', '*.cpp'],
                            capture_output=True, text=True, check=True).stdout.split()
    missing = [p for p in listed if not p.startswith(SKIPPED)
               and os.path.exists(os.path.join(root, p))
               and os.path.realpath(os.path.join(root, p)) not in compiled]
    for p in missing:
        print(f'{p}: no target compiles it (add it to a source list)')
    if not missing:
        print(f'every source is built ({len(listed)} files)')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

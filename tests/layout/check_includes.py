#!/usr/bin/env python3
"""Checks the floors of the code by its #include lines.

Floors, bottom first: 1 platform, 2 base, 3 servicelink, 4 widgets, 5 preview, 6 the areas, 7
mainwindow, 8 app. A file may include its own floor or a lower one; an area may include itself but
not another area; localservice/ and tools/ use platform, base, servicelink and preview only,
accountd/ platform and base only; a file outside the window folders (gui/ and widgets/) includes
neither a window file nor a Qt header.

usage: check_includes.py ROOT [--expect FILE]
Prints one line per violation, "path:line: reason", and exits 1 when there is any. With --expect,
exits 0 exactly when the violations found are the lines of FILE (the checker's own test).
"""
import os
import re
import sys

FLOORS = {'platform': 1, 'base': 2, 'servicelink': 3, 'widgets': 4, 'preview': 5, 'mainwindow': 7,
          'app': 8}
AREA_FLOOR = 6
# Programs outside src/ and the folders of src/ they may use (their toolkit-free files only).
PROGRAMS = {'localservice': {'platform', 'base', 'servicelink', 'preview'},
            'tools': {'platform', 'base', 'servicelink', 'preview'},
            'accountd': {'platform', 'base'}}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def floor_of(folder):
    return FLOORS.get(folder, AREA_FLOOR)


def is_window_path(parts):
    """parts: a path inside src/, split. Window files live in gui/ folders and in widgets/."""
    return parts[0] == 'widgets' or 'gui' in parts[1:-1]


def src_folders(root):
    src = os.path.join(root, 'src')
    return {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))}


def check_file(root, rel, folders):
    parts = rel.split('/')
    if parts[0] == 'src':
        inner = parts[1:]
        if len(inner) == 1:  # src/main.cpp: the program's entry
            own_folder, own_floor, window = 'app', FLOORS['app'], True
        else:
            own_folder, own_floor = inner[0], floor_of(inner[0])
            window = is_window_path(inner)
    else:
        own_folder, own_floor, window = None, None, False
    problems = []
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, path = m.groups()
            where = f'{rel}:{number}: '
            if kind == '<':
                if not window and re.match(r'Q[A-Za-z]*(/|$)', path):
                    problems.append(where + f'Qt header <{path}> outside the window folders')
                continue
            if os.path.exists(os.path.join(root, os.path.dirname(rel), path)) and '/' not in path:
                continue  # a neighbour in the same folder
            target = path.split('/')
            if target[0] not in folders:
                continue  # not ours (a library or a test helper)
            floor = floor_of(target[0])
            if own_floor is None:
                if target[0] not in PROGRAMS[parts[0]]:
                    problems.append(where + f'"{path}" is not among the folders {parts[0]}/ may use')
                elif is_window_path(target):
                    problems.append(where + f'"{path}" is a window file; this file is toolkit-free')
            elif floor > own_floor:
                problems.append(where + f'"{path}" is on floor {floor}, above this file\'s floor {own_floor}')
            elif floor == AREA_FLOOR and own_floor == AREA_FLOOR and target[0] != own_folder:
                problems.append(where + f'"{path}" belongs to another area')
            elif not window and is_window_path(target):
                problems.append(where + f'"{path}" is a window file; this file is toolkit-free')
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    folders = src_folders(root)
    problems = []
    for top in ['src', *PROGRAMS]:
        for dirpath, _, names in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(names):
                if name.endswith(('.h', '.cpp')):
                    rel = os.path.relpath(os.path.join(dirpath, name), root)
                    problems += check_file(root, rel, folders)
    for p in problems:
        print(p)
    if len(argv) == 4 and argv[2] == '--expect':
        with open(argv[3], encoding='utf-8') as f:
            expected = [l.rstrip('\n') for l in f if l.strip()]
        if sorted(expected) == sorted(problems):
            return 0
        print('expected:\n' + '\n'.join(expected))
        return 1
    if not problems:
        print(f'includes follow the floors ({root})')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

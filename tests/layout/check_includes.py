#!/usr/bin/env python3
"""Checks the floors of the code by its #include lines.

Floors, bottom first: 1 platform, 2 base, 3 servicelink, 4 widgets, 5 preview, 6 the areas, 7
mainwindow, 8 app. A file may include its own floor or a lower one; an area may include itself but
not another area; localservice/ and tools/ use platform, base, servicelink and preview only,
accountd/ platform and base only; a file outside the window folders (gui/ and widgets/) includes
neither a window file nor a Qt header.

The local service keeps its modules in rooms, bottom first:
  media < recording < capture < export < motion < schedule < viewer < session
A file in a room includes its own room, lower rooms and, of the service's root, only the common
headers (the state, the settings, the event log, the periodic worker, the recordings); a file at
the root may include any room. Every folder of localservice/ is a room of this order, and no room
shares its name with a folder of src/ (the includes are written "room/file.h" for both).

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
# The rooms of localservice/, bottom first, and the root headers every room may include.
SERVICE_ROOMS = ['media', 'recording', 'capture', 'export', 'motion', 'schedule', 'hub',
                 'viewer', 'session']
SERVICE_COMMON = {'local_service_state.h', 'service_settings.h', 'service_event_log.h',
                  'periodic_worker.h', 'recordings.h'}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def floor_of(folder):
    return FLOORS.get(folder, AREA_FLOOR)


def is_window_path(parts):
    """parts: a path inside src/, split. Window files live in gui/ folders and in widgets/."""
    return parts[0] == 'widgets' or 'gui' in parts[1:-1]


def src_folders(root):
    src = os.path.join(root, 'src')
    return {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))}


def service_include_problem(root, parts, path):
    """parts: the including file's path split (localservice/...); path: an include of the service's
    own, or of something else. The reason the include breaks the room order, or None."""
    own_room = parts[1] if len(parts) > 2 else None
    target = path.split('/')
    if len(target) > 1 and target[0] in SERVICE_ROOMS:
        room = target[0]
        if own_room is None or room == own_room:
            return None
        if SERVICE_ROOMS.index(room) > SERVICE_ROOMS.index(own_room):
            return f'"{path}" is in the room {room}/, above this file\'s room {own_room}/'
        return None
    if len(target) == 1 and os.path.exists(os.path.join(root, 'localservice', path)):
        if own_room is not None and path not in SERVICE_COMMON:
            return (f'"{path}" is the service\'s wiring at the root; a room includes only its '
                    'common headers')
    return None


def service_room_problems(root, folders):
    """Each folder of localservice/ that is not a room of the order, or shares a name with src/."""
    service = os.path.join(root, 'localservice')
    if not os.path.isdir(service):
        return []
    problems = []
    for name in sorted(os.listdir(service)):
        if not os.path.isdir(os.path.join(service, name)):
            continue
        if name in folders:
            problems.append(f'localservice/{name}/: a room named like the folder src/{name}/')
        elif name not in SERVICE_ROOMS:
            problems.append(f'localservice/{name}/: a room that has no place in the room order')
    return problems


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
            if parts[0] == 'localservice':
                problem = service_include_problem(root, parts, path)
                if problem:
                    problems.append(where + problem)
            if target[0] not in folders:
                continue  # not ours (a library, a test helper or a room of the service)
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
    problems = service_room_problems(root, folders)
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

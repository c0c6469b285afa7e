#!/usr/bin/env python3
"""Runs scripts/demo headless and checks what it leaves in the source tree.

  --mode clean         with --mqtt: the tree is exactly as it was; the live quad view is in the
                       demo's own folder; the service's events reach the demo's broker and show as
                       "mqtt:" lines as motion happens; the broker and its subscribers are gone
                       once the demo has ended
  --mode refresh-docs  only docs/demo_desktop.png and docs/live_quad_view.png changed, to the shots

The demo runs on a copy of the files it uses (scripts, demo data, the RTSP test camera, docs) whose
build/ is the real build folder, so the programs under test are used and the real tree is never
written.
"""
import argparse
import hashlib
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

README_PICTURES = {"docs/demo_desktop.png": "04-cameras.png",
                   "docs/live_quad_view.png": "live_quad_view.png"}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
TIME = r"\d\d:\d\d:\d\d"
# What a hub sees of the demo: the service coming up, motion on a camera with its picture.
MQTT_EVENTS = {"the service online": rf"^mqtt: {TIME} orvane/availability online$",
               "motion on a camera": rf"^mqtt: {TIME} orvane/[^/]+/motion ON$",
               "a motion snapshot": rf"^mqtt: {TIME} orvane/[^/]+/snapshot \(JPEG, [1-9]\d* bytes\)$"}


def digests(root):
    """Every file under root (build/ is a link and not followed), by relative path."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mqtt_failures(stdout):
    """What is wrong with the demo's MQTT part, once the demo has ended."""
    failures = [f"no mqtt line for {what}" for what, line in MQTT_EVENTS.items()
                if not re.search(line, stdout, re.M)]
    match = re.search(r"^demo: MQTT broker on mqtt://127\.0\.0\.1:(\d+);", stdout, re.M)
    if not match:
        return failures + ["the demo did not name its MQTT broker"]
    port = match.group(1)
    with socket.socket() as s:
        if s.connect_ex(("127.0.0.1", int(port))) == 0:
            failures.append(f"the broker on port {port} still listens")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            args = read(f"/proc/{pid}/cmdline").split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]).startswith(b"mosquitto") and port.encode() in args:
            failures.append(f"{b' '.join(args).decode()} still runs")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--mode", choices=["clean", "refresh-docs"], required=True)
    args = parser.parse_args()

    failures = []
    with tempfile.TemporaryDirectory(prefix="orvane-demo-tree-") as tree:
        shutil.copytree(os.path.join(args.source, "scripts"), os.path.join(tree, "scripts"))
        shutil.copytree(os.path.join(args.source, "docs"), os.path.join(tree, "docs"))
        os.makedirs(os.path.join(tree, "tests/data/account"))
        shutil.copy(os.path.join(args.source, "tests/data/account/demo_accounts.json"),
                    os.path.join(tree, "tests/data/account"))
        shutil.copytree(os.path.join(args.source, "tests/doubles/orvane_rtspcamera"),
                        os.path.join(tree, "tests/doubles/orvane_rtspcamera"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        os.symlink(os.path.abspath(args.build), os.path.join(tree, "build"))
        # Pictures that no run can produce, so a refresh shows even if a shot came out the same.
        for doc in README_PICTURES:
            with open(os.path.join(tree, doc), "wb") as f:
                f.write(b"old picture")
        before = digests(tree)

        command = [os.path.join(tree, "scripts/demo"), "--headless", "--seconds", "0", "--no-build"]
        command.append("--refresh-docs" if args.mode == "refresh-docs" else "--mqtt")
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        run = subprocess.run(command, cwd=tree, env=env, capture_output=True, text=True,
                             timeout=540)
        output = run.stdout + run.stderr
        match = re.search(r"^demo: screenshots folder (\S+)$", run.stdout, re.M)
        shots = match.group(1) if match else None
        try:
            if run.returncode != 0:
                failures.append(f"the demo exited with {run.returncode}")
            if not shots:
                failures.append("the demo did not name its screenshots folder")
            else:
                quad = os.path.join(shots, "live_quad_view.png")
                if not os.path.isfile(quad) or not read(quad).startswith(PNG_SIGNATURE):
                    failures.append("no live quad view PNG in the demo's own folder")

            after = digests(tree)
            changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
            expected = sorted(README_PICTURES) if args.mode == "refresh-docs" else []
            if changed != expected:
                failures.append(f"files changed in the tree: {changed}, expected {expected}")
            if args.mode == "clean":
                failures += mqtt_failures(run.stdout)
            if args.mode == "refresh-docs" and shots:
                for doc, shot in README_PICTURES.items():
                    shot_path = os.path.join(shots, shot)
                    if not os.path.isfile(shot_path) or read(os.path.join(tree, doc)) != read(shot_path):
                        failures.append(f"{doc} is not the demo's {shot}")
        finally:
            if shots and os.path.basename(os.path.dirname(shots)).startswith("orvane-demo-"):
                shutil.rmtree(os.path.dirname(shots), ignore_errors=True)

    if failures:
        print(output)
        for failure in failures:
            print("FAIL:", failure)
        return 1
    print("ok:", args.mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())

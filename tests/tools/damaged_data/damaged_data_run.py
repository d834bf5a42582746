#!/usr/bin/env python3
"""Plays the game on damaged copies of its Data folder and sorts the exits.

Each seed makes one copy of the Data folder with 1 to 4 bytes of one file
changed at a seeded place (the file, the place and the bytes follow from the
seed alone, so a seed replays), plays the player headless on it with the
game's scripted touches and a fresh config folder, and sorts the exit:

  clean    exit code 0
  refused  another exit code, without a crash's marks
  crash    a signal, an abort's exit code, or a sanitizer's report
  hang     no exit before the time-out

It prints a summary and the seeds of the crashes and hangs; the exit code is 1
when there is any. Usage:

  damaged_data_run.py -j 8                    # seeds 1-1066 on build/velto, build/Data
  damaged_data_run.py --seeds 417 --keep /tmp/seed417    # replay one, keep its folder
"""

import argparse
import fnmatch
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Half the seeds damage the first bytes of a file, where its header and
# object table are; the others anywhere in it.
HEAD_BYTES = 64 * 1024

CRASH_MARKS = (
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "runtime error:",
    "Segmentation fault",
    "terminate called",
    "Aborted",
)
# Exit codes of a process that aborted or took a fatal signal through a shell,
# and the sanitizers' own.
CRASH_CODES = {128 + signal.SIGABRT, 128 + signal.SIGSEGV, 128 + signal.SIGBUS, 128 + signal.SIGILL,
               128 + signal.SIGFPE, 23}


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        if "-" in part:
            first, last = part.split("-", 1)
            seeds.extend(range(int(first), int(last) + 1))
        else:
            seeds.append(int(part))
    return seeds


def data_files(data):
    files = []
    for root, _, names in os.walk(data):
        for name in names:
            path = os.path.join(root, name)
            if os.path.isfile(path) and os.path.getsize(path) > 0:
                files.append(os.path.relpath(path, data))
    return sorted(files)


def damage_for(seed, data, files):
    """The file, the offset and the new bytes that seed gives."""
    rng = random.Random(seed)
    # Half the seeds pick among the engine's serialized files, which are few
    # beside the sounds and texts.
    serialized = [f for f in files if not f.endswith((".wav", ".txt"))]
    pool = serialized if serialized and rng.random() < 0.5 else files
    name = pool[rng.randrange(len(pool))]
    size = os.path.getsize(os.path.join(data, name))
    span = min(size, HEAD_BYTES) if rng.random() < 0.5 else size
    at = rng.randrange(span)
    count = min(rng.randint(1, 4), size - at)
    with open(os.path.join(data, name), "rb") as f:
        f.seek(at)
        old = f.read(count)
    new = bytes(b ^ rng.randrange(1, 256) for b in old)
    return name, at, new


def classify(code, output):
    if code is None:
        return "hang"
    if code < 0 or code in CRASH_CODES or any(mark in output for mark in CRASH_MARKS):
        return "crash"
    return "clean" if code == 0 else "refused"


def signature(output, lines=4):
    """The last lines of the output, where a crash says what it was."""
    kept = [line for line in output.splitlines() if line.strip()]
    return "\n".join("      " + line[:200] for line in kept[-lines:])


def run_seed(seed, args, files, work):
    name, at, new = damage_for(seed, args.data, files)
    folder = args.keep if args.keep else os.path.join(work, "seed%d" % seed)
    shutil.rmtree(folder, ignore_errors=True)
    data = os.path.join(folder, "Data")
    shutil.copytree(args.data, data)
    with open(os.path.join(data, name), "r+b") as f:
        f.seek(at)
        f.write(new)
    config = os.path.join(folder, "config")
    os.makedirs(config)
    command = [args.player, "--data", data, "--frames", str(args.frames), "--fixed-fps", "60",
               "-screenWidth", "640", "-screenHeight", "960", "--input", args.input]
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                               start_new_session=True)
    try:
        output, _ = process.communicate(timeout=args.timeout)
        code = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        code = None
    output = output.decode("utf-8", "replace")
    if args.keep or args.outputs:
        target = os.path.join(folder, "output.txt") if args.keep else os.path.join(args.outputs, "seed%d.txt" % seed)
        with open(target, "w") as f:
            f.write(output)
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    return seed, name, at, new, code, classify(code, output), output


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
    parser.add_argument("--player", default=os.path.join(root, "build", "velto"))
    parser.add_argument("--data", default=os.path.join(root, "build", "Data"),
                        help="the whole Data folder (not changed)")
    parser.add_argument("--input", default=os.path.join(root, "tools", "databuild", "GameTouches.txt"),
                        help="the scripted touches")
    parser.add_argument("--seeds", default="1-1066", help="e.g. 1-1066 or 5,17,40-45")
    parser.add_argument("--files", help="damage only files matching these patterns, e.g. level1,level2")
    parser.add_argument("--frames", type=int, default=420, help="past the menu into the first level, its throw and its win")
    parser.add_argument("--timeout", type=float, default=300.0, help="seconds a run may take")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--keep", help="with one seed: leave its folder and output here")
    parser.add_argument("--outputs", help="write each run's output into this folder as seed<N>.txt")
    parser.add_argument("-v", "--verbose", action="store_true", help="a line per seed")
    args = parser.parse_args()

    seeds = parse_seeds(args.seeds)
    if args.keep and len(seeds) != 1:
        parser.error("--keep takes one seed")
    if args.outputs:
        os.makedirs(args.outputs, exist_ok=True)
    files = data_files(args.data)
    if args.files:
        patterns = args.files.split(",")
        files = [f for f in files if any(fnmatch.fnmatch(f, p) for p in patterns)]
    if not files:
        parser.error("no files in " + args.data)

    counts = {"clean": 0, "refused": 0, "crash": 0, "hang": 0}
    faults = []
    with tempfile.TemporaryDirectory(prefix="velto-damaged-") as work, \
            ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for seed, name, at, new, code, kind, output in pool.map(lambda s: run_seed(s, args, files, work), seeds):
            counts[kind] += 1
            how = "signal %s" % signal.Signals(-code).name if code is not None and code < 0 else "exit %s" % code
            line = "seed %d: %s at %d <- %s: %s (%s)" % (seed, name, at, new.hex(), kind, how)
            if args.verbose or len(seeds) == 1:
                print(line, flush=True)
            if kind in ("crash", "hang"):
                faults.append(line + "\n" + signature(output))

    print("%d folders: %d clean, %d refused, %d crash, %d hang" %
          (len(seeds), counts["clean"], counts["refused"], counts["crash"], counts["hang"]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The player on damaged copies of a real save.

A save written by the game after some progress (the README's touches: level 1
of group 1 won, level 2 open) is damaged in seeded ways: byte flips, cuts,
duplicated and removed lines, unreadable lines, headers of other versions,
progress texts that read but are out of shape, CRLF line ends and stale
temporary files of a killed save. The player then plays each copy headless
with the same touches for a few hundred frames (too few to win a level, so
no progress can be won back during the run) and quits, which saves.

Each run is judged on:
  crash      the player did not exit with code 0 (a signal, an abort, a
             failed start), or it ran past the time limit;
  lost       a piece of progress that was intact in the damaged file is not
             in the file after the run. Progress is a level's state above its
             first-run state (won, or open beyond level 1) and an unlocked
             group beyond group 1. It is intact when its record still reads
             in the damaged file: a progress line that reads (the last one),
             JSON that parses, and the first record of its group and level
             number, in range, holding that state or flag; damage elsewhere
             in the file or the progress text leaves it intact. After the
             run a level must have at least that state (states only rise)
             and a group must still be unlocked, read the same way from the
             file the run left;
  stale tmp  a "PlayerPrefs.txt.tmp-<pid>" of a dead process is still there;
  exception  the player's log shows a script exception that nobody caught
             (a progress the game cannot play from shows up here).

Usage:
  damaged_saves.py --player build/velto --touches tools/databuild/GameTouches.txt
                   [--save FILE | (make one)] [--seed N] [--count N] [--fixed]
                   [-j N] [--frames N]
The exit code is 1 when any run crashed, lost progress, left a stale file or
raised a script exception.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HEADER = "VeltoPrefs 1"
PROGRESS = "s progress "
SCREEN = ["-screenWidth", "640", "-screenHeight", "960"]
GROUPS, LEVELS = 5, 20
# A log line of an exception a script raised and nobody caught ("velto[pid]
# System.ArgumentOutOfRangeException: ..."), not a message that names one.
RAISED = re.compile(r"velto\[\d+\] ([\w.]*\.)?\w*Exception\b")
# Pids above the kernel's largest (4194304) are never alive.
DEAD_PID = 4194400


def escape(text):
    out = []
    for b in text.encode("utf-8"):
        out.append("%%%02X" % b if b <= 0x20 or b == 0x7F or b == 0x25 else chr(b))
    return "".join(out)


def unescape(text):
    out = bytearray()
    i = 0
    raw = text.encode("latin-1", "replace")
    while i < len(raw):
        if raw[i] == 0x25:
            try:
                out.append(int(raw[i + 1:i + 3].decode("ascii"), 16))
            except ValueError:
                return None
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.decode("utf-8", "replace")


def read_progress(data):
    """{group: (unlocked, {level: state})} as the game reads the stored
    progress: the last progress line that reads, the first record of each
    number in range."""
    text = None
    for line in data.decode("latin-1").split("\n"):
        line = line.rstrip("\r")
        if line.startswith(PROGRESS):
            value = unescape(line[len(PROGRESS):])
            if value is not None:
                text = value
    if text is None:
        return {}
    try:
        groups = json.loads(text)
    except ValueError:
        return {}
    out = {}
    if not isinstance(groups, list):
        return out
    for g in groups:
        if not isinstance(g, dict):
            continue
        number = g.get("number")
        if type(number) is not int or not 1 <= number <= GROUPS or number in out:
            continue
        levels = {}
        for lv in g.get("levels") if isinstance(g.get("levels"), list) else []:
            if not isinstance(lv, dict):
                continue
            n, state = lv.get("number"), lv.get("state")
            if type(n) is int and type(state) is int and 1 <= n <= LEVELS and 1 <= state <= 5 and n not in levels:
                levels[n] = state
        out[number] = (g.get("unlocked") is True, levels)
    return out


def facts_of(progress, groups=None):
    """What is above a first run, for the groups named (all when None)."""
    facts = []
    for number, (unlocked, levels) in sorted(progress.items()):
        if groups is not None and number not in groups:
            continue
        if unlocked and number > 1:
            facts.append(("unlocked", number, None))
        for level, state in sorted(levels.items()):
            if state > (2 if level == 1 else 1):
                facts.append(("state", number, level, state))
    return facts


def missing(facts, after):
    lost = []
    for fact in facts:
        group = after.get(fact[1])
        if fact[0] == "unlocked":
            if group is None or not group[0]:
                lost.append("group %d no longer unlocked" % fact[1])
        elif group is None or group[1].get(fact[2], 0) < fact[3]:
            lost.append("level %d-%d state %d became %s" % (fact[1], fact[2], fact[3],
                                                               group[1].get(fact[2]) if group else None))
    return lost


class Case:
    def __init__(self, name, data, extra=None):
        self.name = name
        self.data = data
        self.extra = extra or {}  # more files next to the store


def intact_facts(case, base_facts):
    """The save's progress whose records still read in the damaged file."""
    readable = facts_of(read_progress(case.data))
    return [f for f in base_facts if f in readable]


def reshaped(base, rng, base_progress_json):
    """The progress line rewritten with one group (or the list) out of shape."""
    groups = json.loads(base_progress_json)
    pick = rng.randrange(len(groups))
    g = groups[pick]
    kinds = ["number 0", "number max", "number -1", "number 6", "levels []", "levels {}", "levels null",
             "levels cut", "level number 0", "level number 21", "level number max", "state 0", "state 9",
             "state -1", "group removed", "group twice", "sixth group", "order swapped", "levels reversed"]
    kind = rng.choice(kinds)
    if kind.startswith("number "):
        g["number"] = {"number 0": 0, "number max": 2147483647, "number -1": -1, "number 6": 6}[kind]
    elif kind.startswith("levels ") and kind != "levels cut" and kind != "levels reversed":
        g["levels"] = {"levels []": [], "levels {}": {}, "levels null": None}[kind]
    elif kind == "levels cut":
        g["levels"] = g["levels"][:rng.randrange(1, LEVELS)]
    elif kind == "levels reversed":
        g["levels"].reverse()
    elif kind.startswith("level number") or kind.startswith("state"):
        lv = g["levels"][rng.randrange(len(g["levels"]))]
        value = {"level number 0": 0, "level number 21": 21, "level number max": 2147483647, "state 0": 0,
                 "state 9": 9, "state -1": -1}[kind]
        lv["number" if kind.startswith("level") else "state"] = value
    elif kind == "group removed":
        del groups[pick]
    elif kind == "group twice":
        groups.append(json.loads(json.dumps(g)))
        groups[-1]["unlocked"] = False
    elif kind == "sixth group":
        groups.append({"number": 6, "unlocked": True, "levels": []})
    elif kind == "order swapped":
        other = rng.randrange(len(groups))
        groups[pick], groups[other] = groups[other], groups[pick]
    return "progress %s (group %d)" % (kind, pick + 1), with_progress(base, groups)


def with_progress(base, groups):
    text = PROGRESS + escape(json.dumps(groups, separators=(",", ":")))
    return b"\n".join(text.encode() if l.startswith(PROGRESS.encode()) else l for l in base.split(b"\n"))


def make_cases(base, seed, count):
    rng = random.Random(seed)
    lines = base.split(b"\n")[:-1]  # the file ends with a line end
    progress_at = next(i for i, l in enumerate(lines) if l.startswith(PROGRESS.encode()))
    base_json = unescape(lines[progress_at].decode("latin-1")[len(PROGRESS):])
    bad_lines = [b"i coins 12x", b"q odd 1", b"i hints", b"s name a%zz", b"\x01\xff\xfe noise", b"f musicVolume",
                 b"b flag 2", b"i lastLevel 99999999999999999999"]
    headers = [b"VeltoPrefs 2", b"VeltoPrefs 0", b"VeltoPrefs 1.1", b"VeltoPrefs", b"veltoprefs 1",
               b"VeltoPrefs 1 extra", b"", b"\xef\xbb\xbfVeltoPrefs 1"]

    def join(ls):
        return b"\n".join(ls) + b"\n"

    others = [i for i in range(len(lines)) if i != progress_at]
    plan = ([("flip", 35), ("cut", 20), ("duplicate", 10), ("remove", 10), ("replace", 12), ("insert", 8),
             ("header", 8), ("crlf", 1), ("tmp", 12), ("reshape", 35)])
    cases = []
    for kind, n in plan:
        for k in range(n):
            if kind == "flip":
                at = rng.randrange(len(base))
                bit = 1 << rng.randrange(8)
                data = bytearray(base)
                data[at] ^= bit
                cases.append(Case("flip byte %d bit %d" % (at, bit), bytes(data)))
            elif kind == "cut":
                at = rng.randrange(1, len(base))
                cases.append(Case("cut at %d of %d" % (at, len(base)), base[:at]))
            elif kind == "duplicate":
                i = rng.randrange(len(lines))
                cases.append(Case("line %d twice" % (i + 1), join(lines[:i + 1] + lines[i:])))
            elif kind == "remove":
                i = rng.randrange(len(lines))
                cases.append(Case("line %d removed" % (i + 1), join(lines[:i] + lines[i + 1:])))
            elif kind == "replace":
                i = rng.choice(others)
                bad = bad_lines[k % len(bad_lines)]
                cases.append(Case("line %d replaced by %r" % (i + 1, bad), join(lines[:i] + [bad] + lines[i + 1:])))
            elif kind == "insert":
                i = rng.randrange(1, len(lines) + 1)
                bad = bad_lines[rng.randrange(len(bad_lines))]
                cases.append(Case("%r inserted at line %d" % (bad, i + 1), join(lines[:i] + [bad] + lines[i:])))
            elif kind == "header":
                h = headers[k % len(headers)]
                cases.append(Case("header %r" % h, join([h] + lines[1:])))
            elif kind == "crlf":
                cases.append(Case("CRLF line ends", base.replace(b"\n", b"\r\n")))
            elif kind == "tmp":
                extra = {}
                for j in range(1 + k % 3):
                    body = [base, base[:len(base) // 2], b""][(k + j) % 3]
                    extra["PlayerPrefs.txt.tmp-%d" % (DEAD_PID + k * 3 + j)] = body
                # Every other one also meets a damaged line.
                data = base if k % 2 == 0 else join(lines[:1] + [bad_lines[k % len(bad_lines)]] + lines[1:])
                cases.append(Case("%d stale tmp file(s)%s" % (len(extra), "" if k % 2 == 0 else " + a bad line"),
                                  data, extra=extra))
            elif kind == "reshape":
                cases.append(Case(*reshaped(base, rng, base_json)))
    return cases[:count] if count else cases


def fixed_cases(base):
    """A few cases for the test run, one of each kind that once lost
    progress or stopped the game."""
    lines = base.split(b"\n")[:-1]
    progress_at = next(i for i, l in enumerate(lines) if l.startswith(PROGRESS.encode()))
    other = next(i for i in range(1, len(lines)) if i != progress_at)
    groups = json.loads(unescape(lines[progress_at].decode("latin-1")[len(PROGRESS):]))
    groups[0]["levels"] = {}
    groups[2]["number"] = 2147483647

    def join(ls):
        return b"\n".join(ls) + b"\n"

    return [
        Case("an unrelated line unreadable", join(lines[:other] + [b"i coins 12x"] + lines[other + 1:])),
        Case("header of another version", join([b"VeltoPrefs 2"] + lines[1:])),
        Case("progress out of shape", with_progress(base, groups)),
        Case("a stale tmp file", base, extra={"PlayerPrefs.txt.tmp-%d" % DEAD_PID: base[:40]}),
    ]


def run_player(args, config, frames):
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    command = [args.player, "--frames", str(frames), "--fixed-fps", "60"] + SCREEN + ["--input", args.touches]
    if args.data:
        command += ["--data", args.data]
    try:
        done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=args.limit)
        return done.returncode, done.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as e:
        return "timeout", (e.stdout or b"").decode("utf-8", "replace")


def make_save(args):
    config = tempfile.mkdtemp(prefix="velto-save-")
    try:
        code, output = run_player(args, config, 800)
        path = os.path.join(config, "velto3d", "PlayerPrefs.txt")
        if code != 0 or not os.path.exists(path):
            sys.exit("the run that makes the save failed (%s):\n%s" % (code, output[-2000:]))
        with open(path, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(config, ignore_errors=True)


def judge(args, case, base_facts):
    config = tempfile.mkdtemp(prefix="velto-damaged-")
    try:
        folder = os.path.join(config, "velto3d")
        os.makedirs(folder)
        with open(os.path.join(folder, "PlayerPrefs.txt"), "wb") as f:
            f.write(case.data)
        for name, body in case.extra.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(body)
        code, output = run_player(args, config, args.frames)
        result = {"name": case.name, "crash": code != 0, "code": code, "lost": [], "stale": [], "exceptions": []}
        path = os.path.join(folder, "PlayerPrefs.txt")
        after = b""
        if os.path.exists(path):
            with open(path, "rb") as f:
                after = f.read()
        result["lost"] = missing(intact_facts(case, base_facts), read_progress(after))
        result["stale"] = [n for n in case.extra if os.path.exists(os.path.join(folder, n))]
        result["exceptions"] = sorted({l.strip() for l in output.splitlines() if RAISED.search(l)})
        if result["crash"]:
            result["tail"] = output[-1500:]
        return result
    finally:
        shutil.rmtree(config, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", required=True)
    parser.add_argument("--touches", required=True)
    parser.add_argument("--data")
    parser.add_argument("--save", help="the real save to damage (default: made by a run of the touches)")
    parser.add_argument("--write-save", help="write the save made by a run of the touches there and stop")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=0, help="run only the first N cases")
    parser.add_argument("--fixed", action="store_true", help="the few fixed cases instead of the seeded ones")
    parser.add_argument("-j", "--jobs", type=int, default=4)
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--limit", type=int, default=300, help="seconds before a run counts as hung")
    args = parser.parse_args()

    if args.write_save:
        with open(args.write_save, "wb") as f:
            f.write(make_save(args))
        return 0
    if args.save:
        with open(args.save, "rb") as f:
            base = f.read()
    else:
        base = make_save(args)
    base_facts = facts_of(read_progress(base))
    if not base_facts:
        sys.exit("the save holds no progress beyond a first run")
    cases = fixed_cases(base) if args.fixed else make_cases(base, args.seed, args.count)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda c: judge(args, c, base_facts), cases))

    crashes = [r for r in results if r["crash"]]
    lost = [r for r in results if r["lost"]]
    stale = [r for r in results if r["stale"]]
    thrown = [r for r in results if r["exceptions"]]
    for r in results:
        if r["crash"] or r["lost"] or r["stale"] or r["exceptions"]:
            print("FAIL: %s" % r["name"])
            if r["crash"]:
                print("  crash (exit %s)\n    %s" % (r["code"], r.get("tail", "").replace("\n", "\n    ")))
            for what in r["lost"]:
                print("  lost: " + what)
            for name in r["stale"]:
                print("  stale file left: " + name)
            for line in r["exceptions"][:5]:
                print("  exception: " + line[:200])
    print("damaged saves: %d runs, %d crashes, %d with lost progress, %d with stale tmp files left, "
          "%d with script exceptions" % (len(results), len(crashes), len(lost), len(stale), len(thrown)))
    return 1 if crashes or lost or stale or thrown else 0


if __name__ == "__main__":
    sys.exit(main())

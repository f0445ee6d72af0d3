#!/usr/bin/env python3
"""Checks that the content generators reproduce the files under content/ byte for byte.

Copies content/ and tools/content/ into a temporary folder, runs every generator there from the copy's
root (the way they are run by hand) and compares the copy's content/ with the repository's: any file the
generators change, add or remove is listed with the start of its diff, and the check fails. An edit made
by hand to a generated file must go into its generator, or the next run of the generator loses it.
Run from anywhere: python3 tools/content/check_generated.py [REPOSITORY_ROOT]
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

# The generators, in the order they are run. school_activities and house_activities each rewrite their own
# objects of GamePlay.json and leave the rest as it stands.
GENERATORS = ["school_layout.py", "house_layout.py", "school_activities.py", "house_activities.py"]
# Scripts in tools/content/ that write nothing themselves.
HELPERS = {"scene_edit.py", "check_generated.py"}
DIFF_LINES = 40  # lines of diff shown per differing file


def files_under(root):
    out = set()
    for folder, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(folder, n), root))
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def show_diff(rel, before, after):
    a = before.decode("utf-8", "replace").splitlines(keepends=True)
    b = after.decode("utf-8", "replace").splitlines(keepends=True)
    lines = list(difflib.unified_diff(a, b, f"committed/{rel}", f"generated/{rel}"))
    if not lines:  # same lines, different bytes: a line ending or the final newline
        lines = [f"  (differs only in line endings or the final newline: {len(before)} vs {len(after)} bytes)\n"]
    sys.stdout.writelines(l if l.endswith("\n") else l + "\n" for l in lines[:DIFF_LINES])
    if len(lines) > DIFF_LINES:
        print(f"  ... {len(lines) - DIFF_LINES} more diff lines")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    tools = os.path.join(root, "tools", "content")
    content = os.path.join(root, "content")

    # A new generator must be listed above, or the check would pass without running it.
    unknown = sorted(n for n in os.listdir(tools) if n.endswith(".py") and n not in GENERATORS and n not in HELPERS)
    if unknown:
        print(f"tools/content/ has scripts this check does not know: {', '.join(unknown)}; list each in GENERATORS "
              "(or HELPERS if it writes nothing)")
        return 1

    with tempfile.TemporaryDirectory(prefix="hp-content-") as tmp:
        shutil.copytree(content, os.path.join(tmp, "content"))
        shutil.copytree(tools, os.path.join(tmp, "tools", "content"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        for g in GENERATORS:
            run = subprocess.run([sys.executable, os.path.join("tools", "content", g)], cwd=tmp,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{g} failed (exit {run.returncode}):\n{run.stdout}{run.stderr}")
                return 1

        generated = os.path.join(tmp, "content")
        before, after = files_under(content), files_under(generated)
        failures = 0
        for rel in sorted(before - after):
            print(f"removed by the generators: content/{rel}")
            failures += 1
        for rel in sorted(after - before):
            print(f"added by the generators: content/{rel}")
            failures += 1
        for rel in sorted(before & after):
            old, new = read(os.path.join(content, rel)), read(os.path.join(generated, rel))
            if old != new:
                print(f"changed by the generators: content/{rel}")
                show_diff(rel, old, new)
                failures += 1

    if failures:
        print(f"{failures} file(s) under content/ differ from what tools/content/ writes: move the edits into "
              "the generator (or run it and commit its output)")
        return 1
    print(f"{len(GENERATORS)} generators reproduce content/ ({len(before)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

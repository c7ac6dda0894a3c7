#!/usr/bin/env python3
"""Makes every picture the README shows: the screens from their golden files
(which the screen tests hold to what the program draws), the batch's picture
from the program itself.

    scripts/docs_pictures.py KELBO DIR     # writes the pictures into DIR (`make docs`: docs)
    scripts/docs_pictures.py --check KELBO # makes them in a temporary folder; each must
                                           # equal the one in docs/ byte for byte
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Each picture and what makes it: a golden screen, or the arguments of a batch
# whose --svg is the picture.
PICTURES = {
    "main-screen.svg": ("screen", "tests/screens/golden/main_screen_first_week.txt"),
    "odds-page.svg": ("screen", "tests/screens/golden/odds_page.txt"),
    "runs-waits.svg": ("batch", ["runs", "1000", "--seed", "1"]),
}


def make(kelbo, out_dir):
    for name, (kind, source) in PICTURES.items():
        dst = os.path.join(out_dir, name)
        if kind == "screen":
            cmd = [sys.executable, os.path.join(ROOT, "scripts", "screen_picture.py"),
                   os.path.join(ROOT, source), dst]
        else:
            cmd = [kelbo] + source + ["--svg", dst]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def shown_in_readme():
    text = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    return set(re.findall(r"!\[[^\]]*\]\(docs/([^)]+)\)", text))


def check(kelbo):
    problems = []
    for name in sorted(shown_in_readme() - PICTURES.keys()):
        problems.append(f"docs/{name}: the README shows it, but nothing here makes it")
    with tempfile.TemporaryDirectory() as tmp:
        make(kelbo, tmp)
        for name in sorted(PICTURES):
            committed = os.path.join(ROOT, "docs", name)
            if not os.path.exists(committed):
                problems.append(f"docs/{name}: missing")
                continue
            with open(committed, "rb") as a, open(os.path.join(tmp, name), "rb") as b:
                if a.read() != b.read():
                    problems.append(f"docs/{name}: not what the program draws today")
    for p in problems:
        print(p)
    if problems:
        print("`make docs` makes them again")
        return 1
    print(f"{len(PICTURES)} pictures as the program draws them")
    return 0


def main(argv):
    if len(argv) == 2 and argv[0] == "--check":
        return check(os.path.abspath(argv[1]))
    if len(argv) == 2 and not argv[0].startswith("-"):
        os.makedirs(argv[1], exist_ok=True)
        make(os.path.abspath(argv[0]), argv[1])
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

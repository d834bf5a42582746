"""Planted trees for the tests of the tree's own checks: a folder of small
files written from a {path: text} table."""
import os


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

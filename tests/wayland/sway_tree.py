#!/usr/bin/env python3
"""Reads sway's tree (swaymsg -t get_tree) on standard input.

  sway_tree.py window PID
      Prints "x y width height" of the content of the window of process PID on the
      output layout; exits 1 when that process has no window.
"""
import json
import sys


def find_window(node, pid):
    if node.get("pid") == pid:
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = find_window(child, pid)
        if found:
            return found
    return None


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "window":
        sys.exit(__doc__)
    node = find_window(json.load(sys.stdin), int(sys.argv[2]))
    if node is None:
        sys.exit(1)
    outer, inner = node["rect"], node["window_rect"]
    print(outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"])


if __name__ == "__main__":
    main()

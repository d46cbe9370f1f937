#!/usr/bin/env python3
"""The code's layout, as the build promises it:

- outside src/store, nothing includes a header of the store's private parts
  (ops, io, fast, check, history, kept): the windows and the command line go
  through TagStore;
- the headers and sources of src/ include each other without a cycle;
- the store's folders form layers: no folder's files include a folder whose
  files include it back, directly or through others.

Usage: layout.py SOURCE_DIR; exits 1 and names every offence.
"""
import os
import re
import sys

PRIVATE = ("ops", "io", "fast", "check", "history", "kept")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def files_under(root, *exts):
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(exts):
                yield os.path.join(folder, name)


def cycles(graph):
    """Each cycle met in a walk of `graph` (node -> the nodes it leads to), as
    the nodes on it, the first again at the end."""
    found = []
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                path = trail + [node]
                found.append(path[path.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, trail + [node])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return found


def folder_cycles(store):
    """The store's folders that include one another, by their files."""
    folder_of = {}
    for path in files_under(store, ".h", ".cpp"):
        folder_of[os.path.basename(path)] = os.path.relpath(os.path.dirname(path), store)
    uses = {}
    for path in files_under(store, ".h", ".cpp"):
        mine = folder_of[os.path.basename(path)]
        with open(path, encoding="utf-8") as f:
            for header in INCLUDE.findall(f.read()):
                theirs = folder_of.get(os.path.basename(header))
                if theirs is not None and theirs != mine:
                    uses.setdefault(mine, {}).setdefault(theirs, (os.path.relpath(path, store), header))
    return ["store folders in a cycle: " + " -> ".join(
                "%s (%s includes %s)" % ((a,) + uses[a][b]) for a, b in zip(loop, loop[1:]))
            for loop in cycles({folder: sorted(used) for folder, used in uses.items()})]


def main(source):
    src = os.path.join(source, "src")
    private = {}
    for part in PRIVATE:
        for path in files_under(os.path.join(src, "store", part), ".h"):
            private[os.path.basename(path)] = os.path.relpath(path, source)
    store = os.path.join(src, "store") + os.sep
    offences = []

    outside = [p for p in files_under(src, ".h", ".cpp") if not p.startswith(store)]
    outside.append(os.path.join(source, "run.cpp"))
    for path in outside:
        with open(path, encoding="utf-8") as f:
            for header in INCLUDE.findall(f.read()):
                if os.path.basename(header) in private:
                    offences.append("%s includes %s, a private part of the store"
                                    % (os.path.relpath(path, source), private[os.path.basename(header)]))

    # Include graph of src/ by file name (every folder is on the include path).
    graph = {}
    for path in files_under(src, ".h"):
        with open(path, encoding="utf-8") as f:
            graph[os.path.basename(path)] = [os.path.basename(h) for h in INCLUDE.findall(f.read())]
    offences += ["include cycle: " + " -> ".join(loop) for loop in cycles(graph)]
    offences += folder_cycles(os.path.join(src, "store"))

    for offence in offences:
        print(offence)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

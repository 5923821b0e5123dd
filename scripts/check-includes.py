#!/usr/bin/env python3
"""Reports include circles between the units of src/.

A unit is a header and its source taken together (db/Upgrade is Upgrade.h and
Upgrade.cpp): when a file of unit A includes a header of unit B, A stands on B.
Two units that stand on each other, directly or through others, can be neither
read nor changed one at a time, so each such circle is printed on one line.
Exits 1 when there is a circle, 0 when all includes run one way (the known
circles below are printed, and pass, as long as they stay as they are).
Usage: scripts/check-includes.py [--quiet] [SRC_DIR]  (--quiet: the known circles unprinted)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

# Circles allowed to stay, each with its reason (none today).
KNOWN = {}


def units(src):
    found = {}
    for root, _, files in os.walk(src):
        for name in files:
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(root, name)
                rel = os.path.relpath(path, src)
                found[rel] = os.path.splitext(rel)[0]
    return found


def edges(src, files):
    graph = {unit: set() for unit in files.values()}
    for rel, unit in files.items():
        with open(os.path.join(src, rel), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            # A quoted include is looked up beside the file first, then from src/.
            for cand in (os.path.normpath(os.path.join(os.path.dirname(rel), inc)),
                         os.path.normpath(inc)):
                if cand in files:
                    if files[cand] != unit:
                        graph[unit].add(files[cand])
                    break
    return graph


def circles(graph):
    """Strongly connected components of more than one unit (Tarjan, iterative)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    part.append(top)
                    if top == node:
                        break
                if len(part) > 1:
                    result.append(sorted(part))
    return sorted(result)


def main():
    here = os.path.dirname(os.path.realpath(__file__))
    args = sys.argv[1:]
    quiet = '--quiet' in args
    args = [a for a in args if a != '--quiet']
    src = os.path.realpath(args[0] if args else os.path.join(here, '..', 'src'))
    files = units(src)
    found = circles(edges(src, files))
    bad = 0
    for part in found:
        why = KNOWN.get(frozenset(part))
        if why:
            if not quiet:
                print('known include circle: ' + ' <-> '.join(part) + ' (' + why + ')')
        else:
            print('include circle: ' + ' <-> '.join(part))
            bad = 1
    return bad


if __name__ == '__main__':
    sys.exit(main())

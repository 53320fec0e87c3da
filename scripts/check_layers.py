#!/usr/bin/env python3
"""Keeps the engine's folders layered: each folder reaches only the folders
below it (bottom up: base and platform, data, script, gfx and audio, world,
ui, core).

--includes DIR   every #include "X/..." in DIR/<folder>/ names its own folder
                 or one below it, and the folder's code is in the namespace
                 named after it
--links FILE     every symbol a library leaves undefined that another engine
                 library defines comes from a library it links (FILE lists
                 "name archive : deps" a line)

Prints each offence and exits 1 when there is any.
"""
import argparse
import os
import re
import subprocess
import sys

LEVELS = {'base': 0, 'platform': 0, 'data': 1, 'script': 2, 'gfx': 3, 'audio': 3,
          'world': 4, 'ui': 5, 'core': 6}
INCLUDE = re.compile(r'\s*#\s*include\s*[<"]([A-Za-z_]+)/')
NAMESPACE = re.compile(r'namespace (\w+) \{$')


def check_includes(root):
    bad = []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LEVELS:
            bad.append('%s/: a folder with no place in the layers' % folder)
            continue
        for dirpath, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp', '.inc')):
                    continue
                f = os.path.join(dirpath, name)
                with open(f, errors='replace') as src:
                    lines = src.read().split('\n')
                rel = os.path.relpath(f, os.path.dirname(root))
                bad += check_namespaces(rel, folder, lines)
                for n, line in enumerate(lines, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) == folder or m.group(1) not in LEVELS:
                        continue
                    if LEVELS[m.group(1)] >= LEVELS[folder]:
                        bad.append('%s:%d: %s/ includes %s/ (%s)' % (rel, n, folder, m.group(1), line.strip()))
    return bad


def check_namespaces(name, folder, lines):
    """Each folder's code lives in the namespace named after it (or one of its
    own inner ones, folder_...); another folder's namespace opens only for a
    few forward declarations."""
    bad = []
    for n, line in enumerate(lines, 1):
        m = NAMESPACE.match(line)
        if not m or m.group(1) == folder or m.group(1).startswith(folder + '_'):
            continue
        end = next((k for k in range(n, min(n + 6, len(lines))) if lines[k].startswith('}  // namespace ' + m.group(1))), None)
        if m.group(1) in LEVELS and end is not None:
            continue
        bad.append('%s:%d: %s/ code in namespace %s' % (name, n, folder, m.group(1)))
    return bad


def symbols(nm, archive):
    """(defined, undefined) mangled names of an archive."""
    out = subprocess.run([nm, '--defined-only', '-g', archive], capture_output=True, text=True, check=True).stdout
    defined = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[-2] not in ('U', 'w', 'v'):
            defined.add(parts[-1])
    out = subprocess.run([nm, '-u', archive], capture_output=True, text=True, check=True).stdout
    undefined = set(p.split()[-1] for p in out.splitlines() if p.strip() and not p.endswith(':'))
    return defined, undefined


def demangle(name):
    try:
        return subprocess.run(['c++filt', name], capture_output=True, text=True).stdout.strip() or name
    except OSError:
        return name


def check_links(layers_file, nm):
    libs, deps = {}, {}
    with open(layers_file) as f:
        for line in f:
            if ':' not in line:
                continue
            head, tail = line.split(' : ', 1) if ' : ' in line else (line.rstrip(' :\n'), '')
            name, archive = head.split(' ', 1)
            libs[name] = archive.strip()
            deps[name] = tail.split()

    def closure(name, seen=None):
        seen = set() if seen is None else seen
        for d in deps.get(name, []):
            if d not in seen:
                seen.add(d)
                closure(d, seen)
        return seen

    table = {name: symbols(nm, path) for name, path in libs.items()}
    owner = {}
    for name, (defined, _) in table.items():
        for s in defined:
            owner.setdefault(s, set()).add(name)
    bad = []
    for name, (defined, undefined) in sorted(table.items()):
        reach = closure(name) | {name}
        for s in sorted(undefined - defined):
            where = owner.get(s)
            if where and not (where & reach):
                bad.append('%s uses %s of %s, which it does not link' % (name, demangle(s), '/'.join(sorted(where))))
    return bad


def self_test():
    """The include rules on small trees."""
    import tempfile
    cases = [  # (folder, included folder, offends)
        ('core', 'ui', False), ('ui', 'world', False), ('data', 'base', False), ('gfx', 'gfx', False),
        ('data', 'script', True), ('gfx', 'audio', True), ('base', 'platform', True), ('world', 'core', True),
        ('script', 'allegro', False),
    ]
    failed = 0
    checked = 0
    for folder, included, offends in cases:
        checked += 1
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, folder, 'a.cpp'), 'w') as f:
                f.write('#include <cstdio>\n#include "%s/b.h"\n' % included)
            got = bool(check_includes(root))
            if got != offends:
                print('%s including %s: expected %s' % (folder, included, 'an offence' if offends else 'none'))
                failed += 1
    for text, offends in [('namespace gfx {\nint f();\n}  // namespace gfx\n', False),
                          ('namespace data {\nstruct Room;\n}  // namespace data\n', False),
                          ('namespace gfx_detail {\n}  // namespace gfx_detail\n', False),
                          ('namespace pictures {\nint f();\n}  // namespace pictures\n', True)]:
        checked += 1
        got = bool(check_namespaces('gfx/a.h', 'gfx', text.split('\n')))
        if got != offends:
            print('namespaces %r: expected %s' % (text, 'an offence' if offends else 'none'))
            failed += 1
    checked += 1
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'extras'))
        if not check_includes(root):
            print('a folder with no layer: expected an offence')
            failed += 1
    print('%d passed, %d failed' % (checked - failed, failed))
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    p = argparse.ArgumentParser()
    p.add_argument('--includes')
    p.add_argument('--links')
    p.add_argument('--nm', default='nm')
    a = p.parse_args()
    bad = []
    if a.includes:
        bad += check_includes(a.includes)
    if a.links:
        bad += check_links(a.links, a.nm or 'nm')
    for line in bad:
        print(line)
    if bad:
        print('%d place(s) reach a folder that is not below them' % len(bad), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

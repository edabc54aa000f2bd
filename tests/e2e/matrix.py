#!/usr/bin/env python3
"""The e2e suite across prefix kinds and Windows versions.

    matrix.py [--ci] [--prefix win32|win64] [PATTERN]

Without options (make test-matrix): the whole suite in the 32-bit prefix and
in the WoW64 prefix (both posing as Windows 7, as a fresh prefix does), then
the tests marked VERSION_DEPENDENT posing as Windows XP and 10 in each prefix
kind. A pose a prefix kind cannot take is listed as skipped with the reason:
the WoW64 prefix cannot pose as 32-bit XP and poses as XP x64 instead.
--ci, for make test right after its whole 32-bit run, leaves out the whole
suites: the version-dependent tests under each pose of both prefix kinds
(7 too in the WoW64 prefix). --prefix keeps one prefix kind; PATTERN picks the
test files as in run.py.

Each part is a run.py of its own (the prefix kind and pose are read once per
process), logged to build/matrix/<prefix>-<pose>-<scope>.log. Prints a table
of prefix x pose -> passed/failed/skipped and time; exits 1 when a part fails.
"""
import os, re, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import wineenv

NAMES = {'winxp': 'XP', 'winxp64': 'XP x64', 'win7': '7', 'win10': '10'}


def parts(ci, archs):
    """(arch, pose or '', scope, reason not to run or None) in run order.

    A whole-suite run poses as a fresh prefix does (Windows 7), so the 7 part
    of a prefix kind whose whole suite runs would only repeat it."""
    out = []
    whole = () if ci else archs
    out += [(a, '', 'all', None) for a in whole]
    if ci and 'win32' in archs:
        whole = ('win32',)  # make test ran the whole 32-bit suite just before
    for arch in archs:
        for pose in wineenv.POSES[arch]:
            why = wineenv.pose_unavailable(pose, arch)
            if not why and pose == wineenv.DEFAULT_POSE and arch in whole:
                why = 'ran in the whole-suite run of this prefix (a fresh prefix poses as 7)'
            out.append((arch, pose, 'version', why))
    return out


def run_part(arch, pose, scope, pattern, logdir):
    env = dict(os.environ, STUB_WINEARCH=arch)
    env.pop('STUB_WINEPREFIX', None)  # each kind keeps its own folder
    env.pop('STUB_WINEPOSE', None)
    if pose:
        env['STUB_WINEPOSE'] = pose
    cmd = [sys.executable, os.path.join(HERE, 'run.py')]
    if scope == 'version':
        cmd.append('--version-dependent')
    if pattern:
        cmd.append(pattern)
    log = os.path.join(logdir, '%s-%s-%s.log' % (arch, pose or 'default', scope))
    t0 = time.monotonic()
    with open(log, 'w') as f:
        rc = subprocess.call(cmd, env=env, stdout=f, stderr=subprocess.STDOUT)
    took = time.monotonic() - t0
    with open(log, errors='replace') as f:
        m = re.findall(r'^e2e: (\d+) passed, (\d+) failed, (\d+) skipped$', f.read(), re.M)
    counts = tuple(int(x) for x in m[-1]) if m else None
    return rc, counts, took, log


def main():
    args = sys.argv[1:]
    ci = '--ci' in args
    archs = ('win32', 'win64')
    if '--prefix' in args:
        i = args.index('--prefix')
        archs = (args[i + 1],)
        del args[i:i + 2]
    args = [a for a in args if a != '--ci']
    pattern = args[0] if args else ''
    logdir = os.path.join(wineenv.BUILD, 'matrix')
    os.makedirs(logdir, exist_ok=True)
    rows, bad = [], False
    for arch, pose, scope, why in parts(ci, archs):
        label = 'whole suite' if scope == 'all' else 'version-dependent'
        posename = NAMES.get(pose, pose) if pose else '7 (fresh)'
        if why:
            rows.append((arch, posename, label, '', ('not run: ' if 'whole-suite' in why else 'skipped: ') + why))
            continue
        print('matrix: %s prefix, pose %s, %s ...' % (arch, posename, label), flush=True)
        rc, counts, took, log = run_part(arch, pose, scope, pattern, logdir)
        if counts is None:
            result = 'no result (exit %d), see %s' % (rc, log)
            bad = True
        else:
            result = '%d passed, %d failed, %d skipped' % counts
            bad = bad or rc != 0 or counts[1] > 0
            if rc != 0 or counts[1]:
                result += '  (%s)' % os.path.relpath(log, wineenv.ROOT)
        rows.append((arch, posename, label, '%.0f s' % took, result))
        print('matrix:   %s in %.0f s' % (result, took), flush=True)
    head = ('prefix', 'pose', 'tests', 'time', 'result')
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    print()
    for r in [head] + rows:
        print('  '.join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())

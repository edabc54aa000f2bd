#!/usr/bin/env python3
"""Cost per line of the debug channel with no viewer (the normal case) and
with a viewer window taking every chunk, and of a run-log line (open, append,
close) under Wine."""
import os, shutil, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import wineenv

COUNT = 2000


def measure(exe, work, mode):
    out = os.path.join(work, 'figure.txt')
    code, _ = wineenv.run(exe, [wineenv.winpath(out), mode, str(COUNT)], timeout=600)
    if code != 0:
        raise RuntimeError('win_dbgbench %s exited %d' % (mode, code))
    with open(out) as f:
        return float(f.read())


def main():
    exe = wineenv.helper('win_dbgbench')
    if not os.path.exists(exe):
        print('win_dbgbench.exe is not built (make all)')
        return 1
    wineenv.start()
    work = wineenv.temp_dir('bench-dbg')
    # A copy in the work folder, so that its run log lands there.
    local = os.path.join(work, 'win_dbgbench.exe')
    shutil.copy(exe, local)
    quiet = measure(local, work, 'debug')
    with wineenv.DebugViewer(work) as v:
        viewed = measure(local, work, 'debug')
        v.close()
        chunks = len(v.chunks())
    runlog = measure(local, work, 'runlog')
    print('debug line, no viewer:   %8.2f us' % quiet)
    print('debug line, with viewer: %8.2f us  (%d chunks received, %.0fx the quiet cost)'
          % (viewed, chunks, viewed / quiet if quiet else 0))
    print('run-log line:            %8.2f us' % runlog)
    shutil.rmtree(work, ignore_errors=True)
    wineenv.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())

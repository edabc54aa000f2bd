#!/usr/bin/env python3
"""Time the agent adds between a check's "OK" and the installer engine's start,
method "Using WM_CLOSE": the update sequence from its first step (download from
nginx, shut-down and wait, extraction, engine start) less the fixed pauses
before the engine starts (1000 ms before and 1000 ms after extraction). The
same without a product to shut down tells the shut-down's share from the rest
(download, extraction and Wine's start of the engine process)."""
import os, statistics, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import wineenv
import test_update as T

ROUNDS = 3
FIXED_PAUSES_MS = 2000


class Round(T.UpdateRunTest):
    def runTest(self):
        pass


def rounds(label, method, running=None):
    figures = []
    for _ in range(ROUNDS):
        r = Round()
        r.setUp()
        try:
            if running is None:
                r.fixture(method)
                r.start_product()
            else:
                r.fixture(method, running=running)
            out, _ = r.run_probe()
            if out.get('result') != '1':
                raise RuntimeError('update failed: %s' % out)
            figures.append(int(r.engine()['started']) - int(out['begin']) - FIXED_PAUSES_MS)
        finally:
            r.tearDown()
    med = statistics.median(figures)
    print('%-44s median %4d ms of its own beyond the fixed pauses (rounds: %s)'
          % (label + ':', med, ', '.join(str(f) for f in figures)))
    return med


def main():
    for name in ('updateprobe', 'fakeproduct', 'fakeengine'):
        if not os.path.exists(wineenv.helper(name)):
            print('%s.exe is not built (make all)' % name)
            return 1
    Round.setUpClass()
    try:
        total = rounds('update, WM_CLOSE', 'Using WM_CLOSE')
        rest = rounds('update, no product to shut down', 'Using WM_CLOSE', running='')
    finally:
        Round.tearDownClass()
    print('shut-down by WM_CLOSE with its waits and lookups: %d ms; goal for the whole: < 300 ms' % (total - rest))
    return 0


if __name__ == '__main__':
    sys.exit(main())

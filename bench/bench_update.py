#!/usr/bin/env python3
"""Time the agent adds between a check's "OK" and the installer engine's start,
method "Using WM_CLOSE": the update sequence from its first step (download from
nginx, shut-down and wait, extraction, engine start) less the fixed pauses
before the engine starts (1000 ms before and 1000 ms after extraction)."""
import os, statistics, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import wineenv
import test_update as T

ROUNDS = 3
FIXED_PAUSES_MS = 2000


class Round(T.UpdateRunTest):
    def runTest(self):
        pass


def main():
    for name in ('updateprobe', 'fakeproduct', 'fakeengine'):
        if not os.path.exists(wineenv.helper(name)):
            print('%s.exe is not built (make all)' % name)
            return 1
    Round.setUpClass()
    figures = []
    try:
        for _ in range(ROUNDS):
            r = Round()
            r.setUp()
            try:
                r.fixture('Using WM_CLOSE')
                r.start_product()
                out, _ = r.run_probe()
                if out.get('result') != '1':
                    print('update failed: %s' % out)
                    return 1
                total = int(r.engine()['started']) - int(out['begin'])
                figures.append(total)
                print('round: %d ms from the first step to the engine start, %d ms of it the agent\'s own'
                      % (total, total - FIXED_PAUSES_MS))
            finally:
                r.tearDown()
    finally:
        Round.tearDownClass()
    med = statistics.median(figures)
    print('update WM_CLOSE: median %d ms to the engine start, %d ms the agent\'s own (goal < 300 ms)'
          % (med, med - FIXED_PAUSES_MS))
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Runs every tests/e2e/test_*.py under one Xvfb and one Wine prefix."""
import os, sys, unittest
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv

def main():
    wineenv.start()
    pattern = sys.argv[1] if len(sys.argv) > 1 else 'test_*.py'
    suite = unittest.defaultTestLoader.discover(os.path.dirname(os.path.abspath(__file__)), pattern=pattern)
    res = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(res.failures) + len(res.errors)
    passed = res.testsRun - failed - len(res.skipped)
    print('e2e: %d passed, %d failed, %d skipped' % (passed, failed, len(res.skipped)))
    wineenv.stop()
    return 1 if failed else 0

if __name__ == '__main__':
    sys.exit(main())

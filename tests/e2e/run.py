#!/usr/bin/env python3
"""Runs every tests/e2e/test_*.py under one Xvfb and one Wine prefix.

    run.py [--version-dependent] [PATTERN]

PATTERN picks the files (default test_*.py). --version-dependent keeps only
the tests marked VERSION_DEPENDENT (module, class or method): those whose
result depends on the Windows version Wine poses as or on the prefix kind.
The prefix kind and pose come from STUB_WINEARCH / STUB_WINEPOSE (wineenv)."""
import os, sys, unittest
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv


def version_dependent(test):
    method = getattr(test, test._testMethodName, None)
    module = sys.modules.get(type(test).__module__)
    return any(getattr(o, 'VERSION_DEPENDENT', False) for o in (method, type(test), module))


def select(suite, keep):
    """A suite of the tests in `suite` for which keep(test) holds (load errors stay)."""
    out = unittest.TestSuite()
    for t in suite:
        if isinstance(t, unittest.TestSuite):
            sub = select(t, keep)
            if sub.countTestCases():
                out.addTest(sub)
        elif keep(t) or type(t).__name__ in ('_FailedTest', 'ModuleImportFailure'):
            out.addTest(t)
    return out


def leftover_agent_copies():
    """Ids and command lines of Wine processes still running an agent's X_ copy
    from a test folder of this run."""
    marker = wineenv.winpath(os.path.join(wineenv.BUILD, 'e2e')).lower()
    found = []
    for pid, argv in wineenv.process_args():
        cmd = ' '.join(argv)
        if marker in cmd.lower() and '\\x_' in cmd.lower():
            found.append((pid, cmd))
    return found


class Result(unittest.TextTestResult):
    """Each test starts without an agent copy that an earlier test left
    running: such a copy owns its window class and answers for the next test's
    copy, so one leak would fail every agent test after it. The leak is named."""

    def startTest(self, test):
        for pid, cmd in leftover_agent_copies():
            self.stream.write('\nnote: before %s an agent copy was still running (killed): %s\n' % (test.id(), cmd))
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        super().startTest(test)


def main():
    args = sys.argv[1:]
    only_versioned = '--version-dependent' in args
    args = [a for a in args if a != '--version-dependent']
    pattern = args[0] if args else 'test_*.py'
    suite = unittest.defaultTestLoader.discover(os.path.dirname(os.path.abspath(__file__)), pattern=pattern)
    if only_versioned:
        suite = select(suite, version_dependent)
    print('e2e: prefix %s (%s), pose %s' % (wineenv.PREFIX, wineenv.ARCH, wineenv.POSE), flush=True)
    wineenv.start()
    res = unittest.TextTestRunner(verbosity=2, resultclass=Result).run(suite)
    failed = len(res.failures) + len(res.errors)
    passed = res.testsRun - failed - len(res.skipped)
    print('e2e: %d passed, %d failed, %d skipped' % (passed, failed, len(res.skipped)))
    wineenv.stop()
    return 1 if failed else 0

if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Cost of one process lookup by path under Wine, for each of the four
lookups: the ToolHelp snapshot, the PSAPI module walk, the window list and the
tasklist rows (with a CSV tasklist.exe in place, and with Wine's own, which
prints nothing and so adds the window lookup as fallback)."""
import os, shutil, subprocess, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import wineenv

COUNT = 20


def timeit(path, env=None):
    e = wineenv.base_env()
    e.update(env or {})
    p = subprocess.run(wineenv.command(wineenv.helper('procprobe'), ['timeit', COUNT, path]), env=e,
                       capture_output=True, timeout=600)
    return dict(l.split('=', 1) for l in p.stdout.decode().split() if '=' in l)


def main():
    for name in ('procprobe', 'fakeproduct', 'tasklistcsv'):
        if not os.path.exists(wineenv.helper(name)):
            print('%s.exe is not built (make all)' % name)
            return 1
    wineenv.start()
    work = wineenv.temp_dir('bench-proc')
    exe = os.path.join(work, 'app.exe')
    shutil.copy(wineenv.helper('fakeproduct'), exe)
    ready = os.path.join(work, 'ready')
    product = wineenv.spawn(exe, ['/ready=' + wineenv.winpath(ready), '/life=300000'])
    tasklist = os.path.join(wineenv.system_dir_linux(), 'tasklist.exe')
    saved = os.path.join(work, 'tasklist.saved')
    shutil.copy2(tasklist, saved)
    try:
        wineenv.wait_for_file(ready, 60)
        own = timeit(wineenv.winpath(exe))
        shutil.copy(wineenv.helper('tasklistcsv'), tasklist)
        csv = timeit(wineenv.winpath(exe), {'WINEDLLOVERRIDES': wineenv.base_env()['WINEDLLOVERRIDES'] +
                                           ';tasklist.exe=n'})
    finally:
        shutil.copy2(saved, tasklist)
        product.kill()
    base = float(own['ms_module']) or 1.0
    for label, figure in (('snapshot', own['ms_snapshot']), ('module (PSAPI)', own['ms_module']),
                          ('window list', own['ms_window']), ('tasklist rows (CSV program)', csv['ms_list']),
                          ("tasklist, Wine's own + fallback", own['ms_list'])):
        print('lookup by %-32s %8.2f ms  (%.1fx the module lookup)' % (label + ':', float(figure),
                                                                      float(figure) / base))
    shutil.rmtree(work, ignore_errors=True)
    wineenv.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())

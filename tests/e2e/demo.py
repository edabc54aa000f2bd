#!/usr/bin/env python3
"""make demo: packs a small demo product (the fake installer engine and a few
files) into a setup, runs it under Wine in Xvfb and tells what happened; saves a
screenshot of the progress window taken during extraction."""
import os, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv as W
from test_setup import linux_path, read_report

MIB = 1 << 20


def product(folder):
    os.makedirs(folder, exist_ok=True)
    # The big file goes third, so the progress bar stands part-way while it is written.
    files = [('Engine.exe', None), ('readme.txt', b'Demo product.\r\nThanks for installing.\r\n' * 50),
             ('data.pak', 'big'), ('license.txt', b'Free to use for the demo.\r\n' * 200),
             ('app.dll', os.urandom(2 * MIB))]
    # A larger data file so that extraction lasts long enough to be seen.
    text = b'record of the demo database, row after row\r\n' * 24000
    with open(os.path.join(folder, 'data.pak'), 'wb') as f:
        for i in range(120):
            f.write(os.urandom(MIB) if i % 2 else text[:MIB])
    paths = []
    for name, data in files:
        if data is None:
            paths += ['--as', name, W.helper('fakeengine')]
            continue
        if data == 'big':
            paths.append(os.path.join(folder, name))
            continue
        p = os.path.join(folder, name)
        with open(p, 'wb') as f:
            f.write(data)
        paths.append(p)
    return paths


def setup_folders():
    t = W.wine_temp()
    return [os.path.join(t, n) for n in os.listdir(t) if n.startswith('SETUP_')] if os.path.isdir(t) else []


def main():
    W.start()
    work = W.temp_dir('demo')
    shots = os.path.join(W.BUILD, 'screenshots')
    os.makedirs(shots, exist_ok=True)
    shot = os.path.join(shots, 'demo-progress.png')
    if os.path.exists(shot):
        os.remove(shot)

    setup = os.path.join(work, 'DemoSetup.exe')
    W.stubpack('build', '--stub', W.STUB, '-o', setup, '--main', 'Engine.exe*/silent', '--activity-bar',
               *product(os.path.join(work, 'product')))
    print('setup file: %s (%.1f MiB)' % (setup, os.path.getsize(setup) / MIB))

    report = os.path.join(work, 'engine.txt')
    env = {'FAKE_ENGINE_OUT': W.winpath(report), 'FAKE_ENGINE_ATOM': '1', 'FAKE_ENGINE_EXIT': '3010'}
    t0 = time.monotonic()
    # Started from a Windows parent, which reads the full 32-bit exit code.
    result = os.path.join(work, 'exit.txt')
    p = W.spawn(W.helper('runexit'), [W.winpath(result), W.winpath(setup), '/lang=en'], env=env)
    # The screenshot is taken once the big file is being written.
    while p.poll() is None and not os.path.exists(shot):
        big = [os.path.join(d, 'data.pak') for d in setup_folders() if os.path.exists(os.path.join(d, 'data.pak'))]
        if big:
            subprocess.run(['import', '-window', 'root', shot], env=dict(os.environ), check=False)
            print('screenshot taken with %.1f of 120 MiB of data.pak written' % (os.path.getsize(big[0]) / MIB))
        time.sleep(0.05)
    p.wait(300)
    elapsed = time.monotonic() - t0
    with open(result) as f:
        code = int(f.read().strip().partition('=')[2])

    print('stub exit code: %d (the engine ended with 3010)' % code)
    print('whole run: %.1f s' % elapsed)
    if not os.path.exists(report):
        print('the engine did not run')
        W.stop()
        return 1
    rep = read_report(report)
    print('engine command line: %s' % rep['cmdline'])
    print('engine folder: %s' % rep['folder'])
    print('completion atom present when the engine started: %s' % ('yes' if rep['atom'] == '1' else 'no'))
    print('files the engine found beside itself:')
    for name, (size, h, dos) in sorted(rep['files'].items()):
        stamp = '%04d-%02d-%02d %02d:%02d:%02d' % (1980 + (dos >> 25), dos >> 21 & 15, dos >> 16 & 31, dos >> 11 & 31,
                                                   dos >> 5 & 63, (dos & 31) * 2)
        print('  %-12s %10d bytes  %s  fnv1a %016x' % (name, size, stamp, h))
    gone = not os.path.exists(linux_path(rep['folder']))
    print('working folder removed afterwards: %s' % ('yes' if gone else 'NO'))
    print('screenshot of the progress window: %s' % (shot if os.path.exists(shot) else 'not taken'))
    W.stop()
    return 0 if code == 3010 and gone else 1


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Extraction throughput of the setup stub under Wine, paired against NSIS
(SetCompressor zlib, silent install) and the bare zlib inflate-and-write loop
(win_inflate.exe), on (a) 100 files of 512 KiB, half random and half text-like,
(b) one 200 MB file of alternating text-like and random MiB blocks and (c)
2,000 files of 4 KiB. Every set also runs as an unattended setup (stubpack
--no-pauses) whose whole wall is set against NSIS's, once with the console
test engine and once with the same engine marked as a GUI program. Also: the stub's peak
memory while extracting (b), and start-to-engine-start for a 1 KiB payload,
with the fixed pauses and in the unattended mode. Prints figures only.

BENCH_ROUNDS (default 3) sets the repetitions, BENCH_SETS (default "abc") the
sets to run, BENCH_STUB another stub.exe to measure (an older build, say);
every ratio pairs figures of the same round."""
import os, random, re, shutil, statistics, struct, subprocess, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import wineenv as W

ROUNDS = int(os.environ.get('BENCH_ROUNDS', '3'))
W.STUB = os.environ.get('BENCH_STUB', W.STUB)
MIB = 1 << 20
# Fixed pauses of a whole setup run: first timer tick 1000, before extraction 1000,
# end of extraction 500, after it 1000, after the engine start 1000 and 1000 after
# the engine ended. (The engine wait no longer adds a first 500 ms step; an older
# stub measured through BENCH_STUB had 6000 ms.)
RUN_PAUSES_MS = int(os.environ.get('BENCH_PAUSES_MS', '5500'))


def text_like(n, seed):
    rnd = random.Random(seed)
    words = [b'setup', b'file', b'install', b'version', b'folder', b'program', b'update', b'data', b'value',
             b'the', b'of', b'and', b'Zendra', b'component', b'registry', b'shortcut']
    out = bytearray()
    while len(out) < n:
        out += b' '.join(rnd.choice(words) for _ in range(rnd.randint(4, 12))) + b'\r\n'
    return bytes(out[:n])


def make_sets(base):
    sets = {}
    a = os.path.join(base, 'a')
    if not os.path.isdir(a):
        os.makedirs(a)
        for i in range(100):
            data = os.urandom(512 * 1024) if i % 2 else text_like(512 * 1024, i)
            with open(os.path.join(a, 'file%03d.bin' % i), 'wb') as f:
                f.write(data)
    sets['a: 100 x 512 KiB'] = a
    b = os.path.join(base, 'b')
    if not os.path.isdir(b):
        os.makedirs(b)
        text = text_like(MIB, 7)
        with open(os.path.join(b, 'big.bin'), 'wb') as f:
            for i in range(200):
                f.write(os.urandom(MIB) if i % 2 else text)
    sets['b: 1 x 200 MiB'] = b
    c = os.path.join(base, 'c')
    if not os.path.isdir(c):
        os.makedirs(c + '.tmp', exist_ok=True)
        for i in range(2000):
            data = os.urandom(4096) if i % 2 else text_like(4096, 1000 + i)
            with open(os.path.join(c + '.tmp', 'res%04d.dat' % i), 'wb') as f:
                f.write(data)
        os.rename(c + '.tmp', c)
    sets['c: 2000 x 4 KiB'] = c
    wanted = os.environ.get('BENCH_SETS', 'abc')
    return {k: v for k, v in sets.items() if k[0] in wanted}


def build_stub_setup(folder, out, *opts, engine=None):
    files = sorted(os.listdir(folder))
    args = ['build', '--stub', W.STUB, '-o', out] + list(opts) + ['--main', 'Engine.exe', '--as', 'Engine.exe',
            engine or W.helper('fakeengine')] + [os.path.join(folder, n) for n in files]
    W.stubpack(*args)


def build_nsis_setup(folder, out, workdir):
    nsi = os.path.join(workdir, 'bench.nsi')
    with open(nsi, 'w') as f:
        f.write('SetCompressor zlib\n'
                'Name "bench"\n'
                'OutFile "%s"\n'
                'SilentInstall silent\n'
                'RequestExecutionLevel user\n'
                'InstallDir "$TEMP\\nsisbench"\n'
                'Section\n'
                '  SetOutPath "$INSTDIR"\n'
                '  File "%s/*.*"\n'
                'SectionEnd\n' % (out, folder))
    subprocess.run(['makensis', '-V1', nsi], check=True, stdout=subprocess.DEVNULL)


class MemWatch:
    """Polls /proc for the Wine process running an exe; keeps VmHWM and the largest VmRSS (KiB)."""

    def __init__(self, exe_name):
        self.name = exe_name
        self.hwm = self.rss = 0

    def poll(self):
        for pid, argv in W.process_args():
            if self.name in ' '.join(argv):
                hwm, rss = W.process_memory_kib(pid)
                self.hwm = max(self.hwm, hwm)
                self.rss = max(self.rss, rss)


def run_stub(setup, workdir, watch=None):
    """One stub run: (wall seconds, UnCompressTime ms)."""
    env = {'FAKE_ENGINE_ATOM': '1'}
    with W.DebugViewer(workdir) as viewer:
        t0 = time.monotonic()
        p = W.spawn(setup, env=env)
        # The wait returns the moment the setup ends; a sleep between polls
        # would add up to its own length to every wall.
        while True:
            try:
                p.wait(timeout=0.02 if watch else None)
                break
            except subprocess.TimeoutExpired:
                watch.poll()
        wall = time.monotonic() - t0
        time.sleep(0.3)
        viewer.close()
        m = re.search(r'UnCompressTime: (\d+) MS', viewer.text())
    return wall, int(m.group(1)) if m else float('nan')


def run_nsis(setup):
    target = os.path.join(W.wine_temp(), 'nsisbench')
    shutil.rmtree(target, ignore_errors=True)
    t0 = time.monotonic()
    W.run(setup, ['/S'], timeout=900)
    wall = time.monotonic() - t0
    ok = os.path.isdir(target)
    shutil.rmtree(target, ignore_errors=True)
    return wall if ok else float('nan')


def run_bare(setup, workdir):
    out = os.path.join(workdir, 'bare-out')
    res = os.path.join(workdir, 'bare.txt')
    shutil.rmtree(out, ignore_errors=True)
    t0 = time.monotonic()
    W.run(W.helper('win_inflate'), [W.winpath(setup), W.winpath(out), W.winpath(res)], timeout=900)
    wall = time.monotonic() - t0
    with open(res) as f:
        ms = int(re.search(r'ms=(\d+)', f.read()).group(1))
    shutil.rmtree(out, ignore_errors=True)
    return wall, ms


def med(xs):
    return statistics.median(xs)


def gui_copy(exe, out):
    """A copy of a console program marked as a GUI program: started from the
    stub (which has no console) a console engine first waits for a console
    host process of its own, some 100 ms under Wine that no GUI engine pays."""
    with open(exe, 'rb') as f:
        image = bytearray(f.read())
    subsystem = struct.unpack_from('<I', image, 0x3C)[0] + 4 + 20 + 68  # PE signature, file header, optional header
    struct.pack_into('<H', image, subsystem, 2)  # IMAGE_SUBSYSTEM_WINDOWS_GUI
    with open(out, 'wb') as f:
        f.write(image)
    return out


def startup_figures(workdir):
    """Start-to-engine-start of a 1 KiB payload, with the fixed pauses and unattended,
    and of the engine run on its own; the unattended setup and the engine alone
    also with a GUI engine, as real installer engines are."""
    folder = os.path.join(workdir, 'tiny')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'one.txt'), 'wb') as f:
        f.write(os.urandom(1024))
    setup = os.path.join(workdir, 'tiny.exe')
    quiet = os.path.join(workdir, 'tiny-np.exe')
    build_stub_setup(folder, setup)
    build_stub_setup(folder, quiet, '--no-pauses')
    gui_engine = gui_copy(W.helper('fakeengine'), os.path.join(workdir, 'guiengine.exe'))
    quiet_gui = os.path.join(workdir, 'tiny-np-gui.exe')
    build_stub_setup(folder, quiet_gui, '--no-pauses', engine=gui_engine)
    report = os.path.join(workdir, 'tiny-engine.txt')
    stub_ms, quiet_ms, bare_ms, quiet_gui_ms, gui_ms = [], [], [], [], []
    for _ in range(ROUNDS):
        for exe, bucket in ((setup, stub_ms), (quiet, quiet_ms), (W.helper('fakeengine'), bare_ms),
                            (quiet_gui, quiet_gui_ms), (gui_engine, gui_ms)):
            if os.path.exists(report):
                os.remove(report)
            t0 = time.time()
            W.run(exe, env={'FAKE_ENGINE_OUT': W.winpath(report), 'FAKE_ENGINE_ATOM': '1'})
            with open(report) as f:
                started = int(re.search(r'started=(\d+)', f.read()).group(1))
            bucket.append(started - t0 * 1000)
    timer, before, inside, after = 1000, 1000, 500, 1000
    fixed = timer + before + inside + after
    total = med(stub_ms)
    print('start-to-engine-start, 1 KiB payload (median of %d): %.0f ms' % (ROUNDS, total))
    print('  fixed pauses: first timer tick %d ms, 1000 ms before extraction, 500 ms at its end, '
          '1000 ms after it (%d ms together)' % (timer, fixed))
    print('  remainder (process starts, window, checks, extraction): %.0f ms' % (total - fixed))
    print('  unattended setup (--no-pauses), measured: %.0f ms (goal <= 100)' % med(quiet_ms))
    print('  the engine started directly by wine, for comparison: %.0f ms' % med(bare_ms))
    print('  unattended start-to-engine vs the engine alone: %.2fx as long (paired median)' %
          med([q / b for q, b in zip(quiet_ms, bare_ms) if b > 0]))
    print('  with a GUI engine (no console host): unattended %.0f ms, the engine alone %.0f ms;'
          ' the setup\'s own part %.0f ms (paired median of the differences)' %
          (med(quiet_gui_ms), med(gui_ms), med([q - g for q, g in zip(quiet_gui_ms, gui_ms)])))


def main():
    W.start()
    base = os.path.join(W.BUILD, 'bench', 'extract')
    os.makedirs(base, exist_ok=True)
    sets = make_sets(os.path.join(base, 'data'))
    print('rounds per figure: %d (medians)' % ROUNDS)
    gui_engine = gui_copy(W.helper('fakeengine'), os.path.join(base, 'guiengine.exe'))
    for label, folder in sets.items():
        tag = label[0]
        stub_setup = os.path.join(base, 'stub-%s.exe' % tag)
        quiet_setup = os.path.join(base, 'stub-%s-np.exe' % tag)
        quiet_gui_setup = os.path.join(base, 'stub-%s-np-gui.exe' % tag)
        nsis_setup = os.path.join(base, 'nsis-%s.exe' % tag)
        t0 = time.monotonic()
        build_stub_setup(folder, stub_setup)
        t1 = time.monotonic()
        build_stub_setup(folder, quiet_setup, '--no-pauses')
        build_stub_setup(folder, quiet_gui_setup, '--no-pauses', engine=gui_engine)
        build_nsis_setup(folder, nsis_setup, base)
        t2 = time.monotonic()
        names = os.listdir(folder)
        raw = sum(os.path.getsize(os.path.join(folder, n)) for n in names)
        print('\n%s: %.1f MiB raw; stub setup %.1f MiB (stubpack %.1f s), NSIS setup %.1f MiB (makensis %.1f s)' %
              (label, raw / MIB, os.path.getsize(stub_setup) / MIB, t1 - t0, os.path.getsize(nsis_setup) / MIB,
               t2 - t1))
        stub_wall, stub_unc, quiet_wall, quiet_unc, nsis_wall, bare_wall, bare_ms = [], [], [], [], [], [], []
        quiet_gui_wall = []
        watch = MemWatch(os.path.basename(stub_setup)) if tag == 'b' else None
        for _ in range(ROUNDS):
            w, u = run_stub(stub_setup, base, watch)
            stub_wall.append(w)
            stub_unc.append(u)
            w, u = run_stub(quiet_setup, base)
            quiet_wall.append(w)
            quiet_unc.append(u)
            quiet_gui_wall.append(run_stub(quiet_gui_setup, base)[0])
            nsis_wall.append(run_nsis(nsis_setup))
            w, ms = run_bare(stub_setup, base)
            bare_wall.append(w)
            bare_ms.append(ms)
        mb = raw / MIB
        unc = med(stub_unc)
        print('  stub UnCompressTime      %7.0f ms  %6.1f MiB/s  (unattended setup: %.0f ms)' %
              (unc, mb / (unc / 1000), med(quiet_unc)))
        print('  stub wall (whole run)    %7.0f ms  (includes %d ms of fixed pauses)' % (med(stub_wall) * 1000,
                                                                                 RUN_PAUSES_MS))
        print('  stub wall, unattended    %7.0f ms  (--no-pauses, measured; the console test engine)' %
              (med(quiet_wall) * 1000))
        print('  stub wall, unattended    %7.0f ms  (--no-pauses, measured; the same engine as a GUI program)' %
              (med(quiet_gui_wall) * 1000))
        print('  NSIS wall (silent)       %7.0f ms  %6.1f MiB/s' % (med(nsis_wall) * 1000, mb / med(nsis_wall)))
        print('  bare inflate loop        %7.0f ms  %6.1f MiB/s  (wall %.0f ms)' %
              (med(bare_ms), mb / (med(bare_ms) / 1000), med(bare_wall) * 1000))
        per_file = [(u - b) / len(names) for u, b in zip(stub_unc, bare_ms)]
        print('  per-file cost over the bare loop: %.3f ms (paired median)' % med(per_file))
        # Speed ratios (higher is better for the stub), paired run by run.
        pairs_bare = [b / u for u, b in zip(stub_unc, bare_ms) if u]
        pairs_nsis = [n / (w - RUN_PAUSES_MS / 1000) for w, n in zip(stub_wall, nsis_wall)
                      if n == n and w > RUN_PAUSES_MS / 1000]
        pairs_quiet = [n / w for w, n in zip(quiet_wall, nsis_wall) if n == n and w > 0]
        pairs_quiet_gui = [n / w for w, n in zip(quiet_gui_wall, nsis_wall) if n == n and w > 0]
        bare_nsis = [n / (b / 1000) for b, n in zip(bare_ms, nsis_wall) if n == n and b > 0]
        if pairs_bare:
            print('  speed vs bare loop: %.2fx (UnCompressTime, paired median; goal >= 0.8)' % med(pairs_bare))
        if pairs_nsis:
            print('  speed vs NSIS: %.2fx (stub wall less fixed pauses, paired median; goal >= 1.25)' %
                  med(pairs_nsis))
        if pairs_quiet:
            print('  speed vs NSIS, unattended whole run: %.2fx (NSIS wall / stub wall; goal >= 1, i.e. wall <= NSIS)'
                  % med(pairs_quiet))
        if pairs_quiet_gui:
            print('  speed vs NSIS, unattended whole run, GUI engine: %.2fx (as above; a GUI engine, as real '
                  'installer engines are, needs no console host)' % med(pairs_quiet_gui))
        if bare_nsis:
            print('  bare loop vs NSIS: %.2fx (for scale)' % med(bare_nsis))
        if watch:
            print('  stub peak memory while extracting: VmHWM %.1f MiB, largest VmRSS seen %.1f MiB' %
                  (watch.hwm / 1024, watch.rss / 1024))
    print()
    if os.environ.get('BENCH_STARTUP', '1') == '1':
        startup_figures(base)
    W.stop()


if __name__ == '__main__':
    main()

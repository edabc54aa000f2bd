#!/usr/bin/env python3
"""Web setup under Wine: start-to-engine-start of a web stub that fetches a
50 MB setup file from nginx on loopback, less the fixed pauses of the run,
against the download alone by a bare InternetReadFile loop (win_httpbench.exe)
in the same rounds; the same setup run from disk shows what the check and the
extraction cost, a /hide run what showing the window costs (in a run from
disk the window appears inside a fixed pause). Prints figures only."""
import os, re, shutil, statistics, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import servers
import wineenv as W

ROUNDS = int(os.environ.get('BENCH_ROUNDS', '3'))
SETUP_SIZE = 50 * 1000 * 1000
# Fixed pauses before the engine starts: first timer tick 1000 ms; after the
# download 300 + 700 ms; before extraction 1000, at its end 500, after it 1000.
SETUP_PAUSES_MS = 1000 + 1000 + 500 + 1000
WEB_PAUSES_MS = SETUP_PAUSES_MS + 1000


def build(base):
    www = os.path.join(base, 'www')
    setup = os.path.join(www, 'setup.exe')
    if os.path.exists(setup) and abs(os.path.getsize(setup) - SETUP_SIZE) < 200000:
        return www, setup
    shutil.rmtree(www, ignore_errors=True)
    os.makedirs(www)
    data = os.path.join(base, 'data.bin')
    engine = W.helper('fakeengine')
    # Random bytes are stored as they are: the setup is as large as its files.
    with open(data, 'wb') as f:
        left = SETUP_SIZE - os.path.getsize(engine) - 4096
        while left > 0:
            n = min(left, 1 << 20)
            f.write(os.urandom(n))
            left -= n
    W.stubpack('build', '--stub', W.STUB, '-o', setup, '--web-token', 'bench', '--main', 'Engine.exe',
               '--as', 'Engine.exe', engine, data)
    os.remove(data)
    return www, setup


def engine_start_ms(exe, report, args=()):
    """Milliseconds from the start of exe to the start of the fake engine."""
    if os.path.exists(report):
        os.remove(report)
    t0 = time.time()
    W.run(exe, list(args), env={'FAKE_ENGINE_OUT': W.winpath(report), 'FAKE_ENGINE_ATOM': '1'}, timeout=900)
    with open(report) as f:
        started = int(re.search(r'started=(\d+)', f.read()).group(1))
    return started - t0 * 1000


def bare_download_ms(url, out, res, size):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    W.run(W.helper('win_httpbench'), [url, W.winpath(out), W.winpath(res), '1'], timeout=900)
    ms = {}
    with open(res) as f:
        for line in f:
            kind, *kv = line.split()
            d = dict(x.split('=') for x in kv)
            if int(d['bytes']) == size:
                ms[kind] = int(d['ms'])
    shutil.rmtree(out, ignore_errors=True)
    return ms


def main():
    base = os.path.join(W.BUILD, 'bench', 'websetup')
    os.makedirs(base, exist_ok=True)
    W.start()
    www, setup = build(base)
    size = os.path.getsize(setup)
    report = os.path.join(base, 'engine.txt')
    web_ms, hidden_ms, disk_ms, bare_ms, inc_ms = [], [], [], [], []
    with servers.Nginx(www) as web:
        stub_dir = os.path.join(base, 'stub')
        shutil.rmtree(stub_dir, ignore_errors=True)
        os.makedirs(stub_dir)
        stub = os.path.join(stub_dir, 'web.exe')
        W.stubpack('build', '--stub', W.STUB, '-o', stub, '--web-setup', '--web-url', web.url('').rstrip('/'),
                   '--web-file', 'setup.exe', '--web-token', 'bench', '--web-size', str(size))
        for _ in range(ROUNDS):
            web_ms.append(engine_start_ms(stub, report) - WEB_PAUSES_MS)
            hidden_ms.append(engine_start_ms(stub, report, ['/hide']) - WEB_PAUSES_MS)
            disk_ms.append(engine_start_ms(setup, report) - SETUP_PAUSES_MS)
            ms = bare_download_ms(web.url('setup.exe'), os.path.join(base, 'out'), os.path.join(base, 'bare.txt'), size)
            bare_ms.append(ms.get('bare', float('nan')))
            inc_ms.append(ms.get('incremental', float('nan')))
    W.stop()
    med = statistics.median
    print('web setup of %.1f MB from nginx on loopback, %d rounds (medians):' % (size / 1e6, ROUNDS))
    print('  start to engine start, less %d ms of fixed pauses   %7.0f ms' % (WEB_PAUSES_MS, med(web_ms)))
    print('  the same with /hide (no window to map and paint)      %7.0f ms' % med(hidden_ms))
    print('  the same setup from disk, less %d ms of pauses      %7.0f ms  (check + extraction)'
          % (SETUP_PAUSES_MS, med(disk_ms)))
    print('  download alone, bare InternetReadFile loop           %7.0f ms  %6.1f MB/s'
          % (med(bare_ms), size / 1e6 / (med(bare_ms) / 1000)))
    print('  download alone, HTTP_DownloadFile_Incremental        %7.0f ms' % med(inc_ms))
    pairs = [w / b for w, b in zip(web_ms, bare_ms) if b == b and b > 0]
    fetch = [w - d for w, d in zip(web_ms, disk_ms)]
    print('  web run / bare download: %.2fx (paired median; the run also checks and extracts)' % med(pairs))
    print('  web run less the disk run (download, token check): %.0f ms, %.2fx the bare download'
          % (med(fetch), med([f / b for f, b in zip(fetch, bare_ms) if b == b and b > 0])))
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""HTTP download throughput under Wine: a 100 MB file from nginx on loopback,
fetched by HTTP_DownloadFile_Incremental (file target, progress notifier with
message dispatch), by a bare InternetReadFile-and-write loop of the same
receive size and of 8 KiB, 64 KiB and 1 MiB in the same process (win_httpbench.exe), and by curl
natively. Prints medians, best runs and ratios only (goals: >= 0.9 of the bare loop,
stretch >= 0.5 of curl)."""
import os, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import servers
import wineenv as W

ROUNDS = int(os.environ.get('BENCH_ROUNDS', '5'))
SIZE = 100 * 1000 * 1000
MB = 1e6


def main():
    base = os.path.join(W.BUILD, 'bench-http')
    www = os.path.join(base, 'www')
    os.makedirs(www, exist_ok=True)
    src = os.path.join(www, 'big.bin')
    if not os.path.exists(src) or os.path.getsize(src) != SIZE:
        with open(src, 'wb') as f:
            for _ in range(SIZE // (1 << 20)):
                f.write(os.urandom(1 << 20))
            f.write(os.urandom(SIZE % (1 << 20)))
    # Downloads land in memory-backed storage where there is room for them, so
    # that the disk's write-back of one run does not slow the next one down.
    shm = '/dev/shm'
    if os.path.isdir(shm) and shutil.disk_usage(shm).free > 8 * SIZE:
        out = tempfile.mkdtemp(prefix='bench-http-', dir=shm)
    else:
        out = os.path.join(base, 'out')
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
    W.start()
    with servers.Nginx(www) as web:
        url = web.url('big.bin')
        res = os.path.join(base, 'result.txt')
        code, _ = W.run(W.helper('win_httpbench'), [url, W.winpath(out), W.winpath(res), str(ROUNDS)], timeout=1800)
        if code != 0:
            print('win_httpbench failed with exit code %d' % code)
            return 1
        runs = {}
        chunk = {}
        with open(res) as f:
            for line in f:
                kind, *kv = line.split()
                d = dict(x.split('=') for x in kv)
                if int(d['bytes']) != SIZE:
                    print('%s: %s bytes instead of %d' % (kind, d['bytes'], SIZE))
                    return 1
                runs.setdefault(kind, []).append(int(d['ms']) / 1000.0)
                chunk[kind] = int(d['chunk'])
        curl = []
        for _ in range(ROUNDS):
            t0 = time.monotonic()
            subprocess.run(['curl', '-s', '-o', os.path.join(out, 'curl.bin'), url], check=True, timeout=600)
            curl.append(time.monotonic() - t0)
        runs['curl'] = curl
    W.stop()
    # The machine is shared: the median shows the usual case, the best run
    # what each loop costs without interference.
    med = {k: SIZE / MB / statistics.median(v) for k, v in runs.items()}
    best = {k: SIZE / MB / min(v) for k, v in runs.items()}
    print('100 MB from nginx on loopback, %d rounds (MB/s, median and best):' % ROUNDS)
    for k, label in (('incremental', 'HTTP_DownloadFile_Incremental'), ('bare', 'bare InternetReadFile loop'),
                     ('bare8k', 'bare InternetReadFile loop'), ('bare64k', 'bare InternetReadFile loop'),
                     ('bare1024k', 'bare InternetReadFile loop'), ('curl', 'curl (native)')):
        c = (' (receive size %d)' % chunk[k]) if k in chunk else ''
        print('  %-32s %8.1f %8.1f%s' % (label, med[k], best[k], c))
    # Within a round the two loops run back to back: the median of the
    # per-round ratios is the least disturbed by the load of the machine.
    paired = statistics.median(b / i for i, b in zip(runs['incremental'], runs['bare']))
    for name, k, goal, extra in (
            ('the bare loop of the same receive size', 'bare', 'goal >= 0.9', ', %.2f per-round median' % paired),
            ('curl', 'curl', 'stretch >= 0.5', '')):
        print('  ratio to %s: %.2f median, %.2f best%s (%s)'
              % (name, med['incremental'] / med[k], best['incremental'] / best[k], extra, goal))
    print('  bare loop, receive size %d vs 8 KiB / 64 KiB / 1 MiB (median): %.2f / %.2f / %.2f'
          % (chunk['bare'], med['bare'] / med['bare8k'], med['bare'] / med['bare64k'], med['bare'] / med['bare1024k']))
    shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())

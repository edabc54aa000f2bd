#!/usr/bin/env python3
"""Payload checksum throughput on a ~40 MB setup-like file versus a plain
32-bit word sum over the same file, and the size of the stub executable."""
import os, subprocess, sys, tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
TOOL = os.path.join(ROOT, 'build', 'native', 'native_checksum')
STUB = os.path.join(ROOT, 'build', 'win32', 'stub.exe')


def main():
    if not os.path.exists(TOOL):
        print('native_checksum is not built (make all)')
        return 1
    with tempfile.TemporaryDirectory(prefix='bench-checksum-') as d:
        path = os.path.join(d, 'setup.bin')
        # Under the 50 MiB limit, so the whole file is summed.
        with open(path, 'wb') as f:
            for _ in range(40):
                f.write(os.urandom(1 << 20))
        p = subprocess.run([TOOL, path], capture_output=True, text=True)
        sys.stdout.write(p.stdout)
        sys.stderr.write(p.stderr)
        if p.returncode:
            return p.returncode
    if os.path.exists(STUB):
        print('stub.exe size: %d bytes' % os.path.getsize(STUB))
    else:
        print('stub.exe size: (not built)')
    return 0


if __name__ == '__main__':
    sys.exit(main())

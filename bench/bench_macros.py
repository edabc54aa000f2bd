#!/usr/bin/env python3
"""Macro expansion cost: a typical path, a plain text, a hostile 100 KB text."""
import os, subprocess, sys

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'build', 'native', 'native_macros')


def main():
    if not os.path.exists(TOOL):
        print('native_macros is not built (make all)')
        return 1
    p = subprocess.run([TOOL], capture_output=True, text=True)
    sys.stdout.write(p.stdout)
    sys.stderr.write(p.stderr)
    return p.returncode


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""make bench: runs every bench/bench_*.py in turn; each prints its own figures."""
import glob, os, subprocess, sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'e2e'))
rc = 0
for script in sorted(glob.glob(os.path.join(here, 'bench_*.py'))):
    print('== %s' % os.path.basename(script), flush=True)
    rc |= subprocess.call([sys.executable, script])
sys.exit(1 if rc else 0)

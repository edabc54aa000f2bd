#!/usr/bin/env python3
"""Size of stub.exe and what takes the space, by module, from the linker map."""
import os, subprocess, sys

root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
sys.exit(subprocess.call([sys.executable, os.path.join(root, 'tools', 'scripts', 'size_report.py'),
                          os.path.join(root, 'build', 'win32', 'stub.map')]))

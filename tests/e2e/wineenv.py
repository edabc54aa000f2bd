"""Wine test environment shared by the end-to-end tests, demo and benchmarks.

One Xvfb and one `wineboot` per run: `start()` brings both up (idempotent) and
exports DISPLAY / WINEPREFIX into os.environ so that every later Wine call of
the run shares them.

Two kinds of prefix, chosen by STUB_WINEARCH: `win32` (default, build/wine) is a
plain 32-bit Windows; `win64` (build/wine64) is a 64-bit Windows where the
32-bit stub runs under WoW64, with its own system folder (syswow64 behind
"C:\windows\system32"), "Program Files (x86)" and the 32-bit registry view.
STUB_WINEPREFIX overrides the folder. STUB_WINEPOSE (winxp, win7, win10, ...)
makes the prefix pose as that Windows version for the run; a fresh prefix says
Windows 7. Every Wine program is started through `WINE` (or `command()`), so
the choice holds everywhere.
"""
import atexit, os, re, shutil, subprocess, sys, tempfile, time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BUILD = os.path.join(ROOT, 'build')
WIN32 = os.path.join(BUILD, 'win32')
NATIVE = os.path.join(BUILD, 'native')
STUB = os.path.join(WIN32, 'stub.exe')
STUBPACK = os.path.join(NATIVE, 'stubpack')
ARCH = os.environ.get('STUB_WINEARCH', 'win32')
if ARCH not in ('win32', 'win64'):
    raise SystemExit('STUB_WINEARCH must be win32 or win64, not %r' % ARCH)
WOW64 = ARCH == 'win64'
PREFIX = os.environ.get('STUB_WINEPREFIX', os.path.join(BUILD, 'wine64' if WOW64 else 'wine'))


def _loader():
    """The Wine loader for the prefix kind. /usr/bin/wine prefers the 32-bit
    loader, which cannot boot a 64-bit prefix nor run its 64-bit system
    programs; the 64-bit loader hands 32-bit programs on to the 32-bit one."""
    if not WOW64:
        return 'wine'
    for cand in ('/usr/lib/wine/wine64', shutil.which('wine64')):
        if cand and os.access(cand, os.X_OK):
            return cand
    raise SystemExit('STUB_WINEARCH=win64 needs the wine64 package (make deps)')


WINE = _loader()
WINESERVER = 'wineserver'

# What a 32-bit program sees. Under WoW64 "C:\windows\system32" is redirected
# to syswow64 for it, and HKLM\Software is its Wow6432Node view.
WINDIR = 'C:\\windows'
SYSTEM_DIR = WINDIR + '\\system32'
CMD = WINDIR + '\\syswow64\\cmd.exe' if WOW64 else 'cmd'  # the 32-bit command interpreter

# The Windows versions a run can pose as, per prefix kind. Wine 8's winecfg
# refuses "winxp" and "win98" in a 64-bit prefix (32-bit XP never ran WoW64);
# XP there is XP x64 (5.2), "winxp64".
POSES = {'win32': ('winxp', 'win7', 'win10'), 'win64': ('winxp', 'winxp64', 'win7', 'win10')}
XP_POSE = 'winxp64' if WOW64 else 'winxp'
DEFAULT_POSE = 'win7'  # what a fresh prefix says
POSED = bool(os.environ.get('STUB_WINEPOSE'))  # a run that poses on purpose (the matrix)
POSE = os.environ.get('STUB_WINEPOSE', '') or DEFAULT_POSE


def version_dependent(obj):
    """Marks a test method or class whose result depends on the Windows version
    Wine poses as or on the prefix kind: the matrix runs it under every pose."""
    obj.VERSION_DEPENDENT = True
    return obj

_xvfb = None
_started = False


def helper(name):
    """Path of a Win32 test helper built from tests/helpers or tests/win."""
    return os.path.join(WIN32, name + '.exe')


def command(exe, args=()):
    """argv that starts a Windows program (or a Wine built-in such as cmd) in the prefix."""
    return [WINE, exe] + [str(a) for a in args]


def system_dir_linux():
    """The Linux folder behind a 32-bit program's system folder."""
    return os.path.join(PREFIX, 'drive_c', 'windows', 'syswow64' if WOW64 else 'system32')


def pose_unavailable(version, arch=ARCH):
    """Why a prefix kind cannot pose as `version`, or None when it can."""
    if arch != 'win64':
        return None
    if version == 'winxp':
        return ("Wine 8's winecfg refuses winxp in a 64-bit prefix (32-bit XP, 5.1, had no WoW64); "
                "XP there is XP x64 (winxp64, 5.2)")
    if version in ('win98', 'win95', 'winme', 'win2k', 'nt40'):
        return "Wine 8's winecfg refuses %s in a 64-bit prefix: it had no 64-bit edition" % version
    return None


def set_pose(version):
    """Make the whole prefix pose as a Windows version (winecfg -v)."""
    why = pose_unavailable(version)
    if why:
        raise RuntimeError(why)
    p = subprocess.run(command('winecfg', ['-v', version]), env=base_env(), capture_output=True, timeout=120)
    if p.returncode != 0:
        raise RuntimeError('winecfg -v %s failed (%d): %s' % (version, p.returncode, p.stderr.decode('latin-1')))


def process_args():
    """(pid, argv) of every process of this machine, argv as text; processes
    that end while being read are left out."""
    out = []
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                raw = f.read()
        except OSError:
            continue
        out.append((int(pid), [a.decode('latin-1') for a in raw.split(b'\0') if a]))
    return out


def process_memory_kib(pid):
    """(VmHWM, VmRSS) of a process in KiB; (0, 0) when it has ended."""
    try:
        with open('/proc/%d/status' % pid) as f:
            st = f.read()
    except OSError:
        return 0, 0
    hwm = re.search(r'VmHWM:\s+(\d+)', st)
    rss = re.search(r'VmRSS:\s+(\d+)', st)
    return int(hwm.group(1)) if hwm else 0, int(rss.group(1)) if rss else 0


def winpath(path):
    """Linux path -> the Z: path Wine shows to programs."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def base_env():
    env = dict(os.environ)
    env.update(WINEPREFIX=PREFIX, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=',
               WINEARCH=ARCH)
    return env


def start():
    """Start Xvfb and boot the prefix once per process."""
    global _xvfb, _started
    if _started:
        return
    if not os.environ.get('STUB_KEEP_DISPLAY') or not os.environ.get('DISPLAY'):
        r, w = os.pipe()
        _xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                                 pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        num = b''
        while not num.endswith(b'\n'):
            ch = os.read(r, 1)
            if not ch:
                raise RuntimeError('Xvfb did not start')
            num += ch
        os.close(r)
        os.environ['DISPLAY'] = ':' + num.decode().strip()
        atexit.register(stop)
    env = base_env()
    os.environ.update({k: env[k] for k in ('WINEPREFIX', 'WINEDEBUG', 'WINEDLLOVERRIDES', 'WINEARCH')})
    fresh = not os.path.exists(os.path.join(PREFIX, 'system.reg'))
    subprocess.run(command('wineboot', ['-u' if not fresh else '-i']), env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    # No window manager under Xvfb: let Wine draw its own title bars.
    reg('add', r'HKCU\Software\Wine\X11 Driver', '/v', 'Managed', '/t', 'REG_SZ', '/d', 'N', '/f')
    # Every run sets its pose: an earlier run may have left the prefix in another.
    set_pose(POSE)
    _started = True


def stop():
    global _xvfb
    subprocess.run([WINESERVER, '-k'], env=base_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if _xvfb:
        _xvfb.terminate()
        try:
            _xvfb.wait(5)
        except subprocess.TimeoutExpired:
            _xvfb.kill()
        _xvfb = None


def reg(*args, view=32):
    """Run `reg ARGS`; returns the CompletedProcess. view=32 is the registry the
    32-bit stub sees (HKLM\\Software\\Wow6432Node under WoW64), view=64 the
    machine's own, where 64-bit Windows keeps e.g. the registered owner (one and
    the same in a 32-bit prefix)."""
    flag = ['/reg:%d' % view] if WOW64 and args and args[0].lower() in ('add', 'query', 'delete') else []
    return subprocess.run(command('reg', list(args) + flag), env=base_env(), capture_output=True, timeout=60)


def run(exe, args=(), timeout=60, env=None, cwd=None, check_timeout=True):
    """Run a Windows program to its end; returns (exit code, elapsed seconds).

    `args` are passed as separate argv items (Wine quotes them as needed); pass a
    single preformatted string through run_cmdline for exact command lines."""
    e = base_env()
    if env:
        e.update(env)
    t0 = time.monotonic()
    p = subprocess.run(command(exe, args), env=e, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout)
    return p.returncode, time.monotonic() - t0


def spawn(exe, args=(), env=None, cwd=None):
    """Start a Windows program in the background; returns the Popen."""
    e = base_env()
    if env:
        e.update(env)
    return subprocess.Popen(command(exe, args), env=e, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def wait_for_file(path, timeout=30):
    t0 = time.monotonic()
    while time.monotonic() - t0 < timeout:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def wait_for_file_gone(path, timeout=30):
    t0 = time.monotonic()
    while time.monotonic() - t0 < timeout:
        if not os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


class DebugViewer:
    """The ".ZDebug." viewer helper: collects every debug chunk the stub sends.

    `text()` is everything received; `chunks()` the length of each chunk."""

    def __init__(self, workdir):
        self.out = os.path.join(workdir, 'debug.txt')
        self.proc = None

    def __enter__(self):
        for p in (self.out, self.out + '.chunks', self.out + '.ready', self.out + '.stop'):
            if os.path.exists(p):
                os.remove(p)
        self.proc = spawn(helper('dbgview'), [winpath(self.out)])
        if not wait_for_file(self.out + '.ready', 60):
            raise RuntimeError('debug viewer did not start')
        return self

    def close(self):
        if self.proc and self.proc.poll() is None:
            open(self.out + '.stop', 'w').close()
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.proc = None

    def __exit__(self, *a):
        self.close()

    def text(self):
        with open(self.out, 'rb') as f:
            return f.read().decode('latin-1')

    def chunks(self):
        with open(self.out + '.chunks') as f:
            return [int(x) for x in f.read().split()]


def temp_dir(tag='e2e'):
    """A fresh folder under build/e2e (visible to Wine through Z:)."""
    base = os.path.join(BUILD, 'e2e')
    os.makedirs(base, exist_ok=True)
    return tempfile.mkdtemp(prefix=tag + '-', dir=base)


def wine_temp():
    """The Linux path of Wine's %TEMP% in the prefix."""
    users = os.path.join(PREFIX, 'drive_c', 'users')
    for u in os.listdir(users):
        t = os.path.join(users, u, 'AppData', 'Local', 'Temp')
        if u != 'Public' and os.path.isdir(t):
            return t
    return os.path.join(users, os.environ.get('USER', 'root'), 'Temp')


def stubpack(*args, check=True):
    p = subprocess.run([STUBPACK] + list(args), capture_output=True, text=True)
    if check and p.returncode != 0:
        raise RuntimeError('stubpack %s failed: %s' % (' '.join(args), p.stderr))
    return p

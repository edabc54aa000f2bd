"""Wine test environment shared by the end-to-end tests, demo and benchmarks.

One Xvfb and one `wineboot` per run: `start()` brings both up (idempotent) and
exports DISPLAY / WINEPREFIX into os.environ so that every later `wine` call of
the run shares them. The prefix lives in build/wine of the checkout.
"""
import atexit, os, shutil, subprocess, sys, tempfile, time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BUILD = os.path.join(ROOT, 'build')
WIN32 = os.path.join(BUILD, 'win32')
NATIVE = os.path.join(BUILD, 'native')
STUB = os.path.join(WIN32, 'stub.exe')
STUBPACK = os.path.join(NATIVE, 'stubpack')
PREFIX = os.environ.get('STUB_WINEPREFIX', os.path.join(BUILD, 'wine'))

_xvfb = None
_started = False


def helper(name):
    """Path of a Win32 test helper built from tests/helpers or tests/win."""
    return os.path.join(WIN32, name + '.exe')


def winpath(path):
    """Linux path -> the Z: path Wine shows to programs."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def base_env():
    env = dict(os.environ)
    env.update(WINEPREFIX=PREFIX, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=',
               WINEARCH='win32')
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
    subprocess.run(['wineboot', '-u' if not fresh else '-i'], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    # No window manager under Xvfb: let Wine draw its own title bars.
    reg('add', r'HKCU\Software\Wine\X11 Driver', '/v', 'Managed', '/t', 'REG_SZ', '/d', 'N', '/f')
    _started = True


def stop():
    global _xvfb
    subprocess.run(['wineserver', '-k'], env=base_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if _xvfb:
        _xvfb.terminate()
        try:
            _xvfb.wait(5)
        except subprocess.TimeoutExpired:
            _xvfb.kill()
        _xvfb = None


def reg(*args):
    """Run `wine reg ARGS` and return its CompletedProcess."""
    return subprocess.run(['wine', 'reg'] + list(args), env=base_env(), capture_output=True, timeout=60)


def run(exe, args=(), timeout=60, env=None, cwd=None, check_timeout=True):
    """Run a Windows program to its end; returns (exit code, elapsed seconds).

    `args` are passed as separate argv items (Wine quotes them as needed); pass a
    single preformatted string through run_cmdline for exact command lines."""
    e = base_env()
    if env:
        e.update(env)
    t0 = time.monotonic()
    p = subprocess.run(['wine', exe] + list(args), env=e, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout)
    return p.returncode, time.monotonic() - t0


def spawn(exe, args=(), env=None, cwd=None):
    """Start a Windows program in the background; returns the Popen."""
    e = base_env()
    if env:
        e.update(env)
    return subprocess.Popen(['wine', exe] + list(args), env=e, cwd=cwd, stdout=subprocess.DEVNULL,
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

"""Process discovery under Wine posing as Windows 7, XP, 98 and 10 (once with a
CSV-printing tasklist.exe in the system folder, once with Wine's own, which
prints nothing): lookups by path, the main window, post, close, quit,
terminate, the wait for a process end, the window wait and the console runner.

Two copies of the fake product run as "app.exe" from different folders, so a
lookup that goes by file name alone would hit the wrong one."""
import os, shutil, subprocess, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv
from wineenv import helper, winpath

WM_CLOSE, WM_QUIT, WM_USER = 16, 18, 1024


def probe(*args, env=None, timeout=120):
    """Run procprobe; returns its key=value lines as a dict (raw text under '')."""
    e = wineenv.base_env()
    if env:
        e.update(env)
    p = subprocess.run(wineenv.command(helper('procprobe'), args), env=e, capture_output=True,
                       timeout=timeout)
    text = p.stdout.decode('latin-1').replace('\r\n', '\n')
    out = {'': text, 'rc': p.returncode}
    for line in text.split('\n'):
        if '=' in line and not line.startswith('--'):
            k, v = line.split('=', 1)
            out.setdefault(k, v)
    return out


def poll(check, timeout=60):
    """Poll check() until it is true or timeout seconds pass; returns its last value."""
    import time
    t0 = time.monotonic()
    while True:
        v = check()
        if v or time.monotonic() - t0 > timeout:
            return v
        time.sleep(0.05)


def read(path):
    try:
        with open(path, 'rb') as f:
            return f.read().decode('latin-1')
    except OSError:
        return ''


class Product:
    """One running fake product: `with Product(exe, dir, 'A', ...) as p`."""

    def __init__(self, exe, workdir, tag, *switches):
        self.exe, self.tag = exe, tag
        self.files = {k: os.path.join(workdir, '%s.%s' % (tag, k)) for k in ('ready', 'marker', 'log', 'quit')}
        for f in self.files.values():
            if os.path.exists(f):
                os.remove(f)
        self.args = ['/%s=%s' % (k if k != 'quit' else 'quitfile', winpath(v)) for k, v in self.files.items()]
        self.args += ['/life=90000'] + list(switches)
        self.proc = None

    def __enter__(self):
        self.proc = wineenv.spawn(self.exe, self.args)
        if not wineenv.wait_for_file(self.files['ready'], 60):
            raise RuntimeError('fake product %s did not start' % self.tag)
        info = dict(l.split('=', 1) for l in read(self.files['ready']).split() if '=' in l)
        self.pid, self.hwnd = int(info['pid']), int(info['hwnd'])
        return self

    def ended(self, timeout=60):
        try:
            self.proc.wait(timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def running(self):
        return self.proc.poll() is None

    def marker(self):
        return read(self.files['marker'])

    def log(self):
        return read(self.files['log'])

    def __exit__(self, *a):
        if self.running():
            open(self.files['quit'], 'w').close()
            if not self.ended(20):
                self.proc.kill()
                self.proc.wait(10)


class PosedLookups:
    """The cases every pose runs; subclasses name the pose and what it means.

    A run that poses on purpose (STUB_WINEPOSE) keeps only the class of its pose."""
    VERSION_DEPENDENT = True
    POSE = 'win7'
    FAMILY = 'nt'
    WINDOWLESS_RUNNING = '0'  # the NT family finds running programs through their windows
    ENV = {}

    @classmethod
    def setUpClass(cls):
        why = wineenv.pose_unavailable(cls.POSE)
        if why:
            raise unittest.SkipTest(why)
        if wineenv.POSED and cls.POSE != wineenv.POSE:
            raise unittest.SkipTest('this run poses as %s' % wineenv.POSE)
        wineenv.start()
        cls.addClassCleanup(wineenv.set_pose, wineenv.POSE)  # back to the run's pose
        wineenv.set_pose(cls.POSE)
        cls.dir = wineenv.temp_dir('proc-' + cls.POSE)
        cls.exe = {}
        for tag in ('A', 'B', 'C'):
            os.makedirs(os.path.join(cls.dir, tag))
            cls.exe[tag] = os.path.join(cls.dir, tag, 'app.exe')
            shutil.copy(helper('fakeproduct'), cls.exe[tag])
        cls.path = {tag: winpath(exe) for tag, exe in cls.exe.items()}
        cls.missing = winpath(os.path.join(cls.dir, 'missing', 'app.exe'))

    def probe(self, *args, **kw):
        env = dict(self.ENV)
        env.update(kw.pop('env', {}))
        return probe(*args, env=env, **kw)

    def product(self, tag, *switches):
        return Product(self.exe[tag], self.dir, tag, *switches)

    def test_pose(self):
        self.assertEqual(self.probe('family')['family'], self.FAMILY)

    def test_lookups_tell_same_named_programs_apart(self):
        with self.product('A', '/tools=2') as a, self.product('B') as b:
            r = self.probe('findall', 1, self.path['A'], self.path['B'], self.missing, ' "%s" ' % self.path['B'],
                           'app.exe')
            for method in ('snapshot', 'module', 'window', 'list'):
                with self.subTest(method=method):
                    self.assertEqual(int(r[method + '_0']), a.pid)
                    self.assertEqual(int(r[method + '_1']), b.pid)
                    self.assertEqual(int(r[method + '_2']), 0)
                    self.assertEqual(int(r[method + '_3']), b.pid)  # quotes and blanks around the path
                    self.assertEqual(int(r[method + '_4']), 0)  # a bare name proves no file
            # Without byPathOnly a bare file name finds one of the two.
            r = self.probe('findall', 0, 'app.exe')
            for method in ('snapshot', 'module', 'window', 'list'):
                self.assertIn(int(r[method + '_0']), (a.pid, b.pid), method)
            # The main window: the owner of the tool windows, of the right copy.
            for p in (a, b):
                m = self.probe('main', self.path[p.tag], 1)
                self.assertEqual((int(m['pid']), int(m['hwnd'])), (p.pid, p.hwnd), p.tag)
            self.assertEqual(int(self.probe('main', self.missing, 1)['hwnd']), 0)

    def test_terminate_hits_only_the_named_file(self):
        with self.product('A') as a, self.product('B') as b:
            self.assertEqual(self.probe('terminate', self.path['B'], 1)['ok'], '1')
            self.assertTrue(b.ended())
            self.assertEqual(b.marker(), '')  # terminated, not ended by itself
            self.assertTrue(a.running())
            self.assertEqual(self.probe('running', self.path['A'], 1)['running'], '1')
            self.assertEqual(self.probe('running', self.path['B'], 1)['running'], '0')
            self.assertEqual(self.probe('terminate', self.path['B'], 1)['ok'], '0')
            self.assertEqual(self.probe('terminate', self.path['A'], 1)['ok'], '1')
            self.assertTrue(a.ended())

    def test_close_honoured_or_ignored_and_quit(self):
        with self.product('A') as a, self.product('B', '/ignoreclose', '/tools=1') as b:
            self.assertEqual(self.probe('close', self.path['B'], 1)['found'], '1')
            self.assertTrue(poll(lambda: 'msg=%d wp=15 lp=255' % WM_CLOSE in b.log()), b.log())
            self.assertEqual(a.log(), '')  # the other app.exe got nothing
            self.assertEqual(self.probe('close', self.path['A'], 1)['found'], '1')
            self.assertTrue(a.ended())
            self.assertIn('end=close', a.marker())
            self.assertTrue(b.running())
            self.assertEqual(self.probe('quit', self.path['B'], 1)['found'], '1')
            self.assertTrue(b.ended())
            self.assertIn('end=quit', b.marker())
            self.assertIn('msg=%d wp=15 lp=255' % WM_QUIT, b.log())
            self.assertEqual(self.probe('close', self.path['B'], 1)['found'], '0')

    def test_post_message(self):
        with self.product('A') as a, self.product('B') as b:
            self.assertEqual(self.probe('post', self.path['A'], 1, WM_USER + 5, 7, 9)['found'], '1')
            self.assertTrue(poll(lambda: 'msg=%d wp=7 lp=9' % (WM_USER + 5) in a.log()), a.log())
            self.assertEqual(b.log(), '')
            self.assertEqual(self.probe('post', self.missing, 1, WM_USER + 5, 7, 9)['found'], '0')

    def test_wait_for_process_end(self):
        self.assertEqual(self.probe('wait', self.missing, 0, 1)['ended'], '1')
        with self.product('A') as a, self.product('B') as b:
            env = dict(wineenv.base_env(), **self.ENV)
            waiters = {p.tag: subprocess.Popen(wineenv.command(helper('procprobe'), ['wait', self.path[p.tag], 0, 1]),
                                               env=env, stdout=subprocess.PIPE) for p in (a, b)}
            try:
                # A wait with a time limit gives up while the process runs.
                self.assertEqual(self.probe('wait', self.path['A'], 300, 1)['ended'], '0')
                # Each wait ends with its own process: B first, A still waited for.
                for p, other in ((b, a), (a, None)):
                    self.assertIsNone(waiters[p.tag].poll())
                    open(p.files['quit'], 'w').close()
                    out = waiters[p.tag].communicate(timeout=60)[0].decode('latin-1')
                    self.assertIn('ended=1', out)
                    self.assertIn('end=quitfile', p.marker())  # written just before it ended
                    if other:
                        self.assertTrue(other.running())
                        self.assertIsNone(waiters[other.tag].poll())
            finally:
                for w in waiters.values():
                    if w.poll() is None:
                        w.kill()
                        w.wait(10)

    def test_running_and_windowless_program(self):
        with self.product('C', '/nowindow') as c:
            self.assertEqual(self.probe('running', self.path['C'], 1)['running'], self.WINDOWLESS_RUNNING)
            self.assertEqual(self.probe('running', ' "%s"' % self.path['C'], 0)['running'], self.WINDOWLESS_RUNNING)
            self.assertTrue(c.running())
        with self.product('A', '/hidden', '/tools=1') as a:
            self.assertEqual(self.probe('running', ' "%s" ' % self.path['A'])['running'], '1')
            self.assertEqual(int(self.probe('main', self.path['A'], 1)['hwnd']), a.hwnd)
        self.assertEqual(self.probe('running', self.missing)['running'], '0')


class Windows7Test(PosedLookups, unittest.TestCase):
    POSE, FAMILY = 'win7', 'nt'


class WindowsXPTest(PosedLookups, unittest.TestCase):
    POSE, FAMILY = wineenv.XP_POSE, 'nt'  # XP x64 in a WoW64 prefix


class Windows98Test(PosedLookups, unittest.TestCase):
    POSE, FAMILY, WINDOWLESS_RUNNING = 'win98', 'older', '1'


class Windows10OwnTasklistTest(PosedLookups, unittest.TestCase):
    """Wine's tasklist prints nothing: the main window comes from the fallback."""
    POSE, FAMILY = 'win10', 'newnt'

    def test_main_window_through_the_fallback(self):
        with self.product('A') as a:
            with wineenv.DebugViewer(self.dir) as v:
                m = self.probe('main', self.path['A'], 1)
                v.close()
                self.assertIn('tasklist gave no rows', v.text())
            self.assertEqual(int(m['hwnd']), a.hwnd)


class Windows10CsvTasklistTest(PosedLookups, unittest.TestCase):
    """A CSV tasklist.exe in the system folder: the main window comes from its rows."""
    POSE, FAMILY = 'win10', 'newnt'

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tasklist = os.path.join(wineenv.system_dir_linux(), 'tasklist.exe')
        saved = os.path.join(cls.dir, 'tasklist.exe.saved')
        shutil.copy2(cls.tasklist, saved)
        cls.addClassCleanup(shutil.copy2, saved, cls.tasklist)
        shutil.copy(helper('tasklistcsv'), cls.tasklist)
        cls.listlog = os.path.join(cls.dir, 'tasklist.log')
        # Wine prefers its built-in tasklist unless told to load the file.
        cls.ENV = {'WINEDLLOVERRIDES': wineenv.base_env()['WINEDLLOVERRIDES'] + ';tasklist.exe=n',
                   'TASKLIST_CSV_LOG': winpath(cls.listlog)}

    def test_main_window_from_the_list_rows(self):
        with self.product('A') as a, self.product('B') as b:
            if os.path.exists(self.listlog):
                os.remove(self.listlog)
            with wineenv.DebugViewer(self.dir) as v:
                m = self.probe('main', self.path['B'], 1)
                v.close()
                self.assertNotIn('tasklist gave no rows', read(v.out))
            self.assertEqual((int(m['pid']), int(m['hwnd'])), (b.pid, b.hwnd))
            self.assertEqual(read(self.listlog), 'ran /FO csv\r\n')

    def test_empty_list_falls_back(self):
        with self.product('A') as a:
            with wineenv.DebugViewer(self.dir) as v:
                m = self.probe('main', self.path['A'], 1, env={'TASKLIST_CSV_MODE': 'empty'})
                v.close()
                self.assertIn('tasklist gave no rows (exit 1)', v.text())
            self.assertEqual(int(m['hwnd']), a.hwnd)


class ConsoleRunnerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wineenv.start()
        cls.dir = wineenv.temp_dir('proc-run')

    def test_output_error_and_exit_code(self):
        cases = [
            ('/c echo hello', '1', '0', 'hello', ''),
            ('/c echo oops 1>&2 & exit 3', '0', '3', '', 'oops'),
        ]
        for params, ok, code, out, err in cases:
            with self.subTest(params=params):
                r = probe('run', 'cmd.exe', params)
                self.assertEqual((r['ok'], r['exit']), (ok, code))
                text = r['']
                self.assertEqual(text.split('--out--\n', 1)[1].split('--err--\n')[0].strip(), out)
                self.assertEqual(text.split('--err--\n', 1)[1].split('--end--')[0].strip(), err)

    def test_large_output_arrives_whole(self):
        data = ''.join('line %06d of the captured output\r\n' % i for i in range(4000))  # about 140 KB
        path = os.path.join(self.dir, 'big.txt')
        with open(path, 'w', newline='') as f:
            f.write(data)
        for env in ({}, {'PROBE_CALLBACK': '1'}):
            with self.subTest(callback=bool(env)):
                r = probe('run', 'cmd.exe', '/c type ' + winpath(path), env=env)
                self.assertEqual(r['ok'], '1')
                got = r[''].split('--out--\n', 1)[1].split('--err--\n')[0]
                self.assertEqual(got, data.replace('\r\n', '\n'))
                if env:
                    self.assertGreater(int(r['pieces']), 1)

    def test_start_failures(self):
        r = probe('run', r'C:\no such folder\missing.exe', '-x')
        self.assertEqual((r['ok'], r['exit']), ('0', '21'))
        self.assertIn(r' --- "C:\no such folder\missing.exe" -x', r[''])
        r = probe('runlong', 40000)
        self.assertEqual((r['ok'], r['exit'], r['pieces']), ('0', '21', '1'))
        self.assertIn('--err--\nCommand line is too long--end--', r[''])

    def test_callback_stops_the_program(self):
        r = probe('runstop', winpath(helper('fakeproduct')),
                  '/nowindow /life=60000')
        self.assertEqual((r['ok'], r['exit']), ('0', '255'))
        self.assertIn('started pid=', r[''])

    def test_wait_while_window_exists(self):
        self.assertEqual(probe('waitwnd', 'ProcTest.None', 'Nothing')['done'], '1')
        with Product(helper('fakeproduct'), self.dir, 'W', '/class=ProcTest.Wait', '/title=Wait here') as w:
            waiter = subprocess.Popen(wineenv.command(helper('procprobe'), ['waitwnd', 'ProcTest.Wait', 'Wait here']),
                                      env=wineenv.base_env(), stdout=subprocess.PIPE)
            try:
                # Another title of the same class is not waited for.
                self.assertEqual(probe('waitwnd', 'ProcTest.Wait', 'Other')['done'], '1')
                self.assertIsNone(waiter.poll())
                open(w.files['quit'], 'w').close()
                out = waiter.communicate(timeout=60)[0].decode('latin-1')
            finally:
                if waiter.poll() is None:
                    waiter.kill()
            self.assertIn('done=1', out)
            self.assertIn('end=quitfile', w.marker())


if __name__ == '__main__':
    unittest.main()

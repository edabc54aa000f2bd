"""The agent installs an update under Wine: a fake product runs from the folder
that [Directories] TargetDir names, the information file offers a higher
version, the update setup (stub.exe around the fake engine) is served by nginx.
Each shut-down method, the engine's command line, the version record, the
deletion of the setup file, the restart of the product and the run log."""
import os, shutil, subprocess, sys, threading, time, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv as W
from servers import Nginx
from test_winbase import parse_kv

try:
    import robot as R
except ImportError:
    R = None

TOKEN = 'Zq7-agent-token'
TEXTS = {
    's11': 'A new version of PROG_NAME is ready.<P>', 's12': 'Download it now?', 's13': 'Download it now (and install)?',
    's14': 'Install PROG_NAME now?', 's15': 'Please close PROG_NAME to go on.', 's16': 'PROG_NAME is up to date.<P>',
    's17': 'Start PROG_NAME again?', 's18': 'It will be downloaded now.', 's19': 'It will be downloaded and installed.',
    's20': 'PROG_NAME will be installed now.',
}


def wine_pids(linux_path):
    """Identifiers of the processes running the given program. A Wine process
    shows its program as its first argument, by Linux or by Windows path, so
    the last three path parts are compared."""
    tail = '/'.join(linux_path.replace('\\', '/').lower().split('/')[-3:])
    return [pid for pid, argv in W.process_args()
            if argv and argv[0].strip('"').replace('\\', '/').lower().endswith(tail)]


class Product:
    """The fake product started from the product folder; remembers when it ended."""

    def __init__(self, folder, *extra):
        self.folder = folder
        self.exe = os.path.join(folder, 'Product.exe')
        self.marker = os.path.join(folder, 'marker.txt')
        self.ready = os.path.join(folder, 'ready.txt')
        self.quitfile = os.path.join(folder, 'quit.now')
        self.log = os.path.join(folder, 'product-log.txt')
        for p in (self.marker, self.ready, self.quitfile, self.log):
            if os.path.exists(p):
                os.remove(p)
        args = ['/ready=' + W.winpath(self.ready), '/marker=' + W.winpath(self.marker), '/log=' + W.winpath(self.log),
                '/quitfile=' + W.winpath(self.quitfile), '/life=300000'] + list(extra)
        self.proc = W.spawn(self.exe, args)
        self.ended_at = None
        threading.Thread(target=self._watch, daemon=True).start()
        if not W.wait_for_file(self.ready, 60):
            raise RuntimeError('the fake product did not start')

    def _watch(self):
        self.proc.wait()
        self.ended_at = time.time()

    def end(self):
        open(self.quitfile, 'w').close()

    def reason(self):
        if not os.path.exists(self.marker):
            return None
        with open(self.marker) as f:
            return dict(l.strip().split('=', 1) for l in f if '=' in l).get('end')

    def messages(self):
        if not os.path.exists(self.log):
            return ''
        with open(self.log) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.end()
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def read_engine_report(path):
    """The fake engine's report as {key: first value}."""
    out = {}
    with open(path, 'rb') as f:
        for line in f.read().decode('latin-1').splitlines():
            k, _, v = line.partition('=')
            out.setdefault(k, v)
    return out


def end_products(products, folder):
    """Ends the products a test started, then any the agent started again: those
    run without switches, so they are ended by their identifiers."""
    for p in products:
        p.stop()
    for pid in wine_pids(os.path.join(folder, 'Product.exe')):
        try:
            os.kill(pid, 9)
        except OSError:
            pass


class UpdateRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        W.start()
        cls.root = W.temp_dir('update')
        cls.srv = os.path.join(cls.root, 'srv')
        os.makedirs(os.path.join(cls.srv, 'upd'))
        cls.nginx = Nginx(cls.srv).start()
        # the update setups: the fake engine behind stub.exe, with this agent's token and with another one
        for name, token in (('ProductSetup.exe', TOKEN), ('OtherSetup.exe', 'another-build')):
            W.stubpack('build', '--stub', W.STUB, '-o', os.path.join(cls.root, name), '--agent-token', token,
                       '--as', 'Engine.exe', '--main', 'Engine.exe', W.helper('fakeengine'))

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()

    def setUp(self):
        self.dir = W.temp_dir('upd')
        self.agent = os.path.join(self.dir, 'agent')
        self.prod = os.path.join(self.dir, 'Prod Folder')
        os.makedirs(self.agent)
        os.makedirs(self.prod)
        W.stubpack('build', '--stub', W.STUB, '-o', os.path.join(self.agent, 'Agent.exe'), '--is-agent', '--run-log',
                   '--agent-url', self.nginx.url(''), '--info-file', 'Product.info', '--agent-exe', 'Agent.exe',
                   '--agent-token', TOKEN, W.helper('fakeengine'))
        shutil.copy(W.helper('updateprobe'), os.path.join(self.agent, 'updateprobe.exe'))
        shutil.copy(W.helper('fakeproduct'), os.path.join(self.prod, 'Product.exe'))
        self.report = os.path.join(self.dir, 'engine.txt')
        self.products = []
        self.setup_name = 'ProductSetup.exe'

    def tearDown(self):
        probe = getattr(self, 'probe', None)
        if probe is not None and probe.poll() is None:  # a test that failed while the probe waited
            probe.kill()
            probe.wait()
        self.probe = None
        end_products(self.products, self.prod)

    # ---- fixture files ----

    def write_ini(self, path, sections):
        lines = []
        for name, values in sections.items():
            lines.append('[%s]' % name)
            lines += ['%s=%s' % kv for kv in values.items()]
        with open(path, 'wb') as f:
            f.write(('\r\n'.join(lines) + '\r\n').encode('latin-1'))

    def read_ini_value(self, path, key):
        with open(path, 'rb') as f:
            for line in f.read().decode('latin-1').splitlines():
                if line.startswith(key + '='):
                    return line.split('=', 1)[1]
        return None

    def fixture(self, method, running='<InstallDir>\\Product.exe', setup=None, **flags):
        setup = setup or self.setup_name
        shutil.copy(os.path.join(self.root, setup), os.path.join(self.srv, 'upd', setup))
        self.write_ini(os.path.join(self.agent, 'Product.original'), {
            'OriginalSetup': {'VersionOriginal': '100', 'ProgramName': 'Product'},
            'Directories': {'TargetDir': W.winpath(self.prod)},
            'AutoUpdate': TEXTS,
        })
        new = {'DownloadURL_UPDATE': self.nginx.url('upd').rstrip('/'), 'NameOfUpdateFile': setup,
               'ProgramName': 'Product', 'VersionNew': '200', 'RunningProcess': running, 'ShutDownMethod': method,
               'RestartProcess': '1', 'RequestConfirmationBeforeDownload': '0', 'RequestConfirmationBeforeInstall': '0',
               'InformFinish': '0', 'BackgroundUpdate': '0'}
        new.update({k: str(v) for k, v in flags.items()})
        self.write_ini(os.path.join(self.agent, 'Product.info'), {'General': {'AutoInform': '0'}, 'NewSetup': new})
        self.setup_file = os.path.join(self.agent, setup)

    def start_product(self, *extra):
        p = Product(self.prod, *extra)
        self.products.append(p)
        return p

    def env(self, atom=True):
        e = {'FAKE_ENGINE_OUT': W.winpath(self.report)}
        if atom:
            e['FAKE_ENGINE_ATOM'] = '1'
        return e

    def spawn_probe(self, *args, atom=True):
        e = W.base_env()
        e.update(self.env(atom))
        self.probe_out = os.path.join(self.dir, 'probe.txt')
        argv = W.command(os.path.join(self.agent, 'updateprobe.exe'),
                         [W.winpath(os.path.join(self.agent, 'Agent.exe')), W.winpath(self.probe_out)] + list(args))
        self.probe = subprocess.Popen(argv, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.probe

    def finish_probe(self, proc, timeout=180):
        proc.wait(timeout)
        self.assertEqual(proc.returncode, 0)
        with open(self.probe_out, 'rb') as f:
            text = f.read().decode('latin-1').replace('\r\n', '\n')
        return parse_kv(text), text

    def run_probe(self, *args, atom=True):
        return self.finish_probe(self.spawn_probe(*args, atom=atom))

    def run_log(self):
        logs = [n for n in os.listdir(self.agent) if n.endswith('.log')]  # named as the run log names itself
        if not logs:
            return []
        path = os.path.join(self.agent, logs[0])
        with open(path, 'rb') as f:
            # date, time, thread, the X_ copy's indent " X ", then the text
            return [l.split(' X ', 1)[1] for l in f.read().decode('latin-1').split('\r\n') if ' X ' in l]

    def wait_log(self, text, timeout=60):
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            if any(text in l for l in self.run_log()):
                return True
            time.sleep(0.1)
        return False

    def engine(self):
        return read_engine_report(self.report)

    def restarted(self):
        """Identifiers of Product.exe processes running now."""
        return wine_pids(os.path.join(self.prod, 'Product.exe'))

    def wait_restarted(self, timeout=30):
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            if self.restarted():
                return True
            time.sleep(0.1)
        return False

    def check_installed(self, out, product):
        info = W.winpath(os.path.join(self.agent, 'Product.info'))
        engine = self.engine()
        self.assertIn(' /OriginalInfoFile="%s"' % info, engine['cmdline'])
        self.assertIn(' /AutoUpdateProg', engine['cmdline'])
        self.assertEqual(out['result'], '1')
        self.assertEqual(self.read_ini_value(os.path.join(self.agent, 'Product.original'), 'VersionOriginal'), '200')
        self.assertFalse(os.path.exists(self.setup_file))
        self.assertEqual(self.run_log()[-1], 'PerformAutoUpdate() - END    Result=TRUE')
        return engine

    # ---- shut-down methods ----

    def test_closing_methods_end_the_product_before_the_engine_and_restart_it(self):
        cases = [('Using WM_CLOSE', 'close'), ('Using WM_QUIT', 'quit'), ('Using Terminate Process', None)]
        for method, reason in cases:
            with self.subTest(method=method):
                self.setUp()
                self.fixture(method)
                product = self.start_product()
                out, text = self.run_probe()
                engine = self.check_installed(out, product)
                self.assertIsNotNone(product.ended_at)
                self.assertLess(product.ended_at * 1000, int(engine['started']))
                self.assertEqual(product.reason(), reason)
                self.assertTrue(self.wait_restarted(), 'the product runs again')
                log = self.run_log()
                self.assertIn('Shut Down Process() - START  (%s)  Method: %s'
                              % (W.winpath(os.path.join(self.prod, 'Product.exe')), method), log)
                self.assertIn('Shut Down Process() - END', log)
                self.assertEqual([l for l in text.split('\n') if l.startswith(('stage=', 'notice='))],
                                 ['stage=2', 'notice=41,1', 'notice=41,2', 'stage=3', 'notice=42,1', 'notice=42,2'])
                self.tearDown()

    @unittest.skipIf(R is None, 'UI robot not built')
    def test_message_box_repeats_until_the_user_has_closed_the_product(self):
        self.fixture('Issue a Message Box')
        product = self.start_product()
        probe = self.spawn_probe()
        first = R.robot(self.dir, 'press', 0, timeout_ms=60000)  # OK while the product still runs
        self.assertTrue(first.found)
        self.assertTrue(first.text.strip().endswith('Please close Product.exe to go on.'), first.text)
        second = R.robot(self.dir, 'none', timeout_ms=60000, after_ms=0)  # asked again
        self.assertTrue(second.found)
        product.end()
        self.assertTrue(W.wait_for_file(product.marker, 30))
        R.robot(self.dir, 'press', 0, timeout_ms=30000)
        out, _ = self.finish_probe(probe)
        engine = self.check_installed(out, product)
        self.assertEqual(product.reason(), 'quitfile')
        self.assertLess(product.ended_at * 1000, int(engine['started']))
        self.assertTrue(self.wait_restarted())

    def test_dont_shut_down_leaves_the_product_running(self):
        self.fixture("Don't Shut Down")
        product = self.start_product()
        out, _ = self.run_probe()
        self.check_installed(out, product)
        self.assertIsNone(product.ended_at)
        self.assertEqual(product.messages(), '')
        self.assertIsNone(product.proc.poll())
        self.assertEqual(len(self.restarted()), 1)  # still only the first one

    def test_wrong_letter_case_shuts_nothing_down_but_waits(self):
        self.fixture('using WM_CLOSE')
        product = self.start_product()
        probe = self.spawn_probe()
        self.assertTrue(self.wait_log('Shut Down Process() - START'))
        time.sleep(2)  # room for a wrong close request; the assertions below do not depend on it
        self.assertFalse(os.path.exists(self.report), 'the engine must wait for the product')
        product.end()
        out, _ = self.finish_probe(probe)
        engine = self.check_installed(out, product)
        self.assertEqual(product.reason(), 'quitfile')
        self.assertNotIn('msg=16 ', product.messages())  # no WM_CLOSE
        self.assertLess(product.ended_at * 1000, int(engine['started']))
        self.assertTrue(self.wait_restarted())

    # ---- the run ----

    def test_engine_keeping_the_atom_changes_no_version_and_restarts_without_a_question(self):
        self.fixture('Using WM_CLOSE', InformFinish=1)  # a question would be asked after a successful run
        product = self.start_product()
        out, _ = self.run_probe(atom=False)
        self.assertEqual(out['result'], '0')
        self.assertEqual(self.engine()['atom'], '1')
        self.assertEqual(self.read_ini_value(os.path.join(self.agent, 'Product.original'), 'VersionOriginal'), '100')
        self.assertFalse(os.path.exists(self.setup_file))
        self.assertEqual(product.reason(), 'close')
        self.assertTrue(self.wait_restarted())
        self.assertEqual(self.run_log()[-1], 'PerformAutoUpdate() - END    Result=FALSE')

    @unittest.skipIf(R is None, 'UI robot not built')
    def test_no_to_the_download_question_fetches_nothing(self):
        self.fixture('Using WM_CLOSE', RequestConfirmationBeforeDownload=1)
        product = self.start_product()
        requests_before = len(self.nginx.paths())
        probe = self.spawn_probe()
        box = R.robot(self.dir, 'press', 1, timeout_ms=60000)  # Yes, No
        self.assertTrue(box.found)
        self.assertTrue(box.text.strip().endswith('A new version of Product is ready.\r\nDownload it now?'), box.text)
        out, _ = self.finish_probe(probe)
        self.assertEqual(out['result'], '0')
        self.assertEqual(self.nginx.paths()[requests_before:], [])
        self.assertFalse(os.path.exists(self.setup_file))
        self.assertIsNone(product.ended_at)
        self.assertEqual(self.run_log(), ['PerformAutoUpdate() - START', 'PerformAutoUpdate() - END    Result=FALSE'])

    @unittest.skipIf(R is None, 'UI robot not built')
    def test_manual_check_asks_to_restart_after_success(self):
        self.fixture('Using WM_CLOSE', RequestConfirmationBeforeDownload=1, RequestConfirmationBeforeInstall=1)
        product = self.start_product()
        probe = self.spawn_probe('manual')
        box = R.robot(self.dir, 'press', 1, timeout_ms=120000)  # the only box: the restart question; No
        self.assertTrue(box.found)
        self.assertEqual(box.text.strip(), 'Product is up to date.\r\nStart PROG_NAME again?')
        out, _ = self.finish_probe(probe)
        self.check_installed(out, product)
        self.assertEqual(product.reason(), 'close')
        self.assertEqual(self.restarted(), [])

    def test_empty_running_process_counts_as_not_running(self):
        self.fixture('Issue a Message Box', running='')
        product = self.start_product()
        out, _ = self.run_probe()
        self.check_installed(out, product)
        self.assertIsNone(product.ended_at)
        log = self.run_log()
        self.assertIn('Shut Down Process() - START  ()  Method: Issue a Message Box', log)
        self.assertIn('Shut Down Process() - RunningProcess is empty: no process counts as running, no wait', log)

    def test_debug_steps_in_order(self):
        self.fixture('Using WM_CLOSE')
        self.start_product()
        with W.DebugViewer(self.dir) as viewer:
            out, _ = self.run_probe()
            viewer.close()
            text = viewer.text()
        self.assertEqual(out['result'], '1')
        steps = [text.find(' ==== PerformAutoUpdate-%d ====' % n) for n in range(4, 14)]
        self.assertNotIn(-1, steps, text)
        self.assertEqual(steps, sorted(steps))
        self.assertIn('TRUE TRUE >%s<' % W.winpath(os.path.join(self.prod, 'Product.exe')), text)

    def test_process_that_was_not_running_is_not_started(self):
        self.fixture('Using WM_CLOSE')
        out, _ = self.run_probe()
        self.check_installed(out, None)
        self.assertEqual(self.restarted(), [])


if __name__ == '__main__':
    unittest.main()


class AgentLoopTest(unittest.TestCase):
    """The real X_ agent (stub.exe with an agent payload) finds the offer on a
    check, installs it and restarts itself from the new plain agent."""

    @classmethod
    def setUpClass(cls):
        import test_agent as A
        cls.A = A
        A.prepare_prefix()
        cls.web_root = W.temp_dir('update-web')
        os.makedirs(os.path.join(cls.web_root, 'upd'))
        cls.nginx = Nginx(cls.web_root).start()
        for name, token in (('ProductSetup.exe', A.TOKEN), ('OtherSetup.exe', 'another-build')):
            W.stubpack('build', '--stub', W.STUB, '-o', os.path.join(cls.web_root, 'upd', name), '--agent-token', token,
                       '--as', 'Engine.exe', '--main', 'Engine.exe', W.helper('fakeengine'))

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()

    def setUp(self):
        self.inst = self.A.Install()
        self.prod = os.path.join(self.inst.root, 'Prod Folder')
        os.makedirs(self.prod)
        shutil.copy(W.helper('fakeproduct'), os.path.join(self.prod, 'Product.exe'))
        self.report = os.path.join(self.inst.root, 'engine.txt')
        self.products = []

    def tearDown(self):
        end_products(self.products, self.prod)
        inst = self.inst
        if os.path.exists(inst.x_exe) and not inst.stop_x():
            self.A.kill_copy(inst.x_exe)
            R.robot(inst.root, 'wmclose', timeout_ms=500, after_ms=500)

    def offer(self, setup='ProductSetup.exe', **flags):
        self.setup_name = setup
        self.A.write_ini(self.inst.settings, {
            'OriginalSetup': {'VersionOriginal': 3, 'ProbeSecondsInterval': -1, 'ReAskSecondsInterval': 3600,
                              'Stamp': 1, 'ProgramName': 'Product'},
            'Directories': {'TargetDir': W.winpath(self.prod)},
            'AutoUpdate': TEXTS,
        })
        keys = {'DownloadURL_UPDATE': self.nginx.url('upd').rstrip('/'), 'NameOfUpdateFile': setup,
                'SizeOfUpdateFile': os.path.getsize(os.path.join(self.web_root, 'upd', setup)), 'VersionNew': 4,
                'Stamp': 2, 'ProgramName': 'Product', 'RunningProcess': '<InstallDir>\\Product.exe',
                'ShutDownMethod': 'Using WM_CLOSE', 'RestartProcess': 1}
        keys.update(flags)
        self.A.write_ini(os.path.join(self.inst.srv, 'Prod.info'), {'General': {'AutoInform': 0}, 'NewSetup': keys})

    def start_agent(self, atom=True):
        env = {'FAKE_ENGINE_OUT': W.winpath(self.report)}
        if atom:
            env['FAKE_ENGINE_ATOM'] = '1'  # the engine signals completion
        rc, _ = W.run(self.inst.exe, [], env=env, timeout=90)
        self.assertEqual(rc, 0)
        self.assertTrue(self.A.wait_until(lambda: os.path.exists(self.inst.x_exe) and self.inst.count('WinMain') >= 1,
                                          60), self.inst.log())

    def check(self):
        rc, _ = self.inst.run_plain('/TEST=1')
        self.assertEqual(rc, 0)

    def wait_end(self, n=1, timeout=180):
        ok = self.A.wait_until(lambda: self.inst.count('PerformAutoUpdate() - END') >= n, timeout)
        self.assertTrue(ok, self.inst.log())
        return [l for l in self.inst.log().split('\r\n') if 'PerformAutoUpdate() - END' in l][n - 1]

    def version(self):
        return self.A.read_ini_value(self.inst.settings, 'OriginalSetup', 'VersionOriginal')

    def test_update_closes_the_loop(self):
        self.offer()
        product = Product(self.prod)
        self.products.append(product)
        self.start_agent()
        # an override set at run time (code 25: RestartProcess) must reach the next copy
        sent = os.path.join(self.inst.root, 'sent.txt')
        W.run(W.helper('agentsend'), ['.AutoUpdate.X_Prod', W.winpath(sent), '25:1'], timeout=60)
        with open(sent) as f:
            self.assertIn('found=1', f.read())
        self.check()
        self.assertTrue(self.wait_end().endswith('Result=TRUE'), self.inst.log())
        engine = read_engine_report(self.report)
        self.assertIn(' /OriginalInfoFile="%s"' % W.winpath(self.inst.info), engine['cmdline'])
        self.assertIn(' /AutoUpdateProg', engine['cmdline'])
        self.assertEqual(product.reason(), 'close')
        self.assertLess(product.ended_at * 1000, int(engine['started']))
        self.assertEqual(self.version(), '4')
        self.assertFalse(os.path.exists(os.path.join(self.inst.inst, 'ProductSetup.exe')))
        self.assertTrue(self.A.wait_until(lambda: wine_pids(os.path.join(self.prod, 'Product.exe')), 30))
        # the restart: the new plain agent waits, then makes a fresh X_ copy
        log = self.A.wait_until(lambda: self.inst.count('WinMain') >= 2 and self.inst.log(), 90)
        self.assertTrue(log, self.inst.log())
        self.assertIn('.. WinExec - %s\\Prod.exe /_ZZ=99 /WAIT=10 /TRANSIENT=' % W.winpath(self.inst.inst), log)
        self.assertIn('.. PostMessage(WM_DESTROY)', log)
        self.assertIn('Wait 10 SEC', log)
        self.assertTrue(self.A.wait_until(lambda: os.path.exists(self.inst.x_exe), 30))
        overrides = '|255|255|255|255|255|1|255|255|'
        self.assertIn('/_ZZ=99 /WAIT=10 /TRANSIENT=' + overrides, log)
        self.assertTrue(self.A.wait_until(lambda: 'TransientOverrides=' + overrides in self.inst.log(), 30),
                        self.inst.log())

    @unittest.skipIf(R is None, 'UI robot not built')
    def test_setup_of_another_build_is_deleted_and_never_run(self):
        self.offer(setup='OtherSetup.exe')
        product = Product(self.prod)
        self.products.append(product)
        self.start_agent()
        self.check()
        box = R.robot(self.inst.root, 'press', 0, timeout_ms=120000)
        self.assertTrue(box.found, self.inst.log())
        self.assertIn('Bad Secret Token!', box.text)
        self.assertTrue(self.wait_end().endswith('Result=FALSE'))
        self.assertIsNone(product.ended_at)
        self.assertFalse(os.path.exists(self.report))
        self.assertFalse(os.path.exists(os.path.join(self.inst.inst, 'OtherSetup.exe')))
        self.assertEqual(self.version(), '3')
        self.assertNotIn('Shut Down Process() - START', self.inst.log())

    @unittest.skipIf(R is None, 'UI robot not built')
    def test_no_to_the_download_question_then_too_early(self):
        self.offer(RequestConfirmationBeforeDownload=1)
        product = Product(self.prod)
        self.products.append(product)
        self.start_agent()
        self.check()
        box = R.robot(self.inst.root, 'press', 1, timeout_ms=120000)  # Yes, No
        self.assertTrue(box.found, self.inst.log())
        self.assertTrue(self.wait_end().endswith('Result=FALSE'))
        # the check itself asks the server for the size; the download never starts
        self.assertNotIn('Download START: ' + self.nginx.url('upd').rstrip('/'), self.inst.log())
        self.assertFalse(os.path.exists(os.path.join(self.inst.inst, 'ProductSetup.exe')))
        self.assertIsNone(product.ended_at)
        before = len(self.inst.results())
        self.check()
        self.assertEqual(self.inst.wait_result(before), '2 - Too early for retesting')

    def test_other_methods_with_the_real_agent(self):
        cases = [('Using WM_QUIT', 'quit'), ('Using Terminate Process', None), ("Don't Shut Down", 'running')]
        for method, reason in cases:
            with self.subTest(method=method):
                self.tearDown()
                self.setUp()
                self.offer(ShutDownMethod=method)
                product = Product(self.prod)
                self.products.append(product)
                self.start_agent()
                self.check()
                self.assertTrue(self.wait_end().endswith('Result=TRUE'), self.inst.log())
                engine = read_engine_report(self.report)
                self.assertIn(' /OriginalInfoFile="%s"' % W.winpath(self.inst.info), engine['cmdline'])
                self.assertEqual(self.version(), '4')
                self.assertFalse(os.path.exists(os.path.join(self.inst.inst, 'ProductSetup.exe')))
                if reason == 'running':
                    self.assertIsNone(product.ended_at)
                    self.assertEqual(len(wine_pids(os.path.join(self.prod, 'Product.exe'))), 1)
                else:
                    self.assertEqual(product.reason(), reason)
                    self.assertLess(product.ended_at * 1000, int(engine['started']))
                    self.assertTrue(self.A.wait_until(lambda: wine_pids(os.path.join(self.prod, 'Product.exe')), 30))
                self.assertTrue(self.A.wait_until(lambda: self.inst.count('WinMain') >= 2, 90), self.inst.log())

    def test_engine_keeping_the_atom_with_the_real_agent(self):
        self.offer(InformFinish=1)  # a finish box would follow a successful run
        product = Product(self.prod)
        self.products.append(product)
        self.start_agent(atom=False)
        self.check()
        self.assertTrue(self.wait_end().endswith('Result=FALSE'), self.inst.log())
        self.assertEqual(read_engine_report(self.report)['atom'], '1')
        self.assertEqual(self.version(), '3')
        self.assertFalse(os.path.exists(os.path.join(self.inst.inst, 'ProductSetup.exe')))
        self.assertEqual(product.reason(), 'close')
        self.assertTrue(self.A.wait_until(lambda: wine_pids(os.path.join(self.prod, 'Product.exe')), 30))
        self.assertNotIn('ReStartAutoUpdateExe', self.inst.log())  # the agent itself keeps running

"""Web setups with the real stub.exe under Wine: a small stub finds its setup
file beside itself or fetches it from nginx (or the fault server), checks that
it belongs to the same build and runs its engine; every failure shows its box
and runs nothing; the agent copy of a web stub."""
import glob, os, re, shutil, subprocess, time, unittest, urllib.request

import servers
import setupfile as S
import wineenv as W
from test_setup import ENGINE, dos_time, linux_path, pack, product, read_report

try:
    import robot as R
except ImportError:  # the UI robot is not built in every checkout
    R = None

SETUP = 'setup.exe'
TOKEN = 'Build-2026-A'


class WebCase(unittest.TestCase):
    """nginx serves the full setup at /setup.exe, another build's at /other/setup.exe
    and the same file rate-limited under /slow/."""

    @classmethod
    def setUpClass(cls):
        W.start()
        cls.www = W.temp_dir('webwww')
        cls.files = product(os.path.join(cls.www, 'product'))
        cls.setup = pack(os.path.join(cls.www, SETUP), cls.files, '--web-token', TOKEN, main='Engine.exe*/silent')
        os.makedirs(os.path.join(cls.www, 'other'))
        cls.other = pack(os.path.join(cls.www, 'other', SETUP), cls.files, '--web-token', 'Build-2026-B')
        cls.size = os.path.getsize(cls.setup)
        # About ten seconds for the whole file under /slow/: time to close the window mid-way.
        rate = max(8, cls.size // 1024 // 10)
        cls.addClassCleanup(shutil.rmtree, cls.www, ignore_errors=True)
        cls.web = servers.Nginx(cls.www, extra='        location /slow/ { alias %s/; limit_rate %dk; }\n'
                                % (cls.www, rate)).start()
        cls.addClassCleanup(cls.web.stop)
        cls.bad = servers.FaultServer().start()
        cls.addClassCleanup(cls.bad.stop)

    def setUp(self):
        self.dir = W.temp_dir('web')
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.report = os.path.join(self.dir, 'engine.txt')
        self.copy = os.path.join(self.dir, 'engine-saw')
        self.clear_fetch_folders()

    @staticmethod
    def fetch_folders():
        return glob.glob(os.path.join(W.wine_temp(), '~WEB*'))

    def clear_fetch_folders(self):
        for d in self.fetch_folders():
            shutil.rmtree(d, ignore_errors=True)

    def web_stub(self, url, *opts, name='web.exe', size=None):
        exe = os.path.join(self.dir, name)
        W.stubpack('build', '--stub', W.STUB, '-o', exe, '--web-setup', '--web-url', url, '--web-file', SETUP,
                   '--web-token', TOKEN, '--web-size', str(self.size if size is None else size), *opts)
        return exe

    def env(self, **kw):
        e = {'FAKE_ENGINE_OUT': W.winpath(self.report), 'FAKE_ENGINE_ATOM': '1',
             'FAKE_ENGINE_COPY': W.winpath(self.copy),
             'FAKE_ENGINE_LOCKCHECK': '%s|%s' % (W.winpath(W.wine_temp()), SETUP)}
        e.update({k: str(v) for k, v in kw.items()})
        return e

    def reset(self):
        if os.path.exists(self.report):
            os.remove(self.report)
        shutil.rmtree(self.copy, ignore_errors=True)

    def run_stub(self, exe, args=(), timeout=120, **env):
        self.reset()
        rc, _ = W.run(exe, list(args), env=self.env(**env), timeout=timeout)
        return rc

    def spawn(self, exe, args=(), **env):
        self.reset()
        return W.spawn(exe, list(args), env=self.env(**env))

    def finish(self, p, timeout=90):
        try:
            return p.wait(timeout)
        finally:
            if p.poll() is None:
                p.kill()

    def engine_ran(self):
        return os.path.exists(self.report)

    def setup_requests(self):
        return [r for r in self.web.requests() if r[1].endswith('/' + SETUP)]

    def lockchecks(self):
        with open(self.report, 'rb') as f:
            lines = f.read().decode('latin-1').splitlines()
        return [l.split('=', 1)[1].split('|') for l in lines if l.startswith('lockcheck=')]

    def work_folder(self, exe):
        return os.path.join(W.wine_temp(), 'SETUP_%d' % (dos_time(os.path.getmtime(exe)) & 0xFFFF))

    def assert_cleaned_up(self, exe):
        self.assertEqual(self.fetch_folders(), [], 'the download folder stayed')
        self.assertFalse(os.path.exists(os.path.join(W.wine_temp(), SETUP)))
        self.assertFalse(os.path.exists(self.work_folder(exe)), 'the working folder stayed')

    def assert_engine_ran_the_product(self, exe, params='', extra_names=()):
        rep = read_report(self.report)
        folder = rep['folder']
        self.assertRegex(os.path.basename(linux_path(folder)), r'^SETUP_\d+$')
        want = re.escape(folder + '\\Engine.exe ' + params) + r'/silent /TH_ID=_\d+ /OriginExe="' + \
            re.escape(W.winpath(exe)) + '"'
        self.assertRegex(rep['cmdline'], '^' + want + '$')
        self.assertEqual(rep['atom'], '1')
        self.assertEqual(set(rep['files']), set(self.files) | set(extra_names))
        for name, src in self.files.items():
            with open(src, 'rb') as a, open(os.path.join(self.copy, name), 'rb') as b:
                self.assertTrue(a.read() == b.read(), name + ' differs')
        return rep


class Runs(WebCase):
    def test_download_with_matching_token_runs_the_engine_and_leaves_nothing(self):
        exe = self.web_stub(self.web.url('').rstrip('/'))
        before = len(self.setup_requests())
        # The engine's exit code becomes the web stub's.
        self.assertEqual(self.run_stub(exe, ['/lang=de'], FAKE_ENGINE_EXIT=7), 7)
        self.assert_engine_ran_the_product(exe, '/lang=de ')
        rows = self.setup_requests()[before:]
        self.assertEqual(rows, [('GET', '/' + SETUP, 200, self.size)])
        # While the engine ran, the checked file could be neither written nor
        # renamed away; it lay in a folder of its own, now gone with it.
        checks = self.lockchecks()
        self.assertEqual(len(checks), 1, checks)
        path, write_refused, rename_refused = checks[0]
        self.assertRegex(path, re.escape(W.winpath(W.wine_temp())) + r'\\~WEB\d+\\' + re.escape(SETUP) + '$')
        self.assertEqual((write_refused, rename_refused), ('1', '1'))
        self.assertFalse(os.path.exists(linux_path(path)))
        self.assert_cleaned_up(exe)

    def test_copy_beside_the_stub_is_run_without_any_request(self):
        exe = self.web_stub(self.web.url('').rstrip('/'))
        local = os.path.join(self.dir, SETUP)
        shutil.copy(self.setup, local)
        before = len(self.web.requests())
        self.assertEqual(self.run_stub(exe, FAKE_ENGINE_LOCKCHECK='%s|%s' % (W.winpath(self.dir), SETUP)), 0)
        self.assert_engine_ran_the_product(exe)
        # nginx writes its log line when a request ends: a fresh request proves the log is current.
        probe = self.web.url('product/readme.txt')
        urllib.request.urlopen(probe, timeout=30).read()
        self.assertTrue(self.web.wait_request('/product/readme.txt'))
        self.assertEqual([r[1] for r in self.web.requests()[before:]], ['/product/readme.txt'])
        checks = self.lockchecks()
        self.assertIn([W.winpath(local), '1', '1'], checks)
        with open(local, 'rb') as a, open(self.setup, 'rb') as b:
            self.assertTrue(a.read() == b.read(), 'the local copy changed')
        self.assert_cleaned_up(exe)

    def test_stub_named_like_the_setup_file_still_downloads(self):
        exe = self.web_stub(self.web.url('').rstrip('/'), name=SETUP)
        before = len(self.setup_requests())
        self.assertEqual(self.run_stub(exe), 0)
        self.assert_engine_ran_the_product(exe)
        self.assertEqual(self.setup_requests()[before:], [('GET', '/' + SETUP, 200, self.size)])
        self.assert_cleaned_up(exe)

    def test_always_download_asks_the_server_despite_a_copy(self):
        exe = self.web_stub(self.web.url('').rstrip('/'), '--web-always')
        # The copy beside the stub is another build's: running it would end in "Bad Secret Token!".
        shutil.copy(self.other, os.path.join(self.dir, SETUP))
        before = len(self.setup_requests())
        self.assertEqual(self.run_stub(exe), 0)
        self.assert_engine_ran_the_product(exe)
        self.assertEqual(self.setup_requests()[before:], [('GET', '/' + SETUP, 200, self.size)])
        self.assertTrue(os.path.exists(os.path.join(self.dir, SETUP)))
        self.assert_cleaned_up(exe)


@unittest.skipIf(R is None, 'the UI robot is not available')
class Dialogs(WebCase):
    def tearDown(self):
        # A box left open by a failed case must not answer the next case's questions.
        R.robot(self.dir, 'wmclose', timeout_ms=300, after_ms=1000)

    def main_window(self, exe, action='none', arg=None, **kw):
        return R.robot(self.dir, action, arg, cls=W.winpath(exe), **kw)

    def test_failures_show_their_box_and_run_nothing(self):
        free = 'http://127.0.0.1:%d' % servers.free_port()
        cases = [
            ('another build\'s token', self.web.url('other'), ['Bad Secret Token!']),
            ('HTML 404 page sent with status 200', self.bad.url('html404'),
             ['404 File Not Found...', 'URL:  %s/%s.' % (self.bad.url('html404'), SETUP),
              'Please make sure the file is available and access is allowed to this file.']),
            ('body cut short', self.bad.url('short'), ['%s --- Error downloading file' % SETUP]),
            ('file missing on the server', self.web.url('missing'),
             ['%s/%s --- File Not Found !' % (self.web.url('missing'), SETUP)]),
            ('nothing listens', free, ['Unable to open Internet Connection: %s/%s' % (free, SETUP)]),
        ]
        for what, base, texts in cases:
            with self.subTest(what):
                exe = self.web_stub(base.rstrip('/'))
                p = self.spawn(exe)
                box = R.robot(self.dir, 'press', 0, timeout_ms=60000)
                self.assertTrue(box.found, 'no error box')
                for t in texts:
                    self.assertIn(t, box.text)
                self.assertNotIn('IIS', box.text)
                self.assertEqual(box.buttons[0].caption, '&OK')
                self.assertEqual(self.finish(p), 0)
                self.assertFalse(self.engine_ran(), 'the engine ran')
                self.assert_cleaned_up(exe)

    def test_no_to_the_question_fetches_nothing_and_shows_nothing(self):
        exe = self.web_stub(self.web.url('').rstrip('/'), '--web-confirm', size=52428800)
        before = len(self.setup_requests())
        p = self.spawn(exe)
        box = R.robot(self.dir, 'none', timeout_ms=60000)
        self.assertTrue(box.found, 'no question')
        self.assertIn('INTERNET DOWNLOAD', box.text)
        self.assertIn('Size: 50.0 MB', box.text)
        self.assertEqual(box.title, 'Confirm')
        # The status line already says what comes, the window is not shown yet.
        main = self.main_window(exe, timeout_ms=5000)
        self.assertEqual((main.raw.get('static'), main.raw.get('visible')), ('Downloading File...', '0'))
        no = [i for i, b in enumerate(box.buttons) if b.caption == '&No']
        self.assertEqual(len(no), 1, [b.caption for b in box.buttons])
        R.robot(self.dir, 'press', no[0])
        self.assertFalse(R.robot(self.dir, 'none', timeout_ms=4000).found, 'a box followed the No')
        self.assertEqual(self.finish(p), 0)
        self.assertFalse(self.engine_ran())
        self.assertEqual(self.setup_requests()[before:], [])
        self.assert_cleaned_up(exe)

    def test_texts_come_from_the_web_stubs_own_languages(self):
        lang = os.path.join(self.dir, 'lang.ini')
        with open(lang, 'w') as f:
            f.write('[ENGLISH]\ns10=Fetching the product...\ns11=<b>Fetch</b><p>About <SIZE> MB. Go on?\n'
                    'Confirm=Please confirm\nBtnText=|Okay|Stop|Go on|Not now|\n')
        exe = self.web_stub(self.web.url('').rstrip('/'), '--web-confirm', '--lang', lang)
        p = self.spawn(exe)
        box = R.robot(self.dir, 'none', timeout_ms=60000)
        self.assertTrue(box.found, 'no question')
        self.assertEqual(box.title, 'Please confirm')
        self.assertIn('About %s MB. Go on?' % ('%.3f' % (self.size / 1048576.0)), box.text)
        self.assertEqual([b.caption for b in box.buttons], ['Go on', 'Not now'])
        main = self.main_window(exe, timeout_ms=5000)
        self.assertEqual(main.raw.get('static'), 'Fetching the product...')
        R.robot(self.dir, 'press', 0)
        self.assertEqual(self.finish(p), 0)
        self.assert_engine_ran_the_product(exe)
        self.assert_cleaned_up(exe)

    def test_hidden_runs_ask_nothing_and_show_no_window(self):
        url = self.web.url('').rstrip('/')
        cases = [  # (what, stub options, switches, window seen)
            ('/hide switch', ['--web-confirm'], ['/hide'], '0'),
            ('hidden flag of the payload', ['--web-confirm', '--hidden'], [], '0'),
            ('shown for comparison', [], [], '1'),
        ]
        for what, opts, args, seen in cases:
            with self.subTest(what):
                exe = self.web_stub(url, *opts)
                p = self.spawn(exe, args)
                watch = self.main_window(exe, 'watch', 60000, timeout_ms=30000, after_ms=0)
                self.assertTrue(watch.found, 'no main window')
                self.assertEqual(self.finish(p), 0)
                self.assertEqual(watch.raw.get('ever_visible'), seen)
                self.assertTrue(self.engine_ran(), 'no engine (a question may have waited)')
                self.assert_engine_ran_the_product(exe, ' '.join(args) + ' ' if args else '')
                self.assert_cleaned_up(exe)

    def test_closing_the_window_aborts_the_download(self):
        exe = self.web_stub(self.web.url('slow'))
        p = self.spawn(exe)
        t0 = time.monotonic()
        shown = None
        while time.monotonic() - t0 < 60 and p.poll() is None:
            shown = self.main_window(exe, timeout_ms=2000)
            if shown.raw.get('visible') == '1':
                break
            time.sleep(0.2)
        self.assertEqual(shown.raw.get('visible'), '1', 'the download never showed the window')
        self.assertEqual(shown.raw.get('static'), 'Downloading File...')
        self.main_window(exe, 'wmclose', after_ms=0)
        box = R.robot(self.dir, 'press', 0, timeout_ms=30000)
        self.assertTrue(box.found, 'no box after the close')
        self.assertIn('Download Aborted', box.text)
        self.assertEqual(self.finish(p), 0)
        self.assertFalse(self.engine_ran())
        self.assert_cleaned_up(exe)
        rows = self.web.wait_request('/slow/' + SETUP)
        self.assertTrue(rows)
        self.assertLess(rows[-1][3], self.size, 'the whole file went out before the abort')


class Https(WebCase):
    def test_https_download_from_a_server_the_prefix_trusts(self):
        ca = servers.TestAuthority(self.dir)
        code, _ = W.run(W.helper('trustroot'), [W.winpath(ca.der)])
        self.assertEqual(code, 0)
        with servers.FaultServer(tls=ca, root=self.www) as tls:
            exe = self.web_stub(tls.url('file'))
            self.assertEqual(self.run_stub(exe), 0)
            self.assert_engine_ran_the_product(exe)
            self.assertEqual(tls.requests(), [('file', '/file/' + SETUP)])
        self.assert_cleaned_up(exe)


class AgentCopy(WebCase):
    """The agent copy of a web stub is the stub cut at its payload end and marked as an agent."""

    def test_agent_copy_with_data_after_the_payload(self):
        agent = 'Tool.AutoUpdate.exe'
        url = self.web.url('').rstrip('/')
        signer = shutil.which('openssl') and shutil.which('osslsigncode')
        cases = [('nothing after the payload', 0), ('12,000 bytes after the payload', 12000)]
        if signer:
            cases.append(('signed', 'sign'))
        for what, after in cases:
            with self.subTest(what):
                exe = self.web_stub(url, '--make-agent', '--agent-exe', 'sub\\' + agent)
                with open(exe, 'rb') as f:
                    plain = f.read()
                end = S.payload_end(plain)
                self.assertEqual(end, len(plain))
                if after == 'sign':
                    self.sign(exe)
                elif after:
                    with open(exe, 'ab') as f:
                        f.write(os.urandom(after))
                with open(exe, 'rb') as f:
                    stub = f.read()
                self.assertEqual(self.run_stub(exe), 0)
                self.assert_engine_ran_the_product(exe, extra_names=[agent])
                with open(os.path.join(self.copy, agent), 'rb') as f:
                    copy = f.read()
                want = bytearray(stub[:end])
                hdr = S.read_header(stub)
                self.assertEqual(hdr['offset'], end - S.HEADER_LEN)
                want[end - 5] = 1  # IsAgent, in the record that ends the payload
                if after == 'sign':
                    want[0x198:0x1A0] = b'\0' * 8  # the certificate entry of the dropped signature
                self.assertTrue(copy == bytes(want), '%s: the copy differs' % what)
                h = S.read_header(copy)
                self.assertEqual((h['IsAgent'], h['WebSetup']), (1, 1))
                self.assertEqual(S.checksum(copy), h['Checksum'])
                rep = read_report(self.report)
                self.assertEqual(rep['files'].get(agent, (0, 0, 0))[2], dos_time(os.path.getmtime(exe)))

    def sign(self, exe):
        key, cert = os.path.join(self.dir, 'key.pem'), os.path.join(self.dir, 'cert.pem')
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                        '-days', '1', '-subj', '/CN=Throwaway Web Stub Signer'], check=True, capture_output=True)
        signed = exe + '.signed'
        subprocess.run(['osslsigncode', 'sign', '-certs', cert, '-key', key, '-in', exe, '-out', signed],
                       check=True, capture_output=True)
        os.replace(signed, exe)


if __name__ == '__main__':
    unittest.main()

"""Auto-inform with the real stub.exe under Wine: a check whose information
file says [General] AutoInform=1 fetches the inform file (over HTTP from nginx,
from a drive path or from a "\\\\" path), tests its agent token and shows the
new-version notice; its button hands the download page to the shell, caught by
a recorder registered as the prefix's http handler. AutoInform=2 takes the
update path instead."""
import os, unittest

import wineenv as W
import robot as R
import servers
import test_agent as A
import test_inform_box as IB

INFORM_CLASS = R.INFORM_CLASS
PAGE = 'http://127.0.0.1:9/download/page.html?v=4&lang=en'
# Mark-up stays text, and a "|" inside the notice is part of it.
NOTICE = 'Prodigy 4 is out.\r\n<B>Not bold</B> | a bar stays.\r\nGet it from the page.'
WIDTH, HEIGHT = 420, 300


def setUpModule():
    IB.setUpModule()


def tearDownModule():
    IB.tearDownModule()


def inform_file(path, text, token=A.TOKEN, scrambled=False, bars=4):
    """An inform file made by stubpack for `token`; bars=3 drops the fourth "|"
    (and so the notice)."""
    src = path + '.txt'
    with open(src, 'wb') as f:
        f.write(text.encode('latin-1'))
    W.stubpack('inform', '-o', path, '--agent-token', token, *(['--scrambled'] if scrambled else []), src)
    if bars == 3:
        with open(path, 'rb') as f:
            data = f.read()
        assert data.endswith(b'|||'), data
        with open(path, 'wb') as f:
            f.write(data[:-1])
    return os.path.getsize(path)


def opened(workdir, expected):
    """What the shell handed to the recorder, sorted. The agent's hand-over
    starts the handler on the shell's own time, so an expected link is waited
    for first; then the marker of test_inform_box collects whatever else came."""
    A.wait_until(lambda: all(line in IB._log_lines() for line in expected), 60)
    return IB.opened(workdir)


class AutoInformTest(A.AgentTestBase):
    def setUp(self):
        super().setUp()
        self.stamp = 10

    def settings(self, inst):
        A.write_ini(inst.settings, {
            'OriginalSetup': {'VersionOriginal': 3, 'ProbeSecondsInterval': -1, 'ReAskSecondsInterval': 0,
                              'Stamp': 1, 'ProgramName': 'Prodigy'},
            'AutoUpdate': {'s34': 'Prodigy 4', 's35': 'Get it'},
            'MsgBox': {'FontName': 'Arial', 'FontSize': 10, 'CharSet': 238},
        })

    def offer(self, inst, folder, size, auto_inform=1, link=PAGE, inform_name='Prod.inform'):
        """The information file in srv/: version 4 with a fresh stamp, the inform
        file of `size` bytes in `folder`, and an update file for the update path."""
        self.stamp += 1
        with open(os.path.join(inst.srv, 'Upd.exe'), 'wb') as f:
            f.write(servers.body(3000))
        A.write_ini(os.path.join(inst.srv, 'Prod.info'), {
            'NewSetup': {'DownloadURL_UPDATE': folder, 'NameOfUpdateFile': 'Upd.exe', 'SizeOfUpdateFile': 3000,
                         'VersionNew': 4, 'Stamp': self.stamp},
            'General': {'AutoInform': auto_inform},
            'AutoInform': {'NameOfInformFile': inform_name, 'SizeOfInformFile': size, 'DownloadURL_INFORM': link,
                           'AutoInformW': WIDTH, 'AutoInformH': HEIGHT},
        })

    @staticmethod
    def _last_end(inst):
        log = inst.log()
        i = log.rfind('PerformAutoInform() - END ')
        return log[i + len('PerformAutoInform() - END '):].split('\r\n')[0]

    def ends(self, inst):
        return inst.count('PerformAutoInform() - END ')

    def wait_end(self, inst, before):
        self.assertTrue(A.wait_until(lambda: self.ends(inst) > before, 90), inst.log())
        return self._last_end(inst)

    def version_original(self, inst):
        return A.read_ini_value(inst.settings, 'OriginalSetup', 'VersionOriginal')

    def assert_notice(self, r, text, button):
        self.assertTrue(r.found)
        self.assertEqual(r.title, 'Prodigy 4')
        self.assertEqual(r.text, text)
        self.assertEqual(r.bold, [])
        # The [MsgBox] face (not Tahoma, so kept) and character set.
        self.assertEqual(r.raw.get('text_font'), 'Arial|238')
        # AutoInformW x AutoInformH, centred on the 1024 x 768 screen.
        self.assertEqual((r.width, r.height), (WIDTH, HEIGHT))
        self.assertEqual(r.rect, ((1024 - WIDTH) // 2, (768 - HEIGHT) // 2, (1024 + WIDTH) // 2, (768 + HEIGHT) // 2))
        cw, ch = r.client
        if button:
            self.assertEqual(len(r.buttons), 1, r.raw)
            self.assertEqual(r.buttons[0].caption, 'Get it')
            self.assertEqual(r.in_client(r.buttons[0].rect), ((cw - 160) // 2, ch - 33, 160, 25))
            self.assertEqual(r.in_client(r.text_rect), (3, 0, cw - 3, ch - 43))
        else:
            self.assertEqual(r.buttons, [])
            self.assertEqual(r.in_client(r.text_rect), (3, 0, cw - 3, ch))

    def show_and_press(self, inst):
        """One check that shows the notice; its button is pressed. Returns the notice's report."""
        before = self.ends(inst)
        self.settings(inst)
        self.assertEqual(self.check(inst), '6 - OK')
        r = R.robot(inst.root, cls=INFORM_CLASS, timeout_ms=60000, after_ms=0)
        self.assertTrue(r.found, inst.log())
        pressed = R.robot(inst.root, 'press', 0, cls=INFORM_CLASS)
        self.assertTrue(pressed.gone_after)
        self.assertEqual(self.wait_end(inst, before), 'TRUE')
        return r

    def assert_no_update_path(self, inst):
        log = inst.log()
        self.assertNotIn('PerformAutoUpdate() - START', log)
        self.assertFalse(os.path.exists(os.path.join(inst.inst, 'Upd.exe')))

    def test_notice_over_http_with_listener_and_debug_lines(self):
        root = W.temp_dir('informsrv')
        with servers.Nginx(root) as web:
            inst = self.install_served(web, root)
            size = inform_file(os.path.join(inst.srv, 'Prod.inform'), NOTICE)
            self.settings(inst)
            self.offer(inst, web.url('upd'), size + 60)  # within the size tolerance
            listener_out = os.path.join(inst.root, 'notes.txt')
            self.start_x(inst)
            lis = W.spawn(W.helper('listener'), [W.winpath(listener_out), '200'])
            try:
                with W.DebugViewer(inst.root) as viewer:
                    self.assertTrue(A.wait_until(lambda: 'msg=' in A.text_of(listener_out)))
                    kv = dict(l.split('=', 1) for l in A.text_of(listener_out).splitlines() if '=' in l)
                    inst.run_plain('/WM_MSG=%s:%s' % (kv['hwnd'], kv['msg']))
                    self.assertTrue(A.wait_until(lambda: 'note=51,' in A.text_of(listener_out)))
                    r = self.show_and_press(inst)
                    viewer.close()
                    debug = viewer.text()
            finally:
                open(listener_out + '.stop', 'w').close()
                lis.wait(30)
            self.assert_notice(r, NOTICE, True)
            self.assertEqual(opened(inst.root, ['"%s"' % PAGE]), ['"%s"' % PAGE])
            self.assertEqual(self.version_original(inst), '4')
            self.assert_no_update_path(inst)
            log = inst.log()
            self.assertIn('PerformAutoInform() - START ', log)
            self.assertIn('Download END:   ' + web.url('upd') + '/Prod.inform', log)
            self.assertIn(('GET', '/upd/Prod.inform'), [(m, p) for m, p, s, b in web.requests()])
            steps = [debug.find(' ==== PerformAutoInform-%d ====' % i) for i in (1, 2, 3, 4)]
            self.assertTrue(all(s >= 0 for s in steps) and steps == sorted(steps), debug)
            notes = [l[5:] for l in A.text_of(listener_out).splitlines() if l.startswith('note=')]
            self.assertIn('41,1', notes)
            self.assertEqual(notes[notes.index('41,1') + 1], '41,2')
            # Shown once per version: the next check finds nothing newer.
            self.stamp += 1
            self.offer(inst, web.url('upd'), size)
            self.assertEqual(self.check(inst), '3 - New version is not higher then old version')
            self.assertTrue(inst.stop_x())

    def test_plain_and_scrambled_files_from_drive_and_network_paths(self):
        inst = self.install()
        self.start_x(inst)
        # A "\\" path that the file system resolves: Wine's own form for a host path.
        network = '\\\\?\\unix' + os.path.abspath(inst.srv).replace('/', '\\')
        for name, folder, scrambled in (('drive, plain', W.winpath(inst.srv), False),
                                        ('drive, scrambled', W.winpath(inst.srv), True),
                                        ('network, scrambled', network, True)):
            with self.subTest(name):
                if scrambled:
                    size = inform_file(os.path.join(inst.srv, 'Prod.inform'), NOTICE, scrambled=True)
                    with open(os.path.join(inst.srv, 'Prod.inform'), 'rb') as f:
                        self.assertTrue(f.read().startswith(b'Scrambled=01'))
                else:
                    size = inform_file(os.path.join(inst.srv, 'Prod.inform'), NOTICE)
                self.offer(inst, folder, size)
                r = self.show_and_press(inst)
                self.assert_notice(r, NOTICE, True)
                self.assertEqual(opened(inst.root, ['"%s"' % PAGE]), ['"%s"' % PAGE])
                self.assertEqual(self.version_original(inst), '4')
                self.assertIn('Download START: ' + folder + '\\Prod.inform', inst.log())
        self.assert_no_update_path(inst)
        self.assertTrue(inst.stop_x())

    def test_other_token_is_refused(self):
        inst = self.install()
        self.settings(inst)
        self.start_x(inst)
        for scrambled in (False, True):
            with self.subTest(scrambled=scrambled):
                size = inform_file(os.path.join(inst.srv, 'Prod.inform'), NOTICE, token='OTHER-7',
                                   scrambled=scrambled)
                self.offer(inst, W.winpath(inst.srv), size)
                before = self.ends(inst)
                self.assertEqual(self.check(inst), '6 - OK')
                error = R.robot(inst.root, 'press', 0, timeout_ms=60000)
                self.assertTrue(error.found, inst.log())
                # The error box: its heading, then the reason.
                self.assertEqual(error.text.split(), ['ERROR', 'Bad', 'Secret', 'Token!'])
                self.assertEqual(self.wait_end(inst, before), 'FALSE')
                self.assertFalse(R.robot(inst.root, cls=INFORM_CLASS, timeout_ms=500, after_ms=0).found)
                self.assertEqual(self.version_original(inst), '3')
                # The refused file does not stay in the agent folder.
                self.assertFalse(os.path.exists(os.path.join(inst.inst, 'Prod.inform')))
                self.assertIn('ERROR: Bad Secret Token!', inst.log())
        self.assertEqual(opened(inst.root, []), [])
        self.assert_no_update_path(inst)
        self.assertTrue(inst.stop_x())

    def test_links(self):
        """Only three "|": no window, the page opened directly. A program path or a
        file: URL is never handed to the shell, with or without a notice."""
        inst = self.install()
        self.start_x(inst)
        notepad = 'C:\\Windows\\notepad.exe'
        # The recorder itself as a file: URL: had the shell got it, it would have run.
        file_url = 'file:///' + W.winpath(IB._recorder).replace('\\', '/')
        cases = [('page only', '', PAGE, 'TRUE', ['"%s"' % PAGE]),
                 ('program only', '', notepad, 'FALSE', []),
                 ('file URL only', '', file_url, 'FALSE', []),
                 ('notice, program link', NOTICE, notepad, 'TRUE', []),
                 ('notice, file URL', NOTICE, file_url, 'TRUE', [])]
        for name, text, link, result, links in cases:
            with self.subTest(name):
                self.settings(inst)
                path = os.path.join(inst.srv, 'Prod.inform')
                size = inform_file(path, text, bars=4 if text else 3)
                self.offer(inst, W.winpath(inst.srv), size, link=link)
                before = self.ends(inst)
                self.assertEqual(self.check(inst), '6 - OK')
                if text:
                    r = R.robot(inst.root, cls=INFORM_CLASS, timeout_ms=60000, after_ms=0)
                    self.assert_notice(r, text, False)
                    self.assertTrue(R.robot(inst.root, 'close', cls=INFORM_CLASS).gone_after)
                self.assertEqual(self.wait_end(inst, before), result)
                self.assertEqual(opened(inst.root, links), links)
                self.assertEqual(self.version_original(inst), '4' if result == 'TRUE' else '3')
                if link != PAGE:
                    self.assertIn('Link not opened, only http:// and https:// links are: ' + link, inst.log())
                if not text:
                    self.assertFalse(R.robot(inst.root, cls=INFORM_CLASS, timeout_ms=500, after_ms=0).found)
        self.assert_no_update_path(inst)
        self.assertTrue(inst.stop_x())

    def test_auto_inform_2_takes_the_update_path(self):
        inst = self.install()
        self.settings(inst)
        size = inform_file(os.path.join(inst.srv, 'Prod.inform'), NOTICE)
        self.offer(inst, W.winpath(inst.srv), size, auto_inform=2)
        self.start_x(inst)
        self.assertEqual(self.check(inst), '6 - OK')
        self.assertTrue(A.wait_until(lambda: 'PerformAutoUpdate() - START' in inst.log(), 60), inst.log())
        self.assertNotIn('PerformAutoInform() - START', inst.log())
        self.assertFalse(R.robot(inst.root, cls=INFORM_CLASS, timeout_ms=500, after_ms=0).found)
        # The offered update is random bytes: the update refuses it with a box.
        box = R.robot(inst.root, 'press', 0, timeout_ms=60000, after_ms=500)
        self.assertIn('Bad Secret Token!', box.text)
        self.assertTrue(A.wait_until(lambda: 'PerformAutoUpdate() - END' in inst.log(), 60), inst.log())
        self.assertFalse(os.path.exists(os.path.join(inst.inst, 'Prod.inform')))
        self.assertEqual(opened(inst.root, []), [])
        self.assertTrue(inst.stop_x())


class StubpackInformTest(unittest.TestCase):
    """The publisher's side: the inform file's layout and the command's refusals
    (that the agent accepts what it writes is shown above)."""

    def test_layout_and_usage_errors(self):
        d = W.temp_dir('stubpack-inform')
        path = os.path.join(d, 'x.inform')
        inform_file(path, NOTICE, token='T')
        with open(path, 'rb') as f:
            data = f.read()
        fields = data.split(b'|', 4)
        self.assertEqual(fields[0], b'')
        self.assertRegex(fields[1].decode('latin-1'), r'^[b-ks-x]+$')  # the token, stored scrambled
        self.assertEqual(fields[2:4], [b'', b''])
        self.assertEqual(fields[4], NOTICE.encode('latin-1'))
        text = os.path.join(d, 'x.inform.txt')
        for args, reason in ((['-o', path, text], 'needs -o, --agent-token and TEXTFILE'),
                             (['--agent-token', 'T', text], 'needs -o, --agent-token and TEXTFILE'),
                             (['-o', path, '--agent-token', 'T', text, text], 'one TEXTFILE'),
                             (['-o', path, '--agent-token', 'T', '--scramble', text], 'unknown option --scramble'),
                             (['-o', path, '--agent-token', 'T', os.path.join(d, 'missing.txt')], 'cannot read')):
            with self.subTest(args=args):
                p = W.stubpack('inform', *args, check=False)
                self.assertNotEqual(p.returncode, 0)
                self.assertIn(reason, p.stderr)


if __name__ == '__main__':
    unittest.main()

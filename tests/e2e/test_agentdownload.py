"""The agent's download routine under Wine (through the agentprobe test
program): a setup or inform file from a drive path, a network path and over
HTTP from nginx and the fault server, the token test, and every row of the
failure table with the box the user sees."""
import os, re, shutil, time, unittest
import wineenv as W
import robot as R
import servers

from test_agent import TEST_KEY, date_text, prepare_prefix, text_of, write_ini

TOKEN = 'TOK-31'
TEXTS = {'s3': 'Aborted by you.', 's4': 'File is missing.', 's5': 'Server did not give it.'}


def build(path, token, readme):
    W.stubpack('build', '--stub', W.STUB, '-o', path, '--is-agent', '--run-log', '--agent-exe', 'Prod.exe',
               '--info-file', 'Prod.info', '--agent-token', token, readme)


def scrambled_token(setup):
    out = W.stubpack('list', setup).stdout
    info = re.search(r'^AgentInfo:\s+(\S+)', out, re.M).group(1)
    return info.split('|')[4]


def bytes_of(path):
    with open(path, 'rb') as f:
        return f.read()


def body(box, heading):
    """The text of an owner-mode-0 box below its caption heading."""
    head, _, rest = box.text.partition('\r\n\r\n')
    assert head == heading, box.text
    return rest[:-2] if rest.endswith('\r\n') else rest


class DownloadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prepare_prefix()

    def setUp(self):
        self.root = W.temp_dir('agentdl')
        self.inst = os.path.join(self.root, 'inst')
        self.srv = os.path.join(self.root, 'srv')
        os.makedirs(self.inst)
        os.makedirs(self.srv)
        readme = os.path.join(self.root, 'readme.txt')
        with open(readme, 'w') as f:
            f.write('hello\r\n')
        self.own = os.path.join(self.root, 'Prod.exe')
        build(self.own, TOKEN, readme)
        build(os.path.join(self.srv, 'Upd.exe'), TOKEN, readme)
        build(os.path.join(self.srv, 'Other.exe'), 'another product', readme)
        self.probe = os.path.join(self.inst, 'agentprobe.exe')
        shutil.copy(W.helper('agentprobe'), self.probe)
        write_ini(os.path.join(self.inst, 'Prod.original'), {'AutoUpdate': TEXTS, 'OriginalSetup': {'VersionOriginal': 3}})
        self.confirm(True)

    def tearDown(self):
        W.reg('delete', TEST_KEY, '/f')

    def confirm(self, on):
        write_ini(os.path.join(self.inst, 'Prod.info'),
                  {'NewSetup': {'RequestConfirmationBeforeDownload': 1 if on else 0}})

    def start(self, folder, name, kind, *extra):
        out = os.path.join(self.root, 'probe.txt')
        if os.path.exists(out):
            os.remove(out)
        proc = W.spawn(self.probe, [W.winpath(self.own), W.winpath(out), 'download', folder, name, str(kind)]
                       + list(extra))
        return proc, out

    def finish(self, proc, out):
        proc.wait(120)
        kv = dict(l.split('=', 1) for l in text_of(out).splitlines() if '=' in l)
        return kv['result'] == '1', kv['error'], kv['testmode'] == '1'

    def download(self, folder, name, kind, *extra, box=None):
        """Runs one download; box: None for "no box may appear", else the
        robot's report of the box it answered."""
        proc, out = self.start(folder, name, kind, *extra)
        try:
            if box is None:
                seen = R.robot(self.root, 'press', 0, timeout_ms=4000)
                self.assertFalse(seen.found, seen.text)
            else:
                box.append(R.robot(self.root, 'press', 0, timeout_ms=60000))
            return self.finish(proc, out)
        finally:
            if proc.poll() is None:
                proc.kill()

    def log(self):
        return text_of(os.path.join(self.inst, 'X_agentprobe.log'))

    def test_update_from_drive_path_and_nginx_with_token(self):
        ok, err, _ = self.download(W.winpath(self.srv), 'Upd.exe', 2)
        self.assertTrue(ok, err)
        self.assertEqual(bytes_of(os.path.join(self.inst, 'Upd.exe')), bytes_of(os.path.join(self.srv, 'Upd.exe')))
        os.remove(os.path.join(self.inst, 'Upd.exe'))
        with servers.Nginx(self.srv) as web:
            ok, err, _ = self.download(web.url('').rstrip('/'), 'Upd.exe', 2)
            self.assertTrue(ok, err)
            self.assertIn(('GET', '/Upd.exe'), [(m, p) for m, p, s, b in web.requests()])
        self.assertEqual(bytes_of(os.path.join(self.inst, 'Upd.exe')), bytes_of(os.path.join(self.srv, 'Upd.exe')))

    def test_other_products_setup_is_deleted_with_bad_token_box(self):
        with servers.Nginx(self.srv) as web:
            boxes = []
            ok, err, _ = self.download(web.url('').rstrip('/'), 'Other.exe', 2, box=boxes)
        self.assertFalse(ok)
        self.assertEqual(err, '')
        self.assertTrue(boxes[0].found)
        self.assertEqual(body(boxes[0], 'ERROR'), 'Bad Secret Token!')
        self.assertFalse(os.path.exists(os.path.join(self.inst, 'Other.exe')))
        self.assertIn('ERROR: Bad Secret Token!', self.log())

    def test_error_page_as_update_shows_the_page_text(self):
        with servers.FaultServer() as bad:
            boxes = []
            ok, err, _ = self.download(bad.url('html404/x').rsplit('/', 1)[0], 'Upd.exe', 2, box=boxes)
        self.assertFalse(ok)
        self.assertTrue(boxes[0].found)
        self.assertNotEqual(body(boxes[0], 'ERROR'), 'Bad Secret Token!')
        self.assertIn('404', body(boxes[0], 'ERROR'))
        self.assertFalse(os.path.exists(os.path.join(self.inst, 'Upd.exe')))

    def test_http_failure_with_and_without_confirmation(self):
        with servers.Nginx(self.srv) as web:
            url = web.url('').rstrip('/')
            boxes = []
            ok, err, _ = self.download(url, 'Missing.exe', 2, box=boxes)
            self.assertFalse(ok)
            self.assertNotEqual(err, '')
            self.assertTrue(boxes[0].found)
            self.assertEqual(body(boxes[0], 'ATTENTION'), TEXTS['s5'] + '\r\n\r\n' + url + '/Missing.exe')
            self.assertIn('ATTENTION: ' + TEXTS['s5'] + '<P><P>' + url + '/Missing.exe', self.log())
            # Download confirmation off: the same failure shows nothing.
            self.confirm(False)
            ok, err, _ = self.download(url, 'Missing.exe', 2)
            self.assertFalse(ok)
            self.assertNotEqual(err, '')
        self.assertFalse(os.path.exists(os.path.join(self.inst, 'Missing.exe')))

    def test_network_path_tried_as_file_then_over_http(self):
        boxes = []
        ok, err, _ = self.download('\\\\nohost.invalid\\share', 'Upd.exe', 2, box=boxes)
        self.assertFalse(ok)
        self.assertTrue(boxes[0].found)
        # (The box's own escape rules show the backslashes of a network path differently.)
        self.assertTrue(body(boxes[0], 'ATTENTION').startswith(TEXTS['s4'] + '\r\n\r\n'))
        log = self.log()
        self.assertIn('ATTENTION: ' + TEXTS['s4'] + '<P><P>\\\\nohost.invalid\\share/Upd.exe', log)
        self.assertIn('Download START: \\\\nohost.invalid\\share\\Upd.exe', log)
        self.assertIn('Download END:   \\\\nohost.invalid\\share/Upd.exe', log)

    def test_abort_mid_download_keeps_the_partial_temporary_file(self):
        with servers.FaultServer() as bad:
            boxes = []
            ok, err, _ = self.download(bad.url('slow/x').rsplit('/', 1)[0], 'Big.exe', 2, 'abort', box=boxes)
        self.assertFalse(ok)
        self.assertEqual(err, 'Download Aborted')
        self.assertTrue(boxes[0].found)
        self.assertEqual(body(boxes[0], 'ATTENTION'), TEXTS['s3'])
        names = os.listdir(self.inst)
        self.assertNotIn('Big.exe', names)
        partial = [n for n in names if re.match(r'Big\.exe\.\d+$', n)]
        self.assertEqual(len(partial), 1, names)
        self.assertGreater(os.path.getsize(os.path.join(self.inst, partial[0])), 0)
        self.assertLess(os.path.getsize(os.path.join(self.inst, partial[0])), 50000)

    def test_test_mode_takes_files_from_the_test_folder_only(self):
        testdir = os.path.join(self.root, 'testsrv')
        os.makedirs(testdir)
        W.reg('add', TEST_KEY, '/v', 'TestMode', '/t', 'REG_SZ', '/d', '1', '/f')
        W.reg('add', TEST_KEY, '/v', 'TestModeURL', '/t', 'REG_SZ', '/d', W.winpath(testdir), '/f')
        W.reg('add', TEST_KEY, '/v', 'TestModeDate', '/t', 'REG_SZ', '/d', date_text(time.time()), '/f')
        with servers.Nginx(self.srv) as web:
            # Not in the test folder: no request to the server, the missing file fails its token test.
            boxes = []
            ok, err, tm = self.download(web.url('').rstrip('/'), 'Upd.exe', 2, box=boxes)
            self.assertTrue(tm)
            self.assertFalse(ok)
            self.assertEqual(body(boxes[0], 'ERROR'), 'Bad Secret Token!')
            self.assertEqual(web.requests(), [])
            shutil.copy(os.path.join(self.srv, 'Upd.exe'), testdir)
            ok, err, tm = self.download(web.url('').rstrip('/'), 'Upd.exe', 2)
            self.assertTrue(ok, err)
            self.assertEqual(web.requests(), [])
            # Yesterday's date: test mode is off and the server is asked.
            W.reg('add', TEST_KEY, '/v', 'TestModeDate', '/t', 'REG_SZ', '/d', date_text(time.time() - 86400), '/f')
            ok, err, tm = self.download(web.url('').rstrip('/'), 'Upd.exe', 2)
            self.assertFalse(tm)
            self.assertTrue(ok, err)
            self.assertEqual(len(web.requests()) > 0, True)

    def test_inform_file_token(self):
        token = scrambled_token(self.own)
        with open(os.path.join(self.srv, 'News.txt'), 'w') as f:
            f.write('0|%s|2|3|A new version|with a bar' % token)
        with open(os.path.join(self.srv, 'Bad.txt'), 'w') as f:
            f.write('0|%s|2|3|Not ours' % scrambled_token(os.path.join(self.srv, 'Other.exe')))
        with servers.Nginx(self.srv) as web:
            ok, err, _ = self.download(web.url('').rstrip('/'), 'News.txt', 3)
            self.assertTrue(ok, err)
            self.assertTrue(os.path.exists(os.path.join(self.inst, 'News.txt')))
            boxes = []
            ok, err, _ = self.download(web.url('').rstrip('/'), 'Bad.txt', 3, box=boxes)
            self.assertFalse(ok)
            self.assertEqual(body(boxes[0], 'ERROR'), 'Bad Secret Token!')
            self.assertFalse(os.path.exists(os.path.join(self.inst, 'Bad.txt')))

    def test_information_file_is_stored_even_when_empty(self):
        open(os.path.join(self.srv, 'Empty.info'), 'w').close()
        ok, err, _ = self.download(W.winpath(self.srv), 'Empty.info', 1)
        self.assertFalse(ok)
        self.assertEqual(os.path.getsize(os.path.join(self.inst, 'Empty.info')), 0)
        with servers.Nginx(self.srv) as web:
            with open(os.path.join(self.srv, 'Good.info'), 'w') as f:
                f.write('[NewSetup]\r\nVersionNew=9\r\n')
            ok, err, _ = self.download(web.url('').rstrip('/'), 'Good.info', 1)
            self.assertTrue(ok, err)
            self.assertIn('VersionNew=9', text_of(os.path.join(self.inst, 'Good.info')))


if __name__ == '__main__':
    unittest.main()

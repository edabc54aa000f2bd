"""HTTP downloads through httpprobe.exe under Wine, against nginx and the fault server."""
import os, re, shutil, unittest

import servers, wineenv
from wineenv import winpath


def read_result(path):
    out = {}
    with open(path, 'rb') as f:
        for line in f.read().decode('latin-1').splitlines():
            k, _, v = line.partition('=')
            out[k] = v
    return out


class HttpCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wineenv.start()
        cls.www = wineenv.temp_dir('www')
        cls.files = {'small.bin': 50000, 'big.bin': 3 * 1024 * 1024 + 123, 'one.bin': 1}
        for name, size in cls.files.items():
            with open(os.path.join(cls.www, name), 'wb') as f:
                f.write(servers.body(size))
        cls.web = servers.Nginx(cls.www).start()
        cls.bad = servers.FaultServer().start()

    @classmethod
    def tearDownClass(cls):
        cls.bad.stop()
        cls.web.stop()
        shutil.rmtree(cls.www, ignore_errors=True)

    def setUp(self):
        self.dir = wineenv.temp_dir('http')
        self.result = os.path.join(self.dir, 'result.txt')

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def probe(self, *args, env=None, exe=None):
        if os.path.exists(self.result):
            os.remove(self.result)
        code, _ = wineenv.run(exe or wineenv.helper('httpprobe'), list(args[:1]) + list(args[1:]), env=env,
                              timeout=120)
        self.assertTrue(os.path.exists(self.result), 'httpprobe wrote no result (exit %d)' % code)
        r = read_result(self.result)
        r['code'] = code
        return r

    def download(self, url, target='Prod.exe', *opts, **kw):
        t = winpath(os.path.join(self.dir, target)) if target != '-' else '-'
        return self.probe('download', url, t, winpath(self.result), *opts, **kw)

    def listing(self):
        return sorted(n for n in os.listdir(self.dir) if not n.startswith('result'))

    def content(self, name):
        with open(os.path.join(self.dir, name), 'rb') as f:
            return f.read()


class Downloads(HttpCase):
    def test_whole_files_arrive_byte_identical_with_one_request(self):
        for name, size in self.files.items():
            with self.subTest(name=name):
                before = self.web.paths().count('/' + name)
                r = self.download(self.web.url(name), name)
                self.assertEqual((r['code'], r['ok'], r['error']), (0, '1', ''))
                self.assertEqual(self.content(name), servers.body(size))
                self.assertEqual(self.listing().count(name), 1)
                self.assertEqual([n for n in self.listing() if n.startswith(name + '.')], [], 'temporary file left')
                # One GET per download: no separate probe request.
                self.assertEqual(self.web.wait_request('/' + name)[-1], ('GET', '/' + name, 200, size))
                self.assertEqual(self.web.paths().count('/' + name), before + 1)

    def test_progress_of_a_small_file_shows_ten_steps(self):
        r = self.download(self.web.url('small.bin'))
        # Start at 1 of 11, ten steps of 5,000 bytes, then the finish event.
        self.assertEqual(r['events'], '0:0:11:1:1 0:0:0:0:1')
        self.assertEqual(r['steps'], '10')
        self.assertTrue(r['last'].startswith('50000/50000 BytesArr'), r['last'])

    def test_window_is_shown_when_the_transfer_starts(self):
        self.assertEqual(self.download(self.web.url('one.bin'))['visible'], '0')
        r = self.download(self.web.url('one.bin'), 'one.bin', 'show=1')
        self.assertEqual((r['ok'], r['visible']), ('1', '1'))
        # Not for a file that is not there.
        r = self.download(self.bad.url('zero/one.bin'), 'one.bin', 'show=1')
        self.assertEqual((r['ok'], r['visible']), ('0', '0'))

    def test_process_wide_bar_reaches_the_observer_set_for_it(self):
        r = self.download(self.web.url('small.bin'), 'Prod.exe', 'shared=1')
        # The same start and steps; the process-wide bar is never destroyed, so no finish.
        self.assertEqual((r['ok'], r['events'], r['steps']), ('1', '0:0:11:1:1', '10'))

    def test_progress_of_a_large_file_in_kb(self):
        r = self.download(self.web.url('big.bin'))
        size = self.files['big.bin']
        steps = int(r['steps'])
        self.assertGreaterEqual(steps, 10)
        self.assertEqual(r['events'], '0:0:%d:1:1 0:0:0:0:1' % (steps + 1))
        # Above 100 KB the sizes are shown in KB, above 10 MB in MB (below).
        self.assertTrue(r['last'].startswith('3,072.1/3,072.1 KB'), r['last'])

    def test_into_memory(self):
        r = self.download(self.web.url('big.bin'), '-')
        self.assertEqual((r['ok'], r['bytes']), ('1', str(self.files['big.bin'])))
        with open(self.result + '.data', 'rb') as f:
            self.assertEqual(f.read(), servers.body(self.files['big.bin']))
        self.assertEqual(self.listing(), [])

    def test_url_without_scheme_and_with_credentials(self):
        for label, url, opts in (
                ('no scheme', self.web.url('small.bin')[len('http://'):], ()),
                ('credentials', self.web.url('small.bin'), ('user=someone', 'pass=secret'))):
            with self.subTest(label):
                r = self.download(url, 'Prod.exe', *opts)
                self.assertEqual((r['ok'], r['error']), ('1', ''))
                self.assertEqual(self.content('Prod.exe'), servers.body(50000))

    def test_stale_temporary_files_of_this_target_only_are_deleted(self):
        keep = ['Prod.original', 'Prod.info', 'Prod.12a', 'Prod.exe', 'Product.123']
        gone = ['Prod.123', 'Prod.4294967295']
        for n in keep + gone:
            with open(os.path.join(self.dir, n), 'wb') as f:
                f.write(b'old ' + n.encode())
        r = self.download(self.web.url('small.bin'), 'Prod')
        self.assertEqual(r['ok'], '1')
        self.assertEqual(self.listing(), sorted(keep + ['Prod']))
        for n in keep:
            self.assertEqual(self.content(n), b'old ' + n.encode())

    def test_existing_target_is_replaced(self):
        with open(os.path.join(self.dir, 'Prod.exe'), 'wb') as f:
            f.write(b'old version' * 10000)
        r = self.download(self.web.url('small.bin'))
        self.assertEqual(r['ok'], '1')
        self.assertEqual(self.content('Prod.exe'), servers.body(50000))


class Failures(HttpCase):
    def temp_files(self, target='Prod.exe'):
        return [n for n in self.listing() if re.fullmatch(re.escape(target) + r'\.\d+', n)]

    def test_no_content_length_gives_no_target(self):
        url = self.bad.url('nolength/Prod.exe', size=30000)
        r = self.download(url)
        self.assertEqual(r['ok'], '0')
        # Messages name the last path element of the URL, query and all.
        self.assertEqual(r['error'], 'Prod.exe?size=30000 --- Error downloading file (the server sent no length)')
        self.assertNotIn('Prod.exe', self.listing())
        # size -1 -> chunk of the unknown length, and the whole body kept in the temporary file
        temps = self.temp_files()
        self.assertEqual(len(temps), 1)
        self.assertEqual(self.content(temps[0]), servers.body(30000))
        # Into memory the body is all there is: it is taken as it came.
        r = self.download(url, '-')
        self.assertEqual((r['ok'], r['bytes']), ('1', '30000'))

    def test_zero_length_and_not_found(self):
        for label, url in (('length 0', self.bad.url('zero/Prod.exe')),
                           ('nginx 404', self.web.url('missing/Prod.exe')),
                           ('status 410', self.bad.url('status/Prod.exe', code=410))):
            with self.subTest(label):
                r = self.download(url)
                self.assertEqual((r['ok'], r['error']), ('0', url + ' --- File Not Found !'))
                self.assertEqual(self.listing(), [])
                # No start event for a file that is not there: only the bar's own finish.
                self.assertEqual(r['events'], '0:0:0:0:1')

    def test_error_status_is_not_saved_as_the_file(self):
        url = self.bad.url('status/Prod.exe', code=500)
        r = self.download(url)
        self.assertEqual((r['ok'], r['error']), ('0', 'Prod.exe?code=500 --- Error downloading file (HTTP status 500)'))
        self.assertEqual(self.listing(), [])

    def test_body_cut_short_fails_and_keeps_the_partial_file(self):
        url = self.bad.url('short/Prod.exe', size=40000, cut=25000)
        r = self.download(url)
        self.assertEqual(r['ok'], '0')
        self.assertEqual(r['error'], 'Prod.exe?size=40000&cut=25000 --- Error downloading file (25000 of 40000 bytes received)')
        self.assertNotIn('Prod.exe', self.listing())
        temps = self.temp_files()
        self.assertEqual(len(temps), 1)
        self.assertEqual(self.content(temps[0]), servers.body(25000))
        # The next download of the same target clears that partial file.
        r = self.download(self.web.url('small.bin'))
        self.assertEqual(r['ok'], '1')
        self.assertEqual(self.listing(), ['Prod.exe'])

    def test_connection_reset_mid_body_fails_with_the_reason(self):
        url = self.bad.url('reset/Prod.exe', size=400000, cut=100000)
        r = self.download(url)
        self.assertEqual(r['ok'], '0')
        # The failing read's own reason, from the system or WinINet (Wine: "Connection reset by peer").
        self.assertRegex(r['error'], r'^Prod\.exe\?size=400000&cut=100000 --- Error downloading file \(.+\)$')
        self.assertNotIn('bytes received', r['error'])
        self.assertNotIn('Prod.exe', self.listing())
        temps = self.temp_files()
        self.assertEqual(len(temps), 1)
        part = self.content(temps[0])
        self.assertLessEqual(len(part), 100000)
        self.assertEqual(part, servers.body(400000)[:len(part)])

    def test_abort_mid_download(self):
        size = 400000
        url = self.bad.url('slow/Prod.exe', size=size, step=4096, delay=20)
        r = self.download(url, 'Prod.exe', 'abort=3')
        self.assertEqual((r['ok'], r['error'], r['aborted']), ('0', 'Download Aborted', '1'))
        self.assertNotIn('Prod.exe', self.listing())
        temps = self.temp_files()
        self.assertEqual(len(temps), 1, self.listing())
        part = self.content(temps[0])
        self.assertGreater(len(part), 0)
        self.assertLess(len(part), size)
        self.assertEqual(part, servers.body(size)[:len(part)])
        # The flag ends the loop after the chunk that is running: a few steps, not all.
        self.assertLessEqual(int(r['steps']), 5)

    def test_html_error_page_sent_as_200_is_detected(self):
        url = self.bad.url('html404/Prod.exe')
        expect = ('<B>404 File Not Found...</B><P><P>URL:  %s.<P><P>Please make sure the file is available and '
                  'access is allowed to this file.' % url)
        hint = '<P><P>If you are using an IIS webserver you must define appropriate MIME-Types.'
        r = self.download(url)  # into a file: the message is built from the file's head
        self.assertEqual((r['ok'], r['errorpage']), ('1', expect))
        r = self.download(url, '-', 'iis=1')  # from memory, with the server hint
        self.assertEqual((r['ok'], r['errorpage']), ('1', expect + hint))
        r = self.download(self.web.url('small.bin'), 'Prod.exe', 'iis=1')
        self.assertEqual(r['errorpage'], 'fallback')

    def test_unreachable_port_fails_cleanly(self):
        port = servers.free_port()  # nothing listens there
        url = 'http://127.0.0.1:%d/Prod.exe' % port
        r = self.download(url)
        self.assertEqual((r['code'], r['ok'], r['error']), (1, '0', 'Unable to open Internet Connection: ' + url))
        self.assertEqual(self.listing(), [])


class Queries(HttpCase):
    def test_file_size(self):
        cases = ((self.web.url('big.bin'), self.files['big.bin']),
                 (self.web.url('small.bin')[len('http://'):], 50000),
                 (self.bad.url('nolength/x.bin'), -1),
                 (self.web.url('missing.bin'), -1),  # the 404 page's length is not the file's
                 ('http://127.0.0.1:%d/x.bin' % servers.free_port(), -1))
        for url, size in cases:
            with self.subTest(url=url):
                self.assertEqual(self.probe('size', url, winpath(self.result))['size'], str(size))

    def test_connected_state_and_release(self):
        r = self.probe('connected', winpath(self.result))
        # Wine answers from its network interfaces; whatever it says, a "no"
        # must carry the system's reason.
        if r['connected'] == '0':
            self.assertNotEqual(r['error'], '')
        self.assertEqual(r['module'].lower(), 'c:\\windows\\system32\\wininet.dll')
        self.assertEqual(r['released'], '1')


class NoWinINet(HttpCase):
    """With WinINet switched off every call answers its failure instead of crashing."""
    OFF = {'WINEDLLOVERRIDES': 'mscoree,mshtml=;wininet='}

    def test_every_call_fails_cleanly(self):
        r = self.download(self.web.url('small.bin'), env=self.OFF)
        self.assertEqual((r['code'], r['ok'], r['error'], r['module']),
                         (1, '0', 'Unable to initialize "WinINet.dll"', '<none>'))
        self.assertEqual(self.listing(), [])
        self.assertEqual(self.probe('size', self.web.url('small.bin'), winpath(self.result), env=self.OFF)['size'],
                         '-1')
        r = self.probe('connected', winpath(self.result), env=self.OFF)
        self.assertEqual(r['connected'], '0')
        self.assertNotEqual(r['error'], '')


class Https(HttpCase):
    """https URLs go to WinINet as they are; an untrusted certificate fails the download."""

    def test_trusted_certificate_downloads_and_untrusted_fails(self):
        trusted = servers.TestAuthority(self.dir)
        code, _ = wineenv.run(wineenv.helper('trustroot'), [winpath(trusted.der)])
        self.assertEqual(code, 0)
        with servers.FaultServer(tls=trusted) as tls:
            url = tls.url('ok/Prod.exe', size=70000)
            r = self.download(url)
            self.assertEqual((r['ok'], r['error']), ('1', ''))
            self.assertEqual(self.content('Prod.exe'), servers.body(70000))
            self.assertEqual(tls.requests(), [('ok', '/ok/Prod.exe')])
        os.remove(os.path.join(self.dir, 'Prod.exe'))
        # The same server with a certificate of an authority nobody trusts.
        other = os.path.join(self.dir, 'other')
        os.makedirs(other)
        with servers.FaultServer(tls=servers.TestAuthority(other)) as tls:
            url = tls.url('ok/Prod.exe', size=70000)
            r = self.download(url)
            self.assertEqual(r['ok'], '0')
            self.assertRegex(r['error'], '^' + re.escape(url) + ' --- Certificate refused: ')
            # Reached (not turned into http://https://...), but no request was sent.
            self.assertGreater(tls.connections(), 0)
            self.assertEqual(tls.requests(), [])
        self.assertNotIn('Prod.exe', self.listing())


class PlantedLibrary(HttpCase):
    """A wininet.dll beside the program is never loaded, even where the loader would take it."""
    NATIVE_FIRST = {'WINEDLLOVERRIDES': 'mscoree,mshtml=;wininet=n,b'}

    def test_planted_wininet_is_not_loaded(self):
        for name in ('WININET.dll', 'plant_probe.exe', 'httpprobe.exe'):
            shutil.copy(os.path.join(wineenv.WIN32, name), self.dir)
        marker = os.path.join(self.dir, 'marker.txt')
        env = dict(self.NATIVE_FIRST, PLANT_MARKER=winpath(marker))
        # A plain load by name takes the planted copy: the setting plants for real.
        out = os.path.join(self.dir, 'result-plain.txt')
        code, _ = wineenv.run(os.path.join(self.dir, 'plant_probe.exe'), ['plain', winpath(out), 'wininet.dll'],
                              env=env)
        with open(out, 'rb') as f:
            self.assertEqual(f.read().decode('latin-1').strip().lower(),
                             winpath(os.path.join(self.dir, 'WININET.dll')).lower())
        self.assertTrue(os.path.exists(marker))
        os.remove(marker)
        r = self.probe('download', self.web.url('small.bin'), winpath(os.path.join(self.dir, 'Prod.exe')),
                       winpath(self.result), env=env, exe=os.path.join(self.dir, 'httpprobe.exe'))
        self.assertEqual((r['ok'], r['error']), ('1', ''))
        self.assertEqual(r['module'].lower(), 'c:\\windows\\system32\\wininet.dll')
        self.assertFalse(os.path.exists(marker), 'the planted wininet.dll was loaded')


if __name__ == '__main__':
    unittest.main()

"""The test servers themselves: nginx serves and logs, the fault server misbehaves as asked."""
import http.client, os, shutil, unittest, urllib.error, urllib.request
import servers, wineenv


class NginxFixture(unittest.TestCase):
    def test_serves_folder_logs_requests_and_stops(self):
        d = wineenv.temp_dir('nginx')
        os.makedirs(os.path.join(d, 'sub'))
        with open(os.path.join(d, 'sub', 'a.bin'), 'wb') as f:
            f.write(servers.body(70000))
        web = servers.Nginx(d)
        with web:
            with urllib.request.urlopen(web.url('sub/a.bin'), timeout=30) as r:
                self.assertEqual(r.headers['Content-Length'], '70000')
                self.assertEqual(r.read(), servers.body(70000))
            with self.assertRaises(urllib.error.HTTPError) as e:
                urllib.request.urlopen(web.url('missing.bin'), timeout=30)
            self.assertEqual(e.exception.code, 404)
            self.assertEqual(web.wait_request('/sub/a.bin'), [('GET', '/sub/a.bin', 200, 70000)])
            self.assertTrue(web.wait_request('/missing.bin'))
            conf_dir, port = web.dir, web.port
        self.assertFalse(os.path.exists(conf_dir))
        with self.assertRaises(OSError):
            urllib.request.urlopen('http://127.0.0.1:%d/sub/a.bin' % port, timeout=5)
        shutil.rmtree(d)


class FaultFixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.srv = servers.FaultServer().start()

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()

    def get(self, path, **q):
        c = http.client.HTTPConnection(servers.HOST, self.srv.port, timeout=30)
        c.request('GET', self.srv.url(path, **q)[len('http://%s:%d' % (servers.HOST, self.srv.port)):])
        return c.getresponse()

    def test_routes(self):
        r = self.get('ok/f.bin', size=3000)
        self.assertEqual((r.status, r.getheader('Content-Length'), r.read()), (200, '3000', servers.body(3000)))
        r = self.get('nolength/f.bin', size=3000)
        self.assertEqual((r.getheader('Content-Length'), r.read()), (None, servers.body(3000)))
        r = self.get('zero/f.bin')
        self.assertEqual((r.getheader('Content-Length'), r.read()), ('0', b''))
        r = self.get('short/f.bin', size=3000, cut=1000)
        with self.assertRaises(http.client.IncompleteRead) as e:
            r.read()
        self.assertEqual(len(e.exception.partial), 1000)
        r = self.get('html404/f.bin')
        self.assertEqual(r.status, 200)
        self.assertIn(b'<TITLE>404', r.read())
        r = self.get('slow/f.bin', size=8192, step=4096, delay=10)
        self.assertEqual(r.read(), servers.body(8192))
        self.assertEqual(self.get('status/f.bin', code=503).status, 503)
        self.assertEqual([k for k, _ in self.srv.requests()][-7:],
                         ['ok', 'nolength', 'zero', 'short', 'html404', 'slow', 'status'])


if __name__ == '__main__':
    unittest.main()

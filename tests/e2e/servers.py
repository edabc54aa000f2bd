"""HTTP servers for the tests: nginx serving a folder, and a fault server.

Both listen on 127.0.0.1 only, on a free port, and are context managers that
stop what they started. Neither needs root nor writes outside its temp folder.

    with Nginx(folder) as web:          # web.url('a/b.bin') -> 'http://127.0.0.1:PORT/a/b.bin'
        ...
        web.requests()                  # [(method, path, status, bytes_sent), ...] from the access log
        web.wait_request('/a/b.bin')    # polls the access log until that path shows up
    Nginx(folder, extra='location /slow/ { alias %s/; limit_rate 64k; }\n' % folder)  # more directives

    with FaultServer() as bad:          # bad.url('nolength/x.bin', size=5000)
        ...

    ca = TestAuthority(folder)          # ca.der to trust, ca.cert/ca.key for a "localhost" server
    ca.issue('wronghost.invalid')       # a certificate of the same authority for another name
    with FaultServer(tls=ca) as tls:    # the same routes over https: tls.url() -> 'https://localhost:PORT/...'
        ...

Fault server routes (the last path element is the file name the client sees;
`size` is the body length, default 50,000; bodies are `body(size)`):
    /ok/NAME          200 with Content-Length and the whole body
    /nolength/NAME    200 without Content-Length; the body ends when the connection closes
    /zero/NAME        200 with Content-Length: 0
    /short/NAME       Content-Length: size, but only `cut` bytes (default size // 2) are sent
    /reset/NAME       as /short, then the connection is reset (RST) instead of closed
    /slow/NAME        Content-Length: size, `step` bytes (default 4,096) every `delay` ms
                      (default 50); stops when the client goes away or after 60 s
    /html404/NAME     200 with an HTML "404 Not Found" page (Content-Length set)
    /status/NAME      the status `code` (default 500) with a short HTML body
    /file/NAME        200 with the file NAME of the folder given as root (404 without one)
"""
import os, shutil, socket, ssl, struct, subprocess, tempfile, threading, time, types
import http.server
import urllib.parse

NGINX = '/usr/sbin/nginx'
HOST = '127.0.0.1'


def free_port():
    s = socket.socket()
    s.bind((HOST, 0))
    port = s.getsockname()[1]
    s.close()
    return port


def body(size):
    """The deterministic body of `size` bytes that both servers' test files use."""
    unit = bytes(range(256)) + b'zendra-body-'
    reps = size // len(unit) + 1
    return (unit * reps)[:size]


def _wait_listening(port, proc, timeout):
    t0 = time.monotonic()
    while time.monotonic() - t0 < timeout:
        if proc is not None and proc.poll() is not None:
            return False
        try:
            with socket.create_connection((HOST, port), 0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class Nginx:
    """nginx serving `root` on a free loopback port, one process, no root paths.

    Config, pid, logs and nginx's temp paths live in a fresh temp folder that is
    removed on stop (keep=True leaves it for a look after a failure)."""

    def __init__(self, root, keep=False, extra=''):
        self.root = os.path.abspath(root)
        self.keep = keep
        self.extra = extra  # more directives for the server block (locations, rate limits)
        self.dir = None
        self.port = None
        self.proc = None

    def _config(self):
        d = self.dir
        temps = ''.join('    %s_temp_path %s;\n' % (k, os.path.join(d, k))
                        for k in ('client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'))
        return (
            'daemon off;\n'
            'master_process off;\n'  # one process as the calling user: no user switch, no workers to chase
            'worker_processes 1;\n'
            'pid %(d)s/nginx.pid;\n'
            'error_log %(d)s/error.log warn;\n'
            'events { worker_connections 64; }\n'
            'http {\n'
            '    log_format plain \'$request_method $uri $status $body_bytes_sent\';\n'
            '    access_log %(d)s/access.log plain;\n'
            '%(temps)s'
            '    types { text/html html htm; text/plain txt ini info; }\n'
            '    default_type application/octet-stream;\n'
            '    sendfile on;\n'
            '    tcp_nopush on;\n'
            '    keepalive_timeout 5;\n'
            '    server {\n'
            '        listen %(host)s:%(port)d;\n'
            '        server_name localhost;\n'
            '        root %(root)s;\n'
            '        autoindex off;\n'
            '%(extra)s'
            '    }\n'
            '}\n') % dict(d=d, temps=temps, host=HOST, port=self.port, root=self.root, extra=self.extra)

    def start(self):
        self.dir = tempfile.mkdtemp(prefix='nginx-')
        for attempt in range(5):
            self.port = free_port()
            conf = os.path.join(self.dir, 'nginx.conf')
            with open(conf, 'w') as f:
                f.write(self._config())
            self.proc = subprocess.Popen([NGINX, '-p', self.dir + '/', '-e', os.path.join(self.dir, 'error.log'),
                                          '-c', conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if _wait_listening(self.port, self.proc, 30):
                return self
            self._kill()  # most likely the port was taken between the probe and nginx's bind
        raise RuntimeError('nginx did not start: %s' % self.error_log())

    def _kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        self.proc = None

    def stop(self):
        self._kill()
        if self.dir and not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *a):
        self.stop()

    def url(self, path=''):
        return 'http://%s:%d/%s' % (HOST, self.port, path.lstrip('/'))

    def error_log(self):
        try:
            with open(os.path.join(self.dir, 'error.log'), errors='replace') as f:
                return f.read()
        except OSError:
            return ''

    def requests(self):
        """Every logged request so far: (method, path, status, body bytes sent)."""
        out = []
        try:
            with open(os.path.join(self.dir, 'access.log')) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 4:
                        out.append((parts[0], parts[1], int(parts[2]), int(parts[3])))
        except OSError:
            pass
        return out

    def paths(self):
        return [r[1] for r in self.requests()]

    def wait_request(self, path, timeout=30):
        """Polls the access log until `path` was requested; the matching rows, or []."""
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            rows = [r for r in self.requests() if r[1] == path]
            if rows:
                return rows
            time.sleep(0.05)
        return []


class _FaultHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    timeout = 30  # a silent client cannot hold a thread for long

    def log_message(self, *a):
        pass

    def _head(self, code, length=None, ctype='application/octet-stream', close=False):
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        if length is not None:
            self.send_header('Content-Length', str(length))
        if close or length is None:
            self.send_header('Connection', 'close')
            self.close_connection = True
        self.end_headers()

    def _send(self, data):
        try:
            self.wfile.write(data)
            self.wfile.flush()
            return True
        except OSError:
            return False

    def do_GET(self):
        u = urllib.parse.urlsplit(self.path)
        q = {k: v[-1] for k, v in urllib.parse.parse_qs(u.query).items()}
        parts = [p for p in u.path.split('/') if p]
        kind = parts[0] if parts else ''
        size = int(q.get('size', 50000))
        self.server.log_request_row(kind, u.path)
        if kind == 'ok':
            self._head(200, size)
            self._send(body(size))
        elif kind == 'nolength':
            self._head(200, None)
            self._send(body(size))
        elif kind == 'zero':
            self._head(200, 0)
        elif kind == 'short':
            cut = int(q.get('cut', size // 2))
            self._head(200, size, close=True)
            self._send(body(size)[:cut])
        elif kind == 'reset':
            cut = int(q.get('cut', size // 2))
            self._head(200, size, close=True)
            self._send(body(size)[:cut])
            time.sleep(0.2)  # let the client take the bytes before the reset
            # Linger on with a zero time-out: close() sends RST, not FIN.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            self.connection.close()
        elif kind == 'slow':
            step, delay = int(q.get('step', 4096)), int(q.get('delay', 50)) / 1000.0
            data = body(size)
            self._head(200, size, close=True)
            t0, sent = time.monotonic(), 0
            while sent < size and time.monotonic() - t0 < 60 and not self.server.stopping.is_set():
                if not self._send(data[sent:sent + step]):
                    break  # the client went away (an aborted download)
                sent += step
                self.server.stopping.wait(delay)
        elif kind == 'file' and self.server.root:
            path = os.path.join(self.server.root, os.path.basename(u.path))
            if os.path.isfile(path):
                with open(path, 'rb') as f:
                    data = f.read()
                self._head(200, len(data))
                self._send(data)
            else:
                self._head(404, 0)
        elif kind == 'html404':
            page = (b'<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD>'
                    b'<BODY><H1>Not Found</H1>The requested URL was not found on this server (IIS).</BODY></HTML>')
            self._head(200, len(page), 'text/html')
            self._send(page)
        elif kind == 'status':
            page = b'<html><head><title>Error</title></head><body>error</body></html>'
            self._head(int(q.get('code', 500)), len(page), 'text/html')
            self._send(page)
        else:
            self._head(404, 0)


class _BoundedServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    max_clients = 16

    def __init__(self, *a, **kw):
        super().__init__(*a, **kw)
        self.slots = threading.BoundedSemaphore(self.max_clients)
        self.stopping = threading.Event()
        self.rows = []
        self.rows_lock = threading.Lock()
        self.accepted = 0  # connections taken, whether or not a request followed

    def log_request_row(self, kind, path):
        with self.rows_lock:
            self.rows.append((kind, path))

    def process_request(self, request, client_address):
        with self.rows_lock:
            self.accepted += 1
        # More than max_clients at once are refused rather than given threads.
        if not self.slots.acquire(blocking=False):
            self.shutdown_request(request)
            return
        super().process_request(request, client_address)

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()


class TestAuthority:
    """A throw-away certificate authority (ca.der, for the client to trust) and a
    server certificate for "localhost" signed by it (cert, key), made with openssl
    in `folder`. Name the host localhost: Wine does not match IP addresses.
    issue(host) makes another server certificate of this authority, for a
    name the URL does not use (a FaultServer takes it as tls)."""

    def __init__(self, folder):
        self.folder = folder
        # A name of its own: a second authority must not pass for a trusted one by its name.
        self.run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', self.path('ca.key'), '-out',
                 self.path('ca.pem'), '-days', '2', '-subj', '/CN=Test Authority %d %s' % (os.getpid(), os.urandom(6).hex()),
                 '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign')
        self.run('x509', '-in', self.path('ca.pem'), '-outform', 'DER', '-out', self.path('ca.der'))
        self.der = self.path('ca.der')
        server = self.issue('localhost')
        self.cert, self.key = server.cert, server.key

    def path(self, name):
        return os.path.join(self.folder, name)

    @staticmethod
    def run(*args):
        subprocess.run(['openssl'] + list(args), check=True, capture_output=True, timeout=120)

    def issue(self, host):
        """A server certificate of this authority for `host` (cert and key files)."""
        base = self.path('server-' + host)
        self.run('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', base + '.key', '-out', base + '.csr',
                 '-subj', '/CN=' + host)
        with open(base + '.ext', 'w') as f:
            f.write('subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' % host)
        self.run('x509', '-req', '-in', base + '.csr', '-CA', self.path('ca.pem'), '-CAkey', self.path('ca.key'),
                 '-CAcreateserial', '-out', base + '.pem', '-days', '2', '-extfile', base + '.ext')
        return types.SimpleNamespace(cert=base + '.pem', key=base + '.key')


class FaultServer:
    """A threaded standard-library server for what a well-behaved server won't do;
    with tls (a TestAuthority, or any object with cert and key) it speaks https."""

    def __init__(self, tls=None, root=None):
        self.server = None
        self.thread = None
        self.port = None
        self.tls = tls
        self.root = root  # folder of the /file/ route

    def start(self):
        self.server = _BoundedServer((HOST, 0), _FaultHandler)
        self.server.root = self.root
        if self.tls:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(self.tls.cert, self.tls.key)
            # The handshake runs in the request's thread, not in the accepting one.
            self.server.socket = ctx.wrap_socket(self.server.socket, server_side=True,
                                                 do_handshake_on_connect=False)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={'poll_interval': 0.1}, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        if self.server:
            self.server.stopping.set()
            self.server.shutdown()
            self.server.server_close()
            self.thread.join(10)
            self.server = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *a):
        self.stop()

    def url(self, path, **query):
        if self.tls:
            u = 'https://localhost:%d/%s' % (self.port, path.lstrip('/'))
        else:
            u = 'http://%s:%d/%s' % (HOST, self.port, path.lstrip('/'))
        if query:
            u += '?' + urllib.parse.urlencode(query)
        return u

    def requests(self):
        """(route, path) of every request so far."""
        with self.server.rows_lock:
            return list(self.server.rows)

    def connections(self):
        """How many connections were accepted (an https client that refused the
        certificate connects but sends no request)."""
        with self.server.rows_lock:
            return self.server.accepted

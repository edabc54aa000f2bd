"""A setup file signed with Authenticode keeps a findable header and a passing
checksum. Runs natively (openssl, osslsigncode, stubpack); no Wine needed."""
import os, shutil, subprocess, sys, tempfile, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wineenv


def _tool(name):
    return shutil.which(name)


@unittest.skipUnless(os.path.exists(wineenv.STUB), 'build/win32/stub.exe is missing')
@unittest.skipUnless(os.path.exists(wineenv.STUBPACK), 'build/native/stubpack is missing')
@unittest.skipUnless(_tool('openssl') and _tool('osslsigncode'), 'openssl or osslsigncode is missing')
class SignedSetup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix='signing-')
        d = cls.dir
        # Compressible and incompressible files, and an empty one.
        with open(os.path.join(d, 'Engine.exe'), 'wb') as f:
            f.write(b'engine ' * 5000)
        with open(os.path.join(d, 'noise.bin'), 'wb') as f:
            f.write(os.urandom(70000))
        open(os.path.join(d, 'empty.txt'), 'wb').close()
        cls.setup = os.path.join(d, 'setup.exe')
        wineenv.stubpack('build', '--stub', wineenv.STUB, '-o', cls.setup, '--main', 'Engine.exe*/S',
                         '--agent-token', 'AgentSecret', '--web-token', 'WebSecret',
                         *[os.path.join(d, n) for n in ('Engine.exe', 'noise.bin', 'empty.txt')])
        # A throw-away self-signed certificate, made for this run only.
        cls.key, cls.cert = os.path.join(d, 'key.pem'), os.path.join(d, 'cert.pem')
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', cls.key,
                        '-out', cls.cert, '-days', '1', '-subj', '/CN=Throwaway Test Signer'],
                       check=True, capture_output=True)
        cls.signed = os.path.join(d, 'setup-signed.exe')
        subprocess.run(['osslsigncode', 'sign', '-certs', cls.cert, '-key', cls.key, '-n', 'Test Setup',
                        '-in', cls.setup, '-out', cls.signed], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def list_fields(self, path):
        out = wineenv.stubpack('list', path).stdout
        fields = {}
        for line in out.splitlines():
            if ':' in line and not line.startswith(' '):
                k, v = line.split(':', 1)
                fields.setdefault(k.strip(), v.strip())
        return out, fields

    def test_signing_changes_only_the_first_512_bytes_and_appends(self):
        with open(self.setup, 'rb') as f:
            plain = f.read()
        with open(self.signed, 'rb') as f:
            signed = f.read()
        self.assertGreater(len(signed), len(plain))
        changed = [i for i in range(len(plain)) if plain[i] != signed[i]]
        self.assertTrue(changed, 'signing changed nothing')
        self.assertLess(max(changed), 512)

    def test_signed_file_verifies_and_lists(self):
        p = wineenv.stubpack('verify', self.signed, check=False)
        self.assertEqual(p.returncode, 0, p.stderr)
        out, fields = self.list_fields(self.signed)
        size = os.path.getsize(self.setup)
        self.assertEqual(fields['Payload end'], str(size))
        self.assertEqual(fields['Header'], '%d..%d' % (size - 74, size))
        self.assertEqual(fields['Magic'], '0x4A3B2C1D')
        stored, computed = fields['Checksum'].split(' (computed ')
        self.assertEqual(stored, computed.rstrip(')'))
        self.assertNotEqual(stored, '1234')
        self.assertEqual(fields['FilesCount'], '3')
        self.assertEqual(fields['Agent token'], '"AgentSecret"')
        self.assertEqual(fields['Web token'], '"WebSecret"')
        self.assertIn('Engine.exe  [main program, parameters "/S"]', out)
        # The checksum stubpack stored before signing is the one found after it.
        _, before = self.list_fields(self.setup)
        self.assertEqual(before['Checksum'], fields['Checksum'])

    def test_damage_after_signing_is_caught(self):
        with open(self.signed, 'rb') as f:
            data = bytearray(f.read())
        size = os.path.getsize(self.setup)
        data[size - 74 - 500] ^= 0x01  # inside the last record
        bad = os.path.join(self.dir, 'damaged.exe')
        with open(bad, 'wb') as f:
            f.write(data)
        p = wineenv.stubpack('verify', bad, check=False)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn('checksum mismatch', p.stderr)

    def test_signed_file_cannot_be_packed_again(self):
        p = wineenv.stubpack('build', '--stub', self.signed, '-o', os.path.join(self.dir, 'again.exe'),
                             os.path.join(self.dir, 'empty.txt'), check=False)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn('already carries a payload', p.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, 'again.exe')))


if __name__ == '__main__':
    unittest.main()

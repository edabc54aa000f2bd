"""The SHA-256 the information file names for the update setup
([NewSetup] Sha256OfUpdateFile) and the inform file ([AutoInform]
Sha256OfInformFile), with the real stub.exe under Wine: the right digest in any
letter case lets the file through; a wrong one deletes the file, names it in an
error box and the run log, and nothing is shut down, run or shown. The update
and inform fixtures are those of test_update and test_autoinform."""
import hashlib, os, unittest

import wineenv as W
import robot as R
import test_agent as A
import test_autoinform as AI
import test_update as TU


def sha256_of(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def wrong(digest):
    """The digest with its last digit changed."""
    return digest[:-1] + ('0' if digest[-1] != '0' else '1')


def add_key(path, section, key, value):
    """Adds key=value at the top of [section] of an existing ini file."""
    with open(path, 'rb') as f:
        text = f.read().decode('latin-1')
    head = '[%s]\r\n' % section
    assert head in text, text
    text = text.replace(head, head + '%s=%s\r\n' % (key, value), 1)
    with open(path, 'wb') as f:
        f.write(text.encode('latin-1'))


def setUpModule():
    AI.setUpModule()


def tearDownModule():
    AI.tearDownModule()


class UpdateHashTest(TU.AgentLoopTest):
    """The update fetched on a check of the real X_ agent."""

    def digest(self):
        return sha256_of(os.path.join(self.web_root, 'upd', 'ProductSetup.exe'))

    def test_right_digest_in_upper_case_installs(self):
        self.offer(Sha256OfUpdateFile=self.digest().upper())
        product = TU.Product(self.prod)
        self.products.append(product)
        self.start_agent()
        self.check()
        self.assertTrue(self.wait_end().endswith('Result=TRUE'), self.inst.log())
        self.assertEqual(product.reason(), 'close')
        self.assertEqual(self.version(), '4')
        self.assertNotIn('SHA-256', self.inst.log())

    def test_wrong_digest_deletes_the_setup_and_runs_nothing(self):
        self.offer(Sha256OfUpdateFile=wrong(self.digest()))
        product = TU.Product(self.prod)
        self.products.append(product)
        self.start_agent()
        self.check()
        box = R.robot(self.inst.root, 'press', 0, timeout_ms=120000)
        self.assertTrue(box.found, self.inst.log())
        self.assertIn('Bad SHA-256 of ProductSetup.exe', box.text)
        self.assertTrue(self.wait_end().endswith('Result=FALSE'))
        self.assertIsNone(product.ended_at)
        self.assertFalse(os.path.exists(self.report), 'the engine must not run')
        self.assertFalse(os.path.exists(os.path.join(self.inst.inst, 'ProductSetup.exe')))
        self.assertEqual(self.version(), '3')
        self.assertIn('ERROR: Bad SHA-256 of ProductSetup.exe', self.inst.log())
        self.assertNotIn('Shut Down Process() - START', self.inst.log())


class InformHashTest(AI.AutoInformTest):
    """The inform file fetched on a check of the real X_ agent."""

    def offer_with(self, inst, digest_of):
        path = os.path.join(inst.srv, 'Prod.inform')
        size = AI.inform_file(path, AI.NOTICE)
        self.offer(inst, W.winpath(inst.srv), size)
        add_key(os.path.join(inst.srv, 'Prod.info'), 'AutoInform', 'Sha256OfInformFile', digest_of(sha256_of(path)))

    def check_only(self, inst):
        """A check of the X_ copy; the box it leads to is the test's to look at."""
        self.assertEqual(self.check(inst), '6 - OK')

    def test_right_digest_shows_the_notice(self):
        inst = self.install()
        self.settings(inst)
        self.start_x(inst)
        self.offer_with(inst, str.upper)
        before = self.ends(inst)
        self.check_only(inst)
        r = R.robot(inst.root, cls=AI.INFORM_CLASS, timeout_ms=60000, after_ms=0)
        self.assertTrue(r.found, inst.log())
        self.assertIn('Prodigy 4 is out.', r.text)
        self.assertTrue(R.robot(inst.root, 'press', 0, cls=AI.INFORM_CLASS).gone_after)
        self.assertEqual(self.wait_end(inst, before), 'TRUE')
        self.assertEqual(self.version_original(inst), '4')
        self.assertNotIn('SHA-256', inst.log())
        self.assertTrue(inst.stop_x())

    def test_wrong_digest_shows_no_notice(self):
        inst = self.install()
        self.settings(inst)
        self.start_x(inst)
        self.offer_with(inst, wrong)
        before = self.ends(inst)
        self.check_only(inst)
        error = R.robot(inst.root, 'press', 0, timeout_ms=60000)
        self.assertTrue(error.found, inst.log())
        self.assertIn('Bad SHA-256 of Prod.inform', error.text)
        self.assertEqual(self.wait_end(inst, before), 'FALSE')
        self.assertFalse(R.robot(inst.root, cls=AI.INFORM_CLASS, timeout_ms=500, after_ms=0).found)
        self.assertEqual(self.version_original(inst), '3')
        self.assertFalse(os.path.exists(os.path.join(inst.inst, 'Prod.inform')))
        self.assertIn('ERROR: Bad SHA-256 of Prod.inform', inst.log())
        self.assert_no_update_path(inst)
        self.assertTrue(inst.stop_x())


def load_tests(loader, tests, pattern):
    """Only the cases of this file: the fixtures' own cases run in their files."""
    suite = unittest.TestSuite()
    for cls in (UpdateHashTest, InformHashTest):
        for name in sorted(n for n in vars(cls) if n.startswith('test_')):
            suite.addTest(cls(name))
    return suite


if __name__ == '__main__':
    unittest.main()

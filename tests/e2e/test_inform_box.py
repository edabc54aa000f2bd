"""The rich-edit notice box under Wine: shown by informgui.exe, read and
pressed through the UI robot; what the shell opens is caught by a recorder
program registered as the prefix's http and https handler."""
import os, re, shutil, time, unittest

import wineenv
from robot import InformRun, robot

HANDLER_KEYS = (r'HKCR\http\shell\open\command', r'HKCR\https\shell\open\command')
ES_RIGHT, ES_READONLY, WS_VSCROLL, WS_EX_RTLREADING = 0x2, 0x800, 0x00200000, 0x2000
# Hebrew in code page 1255: "shalom olam".
HEBREW = bytes([0xF9, 0xEC, 0xE5, 0xED, 0x20, 0xF2, 0xE5, 0xEC, 0xED])
URL = 'http://127.0.0.1:9/download/page.html?v=2&lang=en'

_old_handlers = {}
_recorder = None


def _default_value(key):
    out = wineenv.reg('query', key, '/ve').stdout.decode('latin-1')
    m = re.search(r'REG_SZ\s+(.*?)\s*$', out, re.M)
    return m.group(1) if m else None


def setUpModule():
    global _recorder
    wineenv.start()
    folder = wineenv.temp_dir('inform-shell')
    _recorder = os.path.join(folder, 'shellrecgui.exe')
    shutil.copy(wineenv.helper('shellrecgui'), _recorder)
    for key in HANDLER_KEYS:
        _old_handlers[key] = _default_value(key)
        wineenv.reg('add', key, '/ve', '/d', '"%s" "%%1"' % wineenv.winpath(_recorder), '/f')


def tearDownModule():
    for key, old in _old_handlers.items():
        if old is not None:
            wineenv.reg('add', key, '/ve', '/d', old, '/f')


MARKER = 'http://127.0.0.1:9/marker'


def _log_lines():
    log = _recorder + '.log'
    if not os.path.exists(log):
        return []
    with open(log, 'rb') as f:
        return f.read().decode('latin-1').splitlines()


def opened(workdir):
    """What the shell handed to the recorder since the last call, as its
    command lines. The shell starts the handler on its own time, so a marker
    link is opened last (directly, with no text) and the log is read once the
    marker has arrived: whatever was opened before it is there by then."""
    run = InformRun(workdir, text='', link=MARKER)
    run.finish()
    marker = '"%s"' % MARKER
    for _ in range(600):
        lines = _log_lines()
        if marker in lines:
            break
        time.sleep(0.05)
    else:
        raise AssertionError('the marker link never reached the recorder')
    os.remove(_recorder + '.log')
    lines.remove(marker)
    return sorted(lines)


class InformCase(unittest.TestCase):
    def setUp(self):
        self.dir = wineenv.temp_dir('inform')

    def run_box(self, env=None, **opts):
        return InformRun(self.dir, env=env, **opts)

    def assertLayout(self, r, button):
        """The parts where the layout rules put them for the client size now."""
        cw, ch = r.client
        strip = 43 if button else 0
        self.assertEqual(r.in_client(r.text_rect), (3, 0, cw - 3, ch - strip), r.raw)
        if button:
            self.assertEqual(len(r.buttons), 1)
            self.assertEqual(r.in_client(r.buttons[0].rect), ((cw - 160) // 2, ch - 33, 160, 25), r.raw)
        else:
            self.assertEqual(r.buttons, [])


class Showing(InformCase):
    def test_text_size_button_and_link(self):
        text = 'Version 2.0 is out.\r\n<B>Bold?</B> No: <P> stays | and so does this bar.\r\nSee the page.'
        with self.run_box(title='New Version', button='Download', text=text, link='  %s ' % URL,
                          width=420, height=300) as b:
            r = b.robot()
            self.assertTrue(r.found)
            self.assertEqual(r.title, 'New Version')
            self.assertEqual(r.text_class, 'RICHEDIT')
            self.assertEqual(r.text, text)
            self.assertEqual(r.bold, [])
            self.assertTrue(r.text_style & ES_READONLY)
            self.assertFalse(r.text_style & ES_RIGHT)
            # The given outer size, centred on the 1024 x 768 screen.
            self.assertEqual(r.rect, (302, 234, 722, 534))
            self.assertLayout(r, True)
            self.assertEqual(r.buttons[0].caption, 'Download')
            self.assertEqual(r.buttons[0].code, 1)
            self.assertTrue(r.buttons[0].default)
            self.assertEqual(r.focus, 0)
            # Every resize places the parts again.
            for w, h in ((561, 417), (300, 160), (181, 120)):
                b.robot('resize', '%d,%d' % (w, h), after_ms=0)
                r = b.robot()
                self.assertEqual((r.width, r.height), (w, h))
                self.assertLayout(r, True)
            self.assertEqual(opened(self.dir), [])
            self.assertTrue(b.robot('press', 0).gone_after)
            values = b.finish()
        self.assertEqual(values['result'], 'true')
        self.assertEqual(values['refused'], '')
        self.assertEqual(opened(self.dir), ['"%s"' % URL])  # trimmed, handed over once

    def test_without_link_the_text_fills_the_window(self):
        with self.run_box(text='Only a notice.', owner='window', width=500, height=200) as b:
            r = b.robot()
            self.assertEqual(r.text, 'Only a notice.')
            self.assertLayout(r, False)
            b.robot('resize', '380,420', after_ms=0)
            self.assertLayout(b.robot(), False)
            self.assertTrue(b.robot('close').gone_after)
            values = b.finish()
        self.assertEqual(values['result'], 'true')
        self.assertEqual(values['owner_enabled_during'], '1')  # the box does not disable its owner
        self.assertEqual(opened(self.dir), [])

    def test_rich_text_header_is_shown_as_text(self):
        text = r'{\rtf1\ansi {\b bold} \par next}'
        with self.run_box(text=text, link=URL) as b:
            r = b.robot()
            self.assertEqual(r.text, text)
            self.assertEqual(r.bold, [])
            b.robot('close')
            b.finish()
        self.assertEqual(opened(self.dir), [])  # closed by the title bar: nothing opened

    def test_long_text_scrolls(self):
        text = '\r\n'.join('Line %d of the release notes.' % i for i in range(80))
        with self.run_box(text=text, link=URL, height=240) as b:
            r = b.robot()
            self.assertEqual(r.text, text)
            self.assertTrue(r.text_style & WS_VSCROLL, hex(r.text_style))
            self.assertEqual(r.raw['lines'], '80')
            b.robot('close')
            b.finish()

    def test_fonts(self):
        # Text face, then the button font (face, -pixels at 96 dpi, charset).
        cases = [('', 8, 'Verdana', '|-11|1'), ('Tahoma', 8, 'Verdana', 'Tahoma|-11|1'),
                 ('tahoma', 10, 'tahoma', 'tahoma|-13|1'), ('Arial', 12, 'Arial', 'Arial|-16|1')]
        for face, points, text_face, button_font in cases:
            with self.subTest(face=face), self.run_box(text='x', link=URL, face=face, points=points) as b:
                self.assertTrue(b.robot().found)
                b.robot('close')
                values = b.finish()
                self.assertEqual(values['text_face'], text_face)
                self.assertEqual(values['button_font'], button_font)

    def test_second_box_in_the_same_process(self):
        with self.run_box(title='Notice', text='Twice', link=URL, second=1) as b:
            first = b.robot()
            self.assertEqual(first.title, 'Notice')
            self.assertTrue(b.robot('close').gone_after)
            second = b.robot()
            self.assertEqual(second.title, 'Notice (2)')
            self.assertEqual(second.text, 'Twice')
            self.assertLayout(second, True)
            self.assertTrue(b.robot('press', 0).gone_after)
            values = b.finish()
        self.assertEqual((values['result'], values['result2'], values['boxes']), ('true', 'true', '2'))
        self.assertEqual(opened(self.dir), ['"%s"' % URL])

    def test_without_richedit_a_plain_edit_shows_the_text(self):
        env = {'WINEDLLOVERRIDES': wineenv.base_env()['WINEDLLOVERRIDES'] + ';riched32=d'}
        text = 'No rich text here.\r\n<B>Still</B> plain.'
        with self.run_box(env=env, text=text, link=URL, width=400, height=260) as b:
            r = b.robot()
            self.assertEqual(r.text_class.upper(), 'EDIT')
            self.assertEqual(r.text, text)
            self.assertTrue(r.text_style & ES_READONLY)
            self.assertLayout(r, True)
            self.assertTrue(b.robot('press', 0).gone_after)
            self.assertEqual(b.finish()['result'], 'true')
        self.assertEqual(opened(self.dir), ['"%s"' % URL])

    def test_hebrew_right_to_left(self):
        path = os.path.join(self.dir, 'hebrew.txt')
        with open(path, 'wb') as f:
            f.write(HEBREW)
        env = {'LC_ALL': 'he_IL.UTF-8'}
        for rtl in (1, 0):
            with self.subTest(rtl=rtl), self.run_box(env=env, textfile=wineenv.winpath(path), charset=177,
                                                    face='Tahoma', rtl=rtl, link=URL) as b:
                r = b.robot(env=env)
                self.assertEqual(r.text.encode('latin-1'), HEBREW)
                self.assertEqual(bool(r.text_style & ES_RIGHT), bool(rtl))
                self.assertEqual(bool(r.text_exstyle & WS_EX_RTLREADING), bool(rtl))
                b.robot('close')
                values = b.finish()
                self.assertEqual(values['text_charset'], '177')
                self.assertEqual(values['button_font'], 'Tahoma|-11|177')


class Links(InformCase):
    def test_link_without_text_is_opened_directly(self):
        with self.run_box(text='', link=' https://127.0.0.1:9/only-link ') as b:
            values = b.finish()
        self.assertEqual((values['result'], values['boxes'], values['refused']), ('true', '0', ''))
        self.assertEqual(opened(self.dir), ['"https://127.0.0.1:9/only-link"'])

    def test_nothing_to_show(self):
        for link in ('', '   '):
            with self.subTest(link=link), self.run_box(text='', link=link) as b:
                values = b.finish()
                self.assertEqual((values['result'], values['boxes'], values['refused']), ('false', '0', ''))
        self.assertEqual(opened(self.dir), [])

    def test_only_web_links_are_opened(self):
        # The recorder itself as the link: had the shell been given it, it
        # would have run and written its log.
        program = wineenv.winpath(_recorder)
        links = [program, 'file:///' + program.replace('\\', '/'), 'C:\\Windows\\notepad.exe', 'http:/x']
        for link in links:
            with self.subTest(link=link, text=True), self.run_box(text='Notice', link=link) as b:
                r = b.robot()
                self.assertLayout(r, False)
                self.assertTrue(b.robot('close').gone_after)
                values = b.finish()
                self.assertEqual(values['result'], 'true')
                self.assertIn(link, values['refused'])
            with self.subTest(link=link, text=False), self.run_box(text='', link=link) as b:
                values = b.finish()
                self.assertEqual((values['result'], values['boxes']), ('false', '0'))
                self.assertIn(link, values['refused'])
        self.assertEqual(opened(self.dir), [])


if __name__ == '__main__':
    unittest.main()

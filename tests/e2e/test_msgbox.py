"""The mark-up message box under Wine: each kind of box shown by boxgui.exe,
read and answered through the UI robot."""
import os, unittest

import wineenv
from robot import BoxRun, robot

OKCANCEL, YESNO, ABORTRETRYIGNORE = 1, 4, 2
ICONQUESTION, ICONHAND = 0x20, 0x10
DEFBUTTON2 = 0x100

# Hebrew in code page 1255: "shalom" and "olam" with a blank between.
BUTTONS = '|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|'
HEBREW = bytes([0xF9, 0xEC, 0xE5, 0xED, 0x20, 0xF2, 0xE5, 0xEC, 0xED])


def setUpModule():
    wineenv.start()


class MsgBoxCase(unittest.TestCase):
    def setUp(self):
        self.dir = wineenv.temp_dir('msgbox')

    def box(self, kind, **opts):
        return BoxRun(self.dir, kind, **opts)

    def assertFinished(self, run, result):
        code, values = run.finish()
        self.assertEqual(code, 0)
        self.assertEqual(values.get('result'), result)
        return values


class Kinds(MsgBoxCase):
    def test_error_box(self):
        with self.box('error', owner=1, text='Disk full') as b:
            r = b.robot('none')
            self.assertTrue(r.found)
            self.assertEqual(r.title, 'Error')
            self.assertEqual(r.text_class, 'RICHEDIT')
            self.assertEqual(r.text, 'Disk full')  # owner 1: exactly the text
            self.assertEqual(r.bold, [])
            self.assertEqual([x.caption for x in r.buttons], ['&OK'])
            self.assertEqual(r.focus, 0)
            self.assertTrue(b.robot('press', 0).gone_after)
            values = self.assertFinished(b, 'done')
            self.assertEqual(values.get('close_greyed'), '0')

    def test_attention_with_translated_buttons_and_caption(self):
        with self.box('attention', owner=1, text='Achtung', caption='Hinweis',
                      buttons='*Gut*Abbrechen*Ja*Nein*A*W*I*') as b:
            r = b.robot('none')
            self.assertEqual(r.title, 'Hinweis')
            self.assertEqual([(x.caption, x.code) for x in r.buttons], [('Gut', 1)])
            self.assertTrue(b.robot('key', 'RETURN').gone_after)
            self.assertFinished(b, 'done')

    def test_yes_no_buttons_and_no_answer(self):
        with self.box('yesno', owner=1, text='Go on?') as b:
            r = b.robot('none')
            self.assertEqual(r.title, 'Confirm')
            self.assertEqual([(x.caption, x.code) for x in r.buttons], [('&Yes', 6), ('&No', 7)])
            self.assertTrue(r.buttons[0].default)
            self.assertTrue(b.robot('press', 1).gone_after)
            self.assertFinished(b, 'false')

    def test_ok_cancel_ok_answer(self):
        with self.box('okcancel', owner=1, text='Proceed?') as b:
            r = b.robot('none')
            self.assertEqual([(x.caption, x.code) for x in r.buttons], [('&OK', 1), ('&Cancel', 2)])
            self.assertTrue(b.robot('press', 0).gone_after)
            self.assertFinished(b, 'true')

    def test_three_buttons_touch_and_stand_right(self):
        with self.box('raw', owner=1, text='Failed', flags=ABORTRETRYIGNORE) as b:
            r = b.robot('none')
            bs = r.buttons
            self.assertEqual([x.code for x in bs], [3, 4, 5])
            for left, right in zip(bs, bs[1:]):
                self.assertEqual(left.rect[2], right.rect[0])  # they touch
            for x in bs:
                self.assertEqual((x.rect[2] - x.rect[0], x.rect[3] - x.rect[1]), (70, 23))
            self.assertTrue(b.robot('command', 1).gone_after)
            self.assertFinished(b, '4')


class Keys(MsgBoxCase):
    def test_close_command_returns_zero(self):
        with self.box('raw', owner=1, text='x', flags=OKCANCEL, buttons=BUTTONS) as b:
            self.assertTrue(b.robot('close').gone_after)
            self.assertFinished(b, '0')

    def test_close_command_is_neither_yes_nor_ok(self):
        for kind in ('yesno', 'okcancel'):
            with self.subTest(kind), self.box(kind, owner=1, text='x') as b:
                self.assertTrue(b.robot('close').gone_after)
                self.assertFinished(b, 'false')

    def test_c_presses_cancel(self):
        with self.box('raw', owner=1, text='x', flags=OKCANCEL, buttons=BUTTONS) as b:
            self.assertTrue(b.robot('key', 'C').gone_after)
            self.assertFinished(b, '2')

    def test_return_presses_focused_button(self):
        # The second button has the first focus here.
        with self.box('raw', owner=1, text='x', flags=OKCANCEL | DEFBUTTON2, buttons=BUTTONS) as b:
            r = b.robot('none')
            self.assertEqual(r.focus, 1)
            self.assertTrue(r.buttons[1].default)
            self.assertTrue(b.robot('key', 'RETURN').gone_after)
            self.assertFinished(b, '2')

    def test_escape_does_nothing(self):
        with self.box('raw', owner=1, text='x', flags=OKCANCEL, buttons=BUTTONS) as b:
            r = b.robot('key', 'ESCAPE', after_ms=1500)
            self.assertFalse(r.gone_after)
            self.assertTrue(robot(self.dir, 'none').found)
            self.assertTrue(b.robot('press', 0).gone_after)
            self.assertFinished(b, '1')

    def test_arrows_and_tab_move_the_focus(self):
        with self.box('raw', owner=1, text='x', flags=ABORTRETRYIGNORE, buttons=BUTTONS) as b:
            steps = [('RIGHT', 1), ('TAB', 2), ('DOWN', 0), ('LEFT', 2), ('UP', 1)]
            for key, focus in steps:
                b.robot('key', key, after_ms=0)
                r = b.robot('none')
                self.assertEqual(r.focus, focus, key)
                self.assertEqual([x.default for x in r.buttons], [i == focus for i in range(3)], key)
            self.assertTrue(b.robot('key', 'RETURN').gone_after)
            self.assertFinished(b, '4')

    def test_typed_second_caption_character(self):
        # WM_CHAR is matched against the second character of each caption.
        with self.box('raw', owner=1, text='x', flags=YESNO, buttons=BUTTONS) as b:
            self.assertTrue(b.robot('char', 'n').gone_after)
            self.assertFinished(b, '7')

    def test_unknown_letter_does_nothing(self):
        with self.box('raw', owner=1, text='x', flags=YESNO, buttons=BUTTONS) as b:
            self.assertFalse(b.robot('key', 'Q', after_ms=1000).gone_after)
            self.assertTrue(b.robot('key', 'Y').gone_after)
            self.assertFinished(b, '6')


class Modes(MsgBoxCase):
    def test_timeout_answers_yes(self):
        with self.box('yesno', owner=1, text='Update now?', timeout=1500) as b:
            r = b.robot('wait', after_ms=15000)
            self.assertTrue(r.found)
            self.assertTrue(r.gone_after)
            self.assertFinished(b, 'true')

    def test_heading_mode_shows_upper_cased_bold_caption(self):
        with self.box('error', owner=0, text='Disk <b>C:</B> is full') as b:
            r = b.robot('none')
            self.assertEqual(r.title, 'Error')  # the title keeps the caption
            self.assertEqual(r.text, 'ERROR\r\n\r\nDisk C: is full\r\n')
            self.assertEqual(r.bold_texts(), ['ERROR', 'C:'])
            b.robot('press', 0)
            self.assertFinished(b, 'done')

    def test_heading_keeps_other_captions(self):
        with self.box('raw', owner=0, text='x', caption='Setup') as b:
            r = b.robot('none')
            self.assertEqual(r.text, 'Setup\r\n\r\nx\r\n')
            self.assertEqual(r.bold_texts(), ['Setup'])
            self.assertEqual(r.buttons[0].caption, '')  # no button list: empty caption
            b.robot('close')
            self.assertFinished(b, '0')

    def test_close_disabled_mode(self):
        with self.box('raw', owner=2, text='Wait for it', flags=OKCANCEL) as b:
            r = b.robot('close', after_ms=1500)
            self.assertNotEqual(r.close_greyed, 0)  # -1: not readable from another process
            self.assertFalse(r.gone_after)
            self.assertEqual(r.text, 'Wait for it')  # no heading in mode 2
            self.assertTrue(b.robot('press', 1).gone_after)
            values = self.assertFinished(b, '2')
            self.assertEqual(values.get('close_greyed'), '1')

    def test_close_enabled_in_other_modes(self):
        for owner in (0, 1):
            with self.subTest(owner=owner), self.box('raw', owner=owner, text='x') as b:
                self.assertNotEqual(b.robot('none').close_greyed, 1)
                self.assertTrue(b.robot('close').gone_after)
                values = self.assertFinished(b, '0')
                self.assertEqual(values.get('close_greyed'), '0')

    def test_autoplay_is_cancelled_while_suppressed(self):
        for suppress, reply in ((1, '1'), (0, '0')):
            with self.subTest(suppress=suppress), self.box('raw', owner=1, text='x', autoplay=suppress) as b:
                r = b.robot('autoplay', after_ms=0)
                self.assertEqual(r.raw.get('reply'), reply)
                b.robot('press', 0)
                self.assertFinished(b, '1')

    def test_owner_window_disabled_while_box_shows(self):
        with self.box('raw', owner='window', text='x') as b:
            self.assertTrue(b.robot('none').found)
            owner = robot(self.dir, 'none', cls='BoxGuiOwner')
            self.assertTrue(owner.found)
            self.assertEqual(owner.raw.get('enabled'), '0')
            b.robot('press', 0)
            values = self.assertFinished(b, '1')
            self.assertEqual(values.get('owner_enabled'), '1')

    def test_quit_while_open_still_ends_program(self):
        with self.box('raw', owner=1, text='x', flags=OKCANCEL, quitwait=15000) as b:
            r = b.robot('quit', 42, after_ms=1000)
            self.assertFalse(r.gone_after)  # the box stays until answered
            self.assertTrue(b.robot('press', 0).gone_after)
            code, values = b.finish()
            self.assertEqual(values.get('result'), '1')
            self.assertEqual(values.get('quit'), '42')
            self.assertEqual(code, 42)

    def test_without_richedit_plain_text_still_shows(self):
        env = {'WINEDLLOVERRIDES': wineenv.base_env()['WINEDLLOVERRIDES'] + ';riched32=d'}
        with BoxRun(self.dir, 'raw', env=env, owner=0, caption='Error', text='No <b>rich</b> text',
                    flags=OKCANCEL, buttons=BUTTONS) as b:
            r = b.robot('none')
            self.assertEqual(r.text_class.upper(), 'EDIT')
            self.assertEqual(r.text, 'ERROR\r\n\r\nNo rich text\r\n')
            tl, tt, tr_, tb = r.text_rect
            self.assertGreaterEqual(tr_ - tl, 60)
            self.assertGreaterEqual(tb - tt, 4 * 12)  # four lines visible
            self.assertEqual(len(r.buttons), 2)
            self.assertTrue(b.robot('key', 'C').gone_after)
            self.assertFinished(b, '2')


class Layout(MsgBoxCase):
    def test_never_narrower_than_360(self):
        for text in ('x', '', 'A somewhat longer line of text'):
            with self.subTest(text=text), self.box('raw', owner=1, text=text) as b:
                r = b.robot('none')
                self.assertGreaterEqual(r.width, 360)
                b.robot('press', 0)
                b.finish()

    def test_text_inside_box_and_above_buttons(self):
        with self.box('okcancel', owner=0, text='Line one<P>Line two<P><P>Line four') as b:
            r = b.robot('none')
            l, t, rr, bb = r.rect
            tl, tt, tr_, tb = r.text_rect
            self.assertTrue(l + 54 <= tl and tr_ <= rr, (r.rect, r.text_rect))
            for x in r.buttons:
                self.assertGreater(x.rect[1], tt)
                self.assertLessEqual(x.rect[3], bb)
                self.assertLessEqual(x.rect[2], rr)
            b.robot('press', 1)
            b.finish()

    def test_long_text_wraps_and_stays_600_wide(self):
        text = ' '.join(['word%d' % i for i in range(150)])
        with self.box('attention', owner=1, text=text) as b:
            r = b.robot('none')
            tl, tt, tr_, tb = r.text_rect
            self.assertLessEqual(tr_ - tl, 610)
            self.assertGreaterEqual(tr_ - tl, 500)
            self.assertGreaterEqual(int(r.raw['lines']), 3)
            self.assertLessEqual(r.last_line_bottom(), r.text_client_height)  # nothing cut off
            self.assertEqual(r.text, text)
            b.robot('press', 0)
            b.finish()

    def test_long_paragraph_is_not_cut_off(self):
        # Word wrap of a long paragraph needs more lines than the measurement
        # counts; the control grows to the height the text asks for.
        text = ' '.join('longer%dwordsxyzzyabc' % (i * 7919 % 100000) for i in range(200))
        with self.box('attention', owner=1, text=text) as b:
            r = b.robot('none')
            self.assertGreaterEqual(int(r.raw['lines']), 40)
            self.assertLessEqual(r.last_line_bottom(), r.text_client_height)
            b.robot('press', 0)
            b.finish()

    def test_bold_runs_match_markup(self):
        text = 'Start <b>one</B> mid <B>two<P>lines</b> x<B>unclosed'
        with self.box('raw', owner=1, text=text, flags=OKCANCEL) as b:
            r = b.robot('none')
            self.assertEqual(r.text, 'Start one mid two\r\nlines xunclosed')
            self.assertEqual(r.bold_texts(), ['one', 'two\r\nlines'])
            b.robot('press', 0)
            b.finish()

    def test_closing_tag_before_opening_stops_bold(self):
        with self.box('raw', owner=1, text='<B>a</B> b </B> c <B>d</B>') as b:
            r = b.robot('none')
            self.assertEqual(r.text, 'a b  c d')
            self.assertEqual(r.bold_texts(), ['a'])
            b.robot('press', 0)
            b.finish()

    def test_bold_text_gets_room(self):
        # The text is measured in the normal font; bold needs more room, so the
        # control is widened until the bold line no longer breaks. A font with
        # a real bold face shows the difference.
        line = 'Wide words in a line that is a good deal longer than that'
        widths = {}
        for text in (line, '<B>' + line + '</B>'):
            with self.box('raw', owner=1, text=text, font='DejaVu Sans,10,1') as b:
                r = b.robot('none')
                tl, tt, tr_, tb = r.text_rect
                widths[text] = tr_ - tl
                self.assertEqual(r.raw.get('lines'), '1', text)
                b.robot('press', 0)
                b.finish()
        self.assertEqual(r.bold_texts(), [line])
        self.assertGreater(widths['<B>' + line + '</B>'], widths[line])

    def test_developer_switch_moves_the_store_question(self):
        question = 'Do you want to store the new Entry in the list?'
        other = 'Do you want to keep the new entry?'

        def top_left(text, dvx):
            env = {'DVX': dvx} if dvx else None
            with BoxRun(self.dir, 'yesno', env=env, owner=1, text=text) as b:
                r = b.robot('none')
                b.robot('press', 1)
                b.finish()
            return r.rect[:2]

        cases = [(question, '731', 150), (other, '731', 0), (question, '732', 0)]
        for text, dvx, shift in cases:
            with self.subTest(text=text, dvx=dvx):
                x0, y0 = top_left(text, None)
                x1, y1 = top_left(text, dvx)
                self.assertEqual((x1 - x0, y1 - y0), (shift, shift))

    def test_hebrew_right_to_left(self):
        path = os.path.join(self.dir, 'hebrew.txt')
        with open(path, 'wb') as f:
            f.write(HEBREW)
        # A Hebrew system: code page 1255 for the box and for the robot.
        env = {'LC_ALL': 'he_IL.UTF-8'}
        with BoxRun(self.dir, 'raw', env=env, owner=1, textfile=wineenv.winpath(path), charset=177,
                    font='Tahoma,8,177') as b:
            r = b.robot('none', env=env)
            self.assertTrue(r.text_style & 0x2, hex(r.text_style))        # ES_RIGHT
            self.assertTrue(r.text_exstyle & 0x2000, hex(r.text_exstyle))  # WS_EX_RTLREADING
            self.assertEqual(r.text.encode('latin-1'), HEBREW)
            b.robot('press', 0)
            b.finish()

    def test_latin_charset_stays_left_to_right(self):
        with self.box('raw', owner=1, text='abc', charset=0) as b:
            r = b.robot('none')
            self.assertFalse(r.text_style & 0x2)
            self.assertFalse(r.text_exstyle & 0x2000)
            b.robot('press', 0)
            b.finish()


if __name__ == '__main__':
    unittest.main()

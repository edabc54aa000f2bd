// Text, number, hex, scrambler and date helpers, each checked against tables
// of the corner cases their callers depend on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "util/Utils.h"

namespace {

// Gives a printable form of strings holding NULs or high bytes, for failure traces.
std::string Show(const std::string& s) { return ::testing::PrintToString(s); }

TEST(TextTrim, BlanksAreControlAndSpaceOnly) {
  struct Case {
    std::string in, both, left, right;
  } cases[] = {
      {"\t a b \r\n", "a b", "a b \r\n", "\t a b"},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // high bytes are letters, not blanks
      {std::string("\0x\0", 3), "x", std::string("x\0", 2), std::string("\0x", 2)},
      {"   ", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(Trim(c.in), c.both);
    EXPECT_EQ(TrimLeft(c.in), c.left);
    EXPECT_EQ(TrimRight(c.in), c.right);
  }
}

TEST(TextCase, FoldsAsciiLettersOnly) {
  EXPECT_EQ(UpperCase("az\xE4{@"), "AZ\xE4{@");
  EXPECT_EQ(LowerCase("AZ\xC4[@"), "az\xC4[@");
  // Only ASCII letters fold, so text with the same letters differing in case compares equal.
  EXPECT_TRUE(SameText("Setup.EXE", "setup.exe"));
  // 0xE4 and 0xC4 differ only in bit 0x20, but are not ASCII letters, so they do not fold.
  EXPECT_FALSE(SameText("\xE4", "\xC4"));
  EXPECT_FALSE(SameText("ab", "abc"));
  EXPECT_TRUE(SameTrimmedText("  Ab\t", "aB"));
  // Only the ends are trimmed; inner blanks still count.
  EXPECT_FALSE(SameTrimmedText("a b", "ab"));
}

TEST(TextSearch, Positions) {
  struct Case {
    std::string part, text;
    int start;
    bool ignoreCase;
    int expected;
  } cases[] = {
      {"a", "abcabc", 2, false, 4}, {"a", "abcabc", 0, false, 1}, {"a", "abcabc", -5, false, 1},
      {"a", "abc", 4, false, 0},    {"c", "abc", 3, false, 3},    {"A", "abca", 2, true, 4},
      {"A", "abca", 1, false, 0},   {"", "abc", 1, false, 0},     {"abcd", "abc", 1, false, 0},
      {"bc", "abc", 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part + " in " + c.text + " from " + std::to_string(c.start));
    EXPECT_EQ(PosFrom(c.part, c.text, c.start, c.ignoreCase), c.expected);
  }
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("B", "abcb"), 0);
  EXPECT_EQ(PosCI("B", "abcb"), 2);
  // LastPos gives the 1-based start of the last match: "ab" in "abcab" at 4.
  EXPECT_EQ(LastPos("ab", "abcab"), 4);
  EXPECT_EQ(LastPos("x", "abc"), 0);
  EXPECT_EQ(LastPos("", "abc"), 0);
}

TEST(TextSearch, StartsAndEnds) {
  struct Case {
    std::string affix, text;
    bool ignoreCase, starts, ends;
  } cases[] = {
      {"ab", "abcab", false, true, true}, {"AB", "abcab", false, false, false}, {"AB", "abcab", true, true, true},
      {"abcabc", "abc", true, false, false}, {"c", "abc", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.affix + " / " + c.text);
    // The affix comes first and the text second; an affix longer than the text never matches.
    EXPECT_EQ(StartsWith(c.affix, c.text, c.ignoreCase), c.starts);
    EXPECT_EQ(EndsWith(c.affix, c.text, c.ignoreCase), c.ends);
  }
}

TEST(TextCut, BeforeAndAfter) {
  struct Case {
    std::string text, sep, before, after;
  } cases[] = {
      {"a=b=c", "=", "a", "b=c"},
      {"abc", "=", "dflt", "dflt"},  // absent separator gives the default, not the text
      {"abc=", "=", "abc", ""},
      {"=abc", "=", "", "abc"},
      {"a::b", "::", "a", "b"},
      {"abc", "", "dflt", "dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.sep);
    // With no separator, or an empty one, both sides come back as the default; a separator at
    // either end gives an empty side.
    EXPECT_EQ(TextBefore(c.text, c.sep, "dflt"), c.before);
    EXPECT_EQ(TextAfter(c.text, c.sep, "dflt"), c.after);
  }
}

TEST(TextQuote, StripEnclosing) {
  struct Case {
    std::string text;
    bool always, onlyOne;
    std::string expected;
  } cases[] = {
      {"\"", false, false, ""},
      {"\"abc\"", false, false, "abc"},
      {"\"\"abc\"\"", false, false, "abc"},
      {"\"\"abc\"\"", false, true, "\"abc\""},
      {"\"abc", false, false, "\"abc"},  // not enclosed and not always: left alone
      {"\"abc", true, false, "abc"},
      {"abc\"\"", true, true, "abc\""},
      {"abc", true, false, "abc"},
      {"\"\"", false, false, ""},
      {"\"\"\"", false, true, "\""},
      {"", true, false, ""},
      {"a\"b", false, false, "a\"b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.always ? " always" : "") + (c.onlyOne ? " once" : ""));
    EXPECT_EQ(StripEnclosing(c.text, '"', c.always, c.onlyOne), c.expected);
  }
}

TEST(TextQuote, QuoteUnquoteEnclose) {
  struct Case {
    std::string text, unquoted, quoted;
  } cases[] = {
      {"  \"C:\\a b\\x.exe\"  ", "C:\\a b\\x.exe", "\"C:\\a b\\x.exe\""},
      {"\"x\"", "x", "\"x\""},  // already quoted: not doubled
      {"x", "x", "\"x\""},
      {"\"x", "\"x", "\"x\""},
      {"", "", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Unquote trims blanks first, then strips only a matched pair, so "\"x" keeps its quote.
    EXPECT_EQ(Unquote(c.text, false), c.unquoted);
    // Quote adds only what is missing: "\"x" gets just the closing quote, and empty text becomes a
    // pair.
    EXPECT_EQ(Quote(c.text), c.quoted);
  }
  // Passing true strips even an unmatched leading quote.
  EXPECT_EQ(Unquote("\"x", true), "x");
  EXPECT_EQ(EncloseWith("*a*", '*', true), "*a*");
  // With false the ends are added even when already present.
  EXPECT_EQ(EncloseWith("*a*", '*', false), "**a**");
  EXPECT_EQ(EncloseWith("a", '|', true), "|a|");
}

TEST(TextReplace, ReplaceAll) {
  struct Case {
    std::string text, part, repl;
    bool ignoreCase;
    std::string expected;
  } cases[] = {
      {"aXbXc", "X", "YY", false, "aYYbYYc"},
      {"<WinDir>\\x <WINDIR>", "<windir>", "C:\\W", true, "C:\\W\\x C:\\W"},
      {"<WinDir>", "<windir>", "C:\\W", false, "<WinDir>"},
      {"<A>", "<A>", "<A><A>", true, "<A><A>"},  // a value holding the part is not rescanned
      {"x<A>y", "<A>", "<a>", true, "x<a>y"},
      {"aaa", "aa", "b", false, "ba"},
      {"<<A>A>", "<A>", "", true, ""},  // an occurrence that forms where text closes up goes too
      {"a<<<A>A>A>b", "<a>", "", true, "ab"},
      {"aabb", "ab", "", false, ""},
      {"aaaa", "aa", "", false, ""},
      {"xaXAy", "a", "", false, "xXAy"},
      {"abc", "", "z", false, "abc"},
      {"", "a", "z", false, ""},
      {"ab", "abc", "z", false, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.part + " -> " + c.repl);
    EXPECT_EQ(ReplaceAll(c.text, c.part, c.repl, c.ignoreCase), c.expected);
  }
}

TEST(TextReplace, IfSafeCharAndReverse) {
  EXPECT_EQ(ReplaceAllIfSafe("a-b-c", "-", "+"), "a+b+c");
  // A replacement containing the part leaves the text unchanged instead of replacing it.
  EXPECT_EQ(ReplaceAllIfSafe("a-b-c", "-", "--"), "a-b-c");  // replacement holds the part
  EXPECT_EQ(ReplaceAllIfSafe("abc", "-", "+"), "abc");
  EXPECT_EQ(ReplaceAllIfSafe("aBc", "b", "x"), "aBc");  // case-sensitive
  EXPECT_EQ(ReplaceChar("a/b/c", '/', '\\'), "a\\b\\c");
  // Replacing a character with itself returns the text as it was.
  EXPECT_EQ(ReplaceChar("a/b", '/', '/'), "a/b");
  EXPECT_EQ(ReverseText("abc"), "cba");
  EXPECT_EQ(ReverseText(""), "");
}

TEST(TextReplace, ExpandEscapes) {
  struct Case {
    std::string in, expected;
  } cases[] = {
      {"a\\\\nb", "a\r\nb"},
      {"a\\\\tb", "a\tb"},
      {"a\\nb", "a\\nb"},      // a single backslash is not an escape
      {"a\\\\Nb", "a\\\\Nb"},  // escapes are case-sensitive
      {"x<p>y<T>z<P>", "x\r\ny\tz\r\n"},
      {"<B>", "<B>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(ExpandEscapes(c.in), c.expected);
  }
}

TEST(NumberText, IntegerConversions) {
  struct Case {
    std::string text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-5", true, -5},
      {"+7", true, 7},
      {"007", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"9223372036854775799", true, INT64_MAX - 8},    // the last tens, any last digit
      {"9223372036854775817", false, 0},               // one ten beyond, small last digit
      {"-0009223372036854775808", true, INT64_MIN},  // leading zeros do not count
      {"", false, 0},
      {"-", false, 0},
      {"12a", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1.0", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // v is preset so a parse that reports success without writing a value would be caught.
    int64_t v = 12345;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
    // Any text that fails to parse must give the default instead.
    EXPECT_EQ(StrToInt64Def(c.text, -42), c.ok ? c.value : -42);
  }
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(UIntToStr(UINT64_MAX), "18446744073709551615");
  // Values around the 16-bit and 32-bit boundaries and a spread of others,
  // against the standard library's digits.
  std::vector<uint64_t> values = {0,          9,          10,          65535,         65536,         655359,
                                  4294967295, 4294967296, 42949672960, 281474976710655, 281474976710656,
                                  10000000000000000000ULL, 9999999999999999999ULL};
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 200; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    // Shifting by i % 64 spreads the values from the full 64-bit range down to single digits.
    values.push_back(x >> (i % 64));
  }
  for (uint64_t v : values) EXPECT_EQ(UIntToStr(v), std::to_string(v)) << v;
}

TEST(NumberText, ZeroPadAndFitWidth) {
  EXPECT_EQ(ZeroPad(7, 2), "07");
  EXPECT_EQ(ZeroPad(123, 2), "123");
  EXPECT_EQ(ZeroPad("5", 3), "005");
  EXPECT_EQ(ZeroPad("5", 0), "5");
  // The width includes the sign: -5 padded to 3 gives "-05".
  EXPECT_EQ(ZeroPad(-5, 3), "-05");
  // A width shorter than the number never cuts it, even for the most negative value.
  EXPECT_EQ(ZeroPad(INT64_MIN, 2), "-9223372036854775808");
  struct Case {
    std::string text;
    int width;
    std::string expected;
  } cases[] = {
      {"abcdef", -4, "abc."}, {"abcdef", 8, "  abcdef"}, {"abc", -6, "   abc"}, {"abcdef", -1, "abcdef"},
      {"abcdef", -2, "abcdef"}, {"abcdef", 3, "abcdef"}, {"abcd", -4, "abcd"}, {"abcde", -3, "ab."},
      {"", 0, ""},            {"", 2, "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.width));
    EXPECT_EQ(FitWidth(c.text, c.width, ' '), c.expected);
  }
  // The fill character is a parameter, so the same call zero-pads.
  EXPECT_EQ(FitWidth("7", 3, '0'), "007");
}

TEST(NumberText, ThousandsSep) {
  struct Case {
    std::string in, expected;
  } cases[] = {
      {"1234567", "1,234,567"}, {"1234.5", "1,234.5"}, {"123", "123"},       {"1234", "1,234"},
      {"123456", "123,456"},    {"", ""},              {"1234567.891", "1,234,567.891"},
      {"12345.6.7", "12,345.6.7"}, {"-123456", "-123,456"}, {"-123", "-123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ThousandsSep(c.in), c.expected);
  }
}

TEST(NumberText, FormatUnits) {
  const double KB = 1024, MB = 1048576;
  struct Case {
    double value, unit;
    int decimals;
    bool thousands;
    std::string expected;
  } cases[] = {
      {1025, KB, 0, false, "2"},  // whole units round up
      {1025, KB, 1, false, "1.0"},
      {1024, KB, 0, false, "1"},
      {1536, KB, 1, false, "1.5"},
      {0, KB, 1, false, "0.0"},
      {0, KB, 0, false, "0"},
      {1500 * MB, MB, 0, true, "1,500"},
      {1500 * MB, MB, 0, false, "1500"},
      {5120 * MB + 1, MB, 1, true, "5,120.0"},
      {3, 0, 0, false, "3"},  // a zero unit counts plain units instead of dividing by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.unit));
    EXPECT_EQ(FormatUnits(c.value, c.unit, c.decimals, c.thousands), c.expected);
  }
}

TEST(NumberText, FloatFixed) {
  // The decimal separator is an optional last argument and defaults to '.'.
  EXPECT_EQ(FloatFixed(3.14159, 2, ','), "3,14");
  EXPECT_EQ(FloatFixed(3.14159, 2), "3.14");
  EXPECT_EQ(FloatFixed(2.6, 0), "3");
  EXPECT_EQ(FloatFixed(-0.26, 1), "-0.3");
  // Negative decimals act as zero: 1234.7 rounds to 1235.
  EXPECT_EQ(FloatFixed(1234.7, -3), "1235");
  // Very large values switch to exponent notation with an upper-case E.
  EXPECT_EQ(FloatFixed(1e21, 2).find('E') != std::string::npos, true);
}

TEST(NumberText, RandomStaysInRange) {
  struct Case {
    int64_t low, high;
  } cases[] = {{0, 89}, {0, 1}, {-5, 5}, {7, 7}, {10, 3}, {INT64_MIN, INT64_MAX}, {INT64_MAX - 1, INT64_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
    // The bounds may come in either order, so the check uses the smaller and larger of the two.
    const int64_t lo = c.low < c.high ? c.low : c.high, hi = c.low < c.high ? c.high : c.low;
    bool sawLow = false, sawHigh = false;
    for (uint64_t seed = 0; seed < 2000; ++seed) {
      // A fixed seed per round makes any out-of-range value reproducible.
      const int64_t v = RandomIntSeeded(c.low, c.high, seed * 1000 + 17);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      sawLow |= v == lo;
      sawHigh |= v == hi;
    }
    // Width computed in unsigned arithmetic, since for INT64_MIN..INT64_MAX the signed difference
    // overflows; only ranges narrower than 100 must hit both ends in 2000 draws.
    if (static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) < 100) {
      EXPECT_TRUE(sawLow);
      EXPECT_TRUE(sawHigh);
    }
  }
  const int64_t r = RandomInt(33, 122);
  EXPECT_GE(r, 33);
  EXPECT_LE(r, 122);
  int64_t v;
  // RandomText returns the number as decimal text, so it must parse back within the bounds.
  ASSERT_TRUE(TryStrToInt64(RandomText(-3, 3), v));
  EXPECT_GE(v, -3);
  EXPECT_LE(v, 3);
}

TEST(NumberText, SmallHelpers) {
  EXPECT_EQ(BoolText(true), "TRUE");
  EXPECT_EQ(BoolText(false), "FALSE");
  EXPECT_EQ(BoolDigit(true), '1');
  EXPECT_EQ(BoolDigit(false), '0');
  EXPECT_EQ(Min64(-2, 3), -2);
  EXPECT_EQ(Max64(-2, 3), 3);
  EXPECT_EQ(Clamp64(5, 0, 3), 3);
  EXPECT_EQ(Clamp64(-5, 0, 3), 0);
  EXPECT_EQ(Clamp64(5, 10, 3), 3);  // lower bound first, then the upper one
}

TEST(NumberText, RoundToInt64MatchesLlround) {
  // Ties away from zero, the largest double below 0.5, negative zero, values near the int64
  // limits, and 4503599627370497 (2^52+1), where doubles have no fraction bits left.
  const double values[] = {0.0,  0.49999999999999994, 0.5,   1.5,   2.5,          -0.5,         -1.5,
                           -2.4, 1e15 + 0.5,          4.5e15, 9e18,  -9e18,        123456.789,   -0.0,
                           1234567890123.4999,       1234567890123.5,     0.1 + 0.2,   4503599627370497.0};
  for (double v : values) EXPECT_EQ(RoundToInt64(v), std::llround(v)) << v;
  uint64_t x = 12345;
  for (int i = 0; i < 500; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    // x >> 12 keeps 52 bits, subtracting 2^51 centres them on zero, and dividing by up to 2^19
    // adds fractions.
    const double v = static_cast<double>(static_cast<int64_t>(x >> 12) - (int64_t(1) << 51)) / (1 << (i % 20));
    EXPECT_EQ(RoundToInt64(v), std::llround(v)) << v;
  }
}

TEST(HexNumbers, ParseNumber) {
  struct Case {
    std::string text;
    int base;
    int64_t expected;
  } cases[] = {
      {"1F", 16, 31},  {"1f", 16, 31},  {"1G", 16, -1}, {"A", 10, 10},  // digits above the base still count
      {"", 10, 0},     {"  ", 10, 0},   {" ff ", 16, 255}, {"123", 10, 123},
      {"-1", 10, -1},  {"10", 2, 2},    {"1 1", 10, -1}, {"FFFFFFFF", 16, 4294967295LL},
      {"0x1F", 16, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " base " + std::to_string(c.base));
    EXPECT_EQ(ParseNumber(c.text, c.base), c.expected);
  }
}

TEST(HexNumbers, HexToInt64) {
  struct Case {
    std::string text;
    int64_t expected;
  } cases[] = {{"0x1f", 31}, {"1F", 31}, {"0X10", 16}, {"0x", 0}, {"xyz", -1}, {" 0x1F ", 31}, {"0x0x1", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexToInt64(c.text), c.expected);
  }
}

TEST(HexNumbers, BytesToHex) {
  const std::string nine("\x00\x01\x02\x03\x04\x05\x06\x07\x08", 9);
  // Upper-case digits, two per byte.
  EXPECT_EQ(BytesToHex(std::string("\x01\xAB\xff", 3), false, false), "01ABFF");
  EXPECT_EQ(BytesToHex(std::string("\x01\xAB", 2), false, true), "0x010xAB");
  // Spaced output puts a blank after every byte and a second one after the eighth.
  EXPECT_EQ(BytesToHex(nine, true, false), "00 01 02 03 04 05 06 07  08 ");
  // A prefix and spacing may be combined; empty input stays empty in every mode.
  EXPECT_EQ(BytesToHex(std::string("\x0f", 1), true, true), "0x0F ");
  EXPECT_EQ(BytesToHex("", true, true), "");
}

TEST(HexNumbers, HexToBytes) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"41", "A"},
      {"414", "A"},      // odd length: the last character is dropped
      {"4", "\x04"},     // but a single character still gives one byte
      {"", ""},
      {"zz41", "\xFF" "A"},  // a pair that is not hex gives 0xFF
      {"0a0B", "\x0A\x0B"},
      {"00ff", std::string("\x00\xFF", 2)},
      {"G", "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexToBytes(c.text), c.expected);
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Every byte value must survive hex and back.
  EXPECT_EQ(HexToBytes(BytesToHex(all, false, false)), all);
}

// Every byte value, runs long enough for the key to wrap, and an empty text.
std::string AllBytes() {
  std::string s;
  // 600 bytes: 0 to 255 twice, then 0 to 87.
  for (int k = 0; k < 600; ++k) s += static_cast<char>(k & 0xFF);
  return s;
}

TEST(Scrambler, KnownBytes) {
  // Position 1 is XORed with 1 + 33, position 2 with the low byte of 2 - 33.
  EXPECT_EQ(ScrambleTextWithSeed("AB", true, false, '!'), "Scrambled=01!" "\x63\xA3");
  // The seed is read from the scrambled text, so the seed argument does not affect unscrambling.
  EXPECT_EQ(ScrambleTextWithSeed("Scrambled=01!" "\x63\xA3", false, false, 'z'), "AB");
  // Hex mode gives the hex form of the same scrambled bytes.
  EXPECT_EQ(ScrambleTextWithSeed("AB", true, true, '!'), BytesToHex("Scrambled=01!" "\x63\xA3", false, false));
}

TEST(Scrambler, RoundTrip) {
  const std::string texts[] = {"a", "Hello, world\r\n[Inform]\r\nURL=http://x/y", AllBytes(),
                               std::string(1, '\0')};
  for (const std::string& t : texts) {
    for (bool hex : {false, true}) {
      SCOPED_TRACE(Show(t.substr(0, 20)) + (hex ? " hex" : ""));
      const std::string s = ScrambleText(t, true, hex);
      ASSERT_NE(s, t);
      if (hex) {
        EXPECT_EQ(s.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(HexToBytes(s).compare(0, 12, "Scrambled=01"), 0);
      } else {
        ASSERT_EQ(s.compare(0, 12, "Scrambled=01"), 0);
        const unsigned char seed = static_cast<unsigned char>(s[12]);
        EXPECT_GE(seed, 33);
        EXPECT_LE(seed, 122);
        // 13 extra bytes: the 12-character marker plus one seed byte.
        EXPECT_EQ(s.size(), t.size() + 13);
      }
      EXPECT_EQ(ScrambleText(s, false, hex), t);
    }
  }
}

TEST(Scrambler, WrongDirectionLeavesTextAlone) {
  struct Case {
    std::string text;
    bool scramble, hex;
  } cases[] = {
      {"Scrambled=01!xyz", true, false},  // already scrambled
      {"plain text", false, false},       // not scrambled
      {"41424344", false, true},          // hex of plain text
      {"", true, false},
      {"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Text already in the requested form comes back unchanged, empty text included.
    EXPECT_EQ(ScrambleText(c.text, c.scramble, c.hex), c.text);
  }
  // The marker alone carries neither seed nor text.
  EXPECT_EQ(ScrambleText("Scrambled=01", false, false), "");
  // With the marker but no seed, or only a seed and no text, the result is empty.
  EXPECT_EQ(ScrambleText("Scrambled=01x", false, false), "");
}

TEST(DateText, DayMonthYearAndTime) {
  struct Case {
    DateTime d;
    char sep;
    std::string expected;
  } cases[] = {
      {{2026, 12, 8, 1, 2, 3}, ':', "08-DEC-2026 01:02:03"},
      {{2026, 12, 8, 1, 2, 3}, '.', "08-DEC-2026 01.02.03"},
      {{1999, 1, 31, 23, 59, 59}, ':', "31-JAN-1999 23:59:59"},
      {{987, 7, 4, 0, 0, 0}, ':', "04-JUL-0987 00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DateTimeText(c.d, c.sep), c.expected);
  }
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int m = 1; m <= 12; ++m) {
    DateTime d;
    d.year = 2000;
    d.month = m;
    d.day = 1;
    EXPECT_EQ(DateTextDMY(d), std::string("01-") + months[m - 1] + "-2000");
  }
  // A month outside the calendar leaves its place empty.
  for (int m : {0, 13, -1, 100}) {
    DateTime d;
    d.year = 2000;
    d.month = m;
    d.day = 1;
    EXPECT_EQ(DateTextDMY(d), "01--2000") << m;
  }
}

TEST(DateText, DayNumbersRunWithoutGapAcrossErasAndLeapDays) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  // Day numbers run backwards through year 0, so 1 March of year 0 is 719468 days before 1970.
  EXPECT_EQ(DaysFromCivil(0, 3, 1), -719468);
  EXPECT_EQ(DaysFromCivil(-1, 12, 31), -719529);
  // One 400-year cycle holds 146097 days.
  EXPECT_EQ(DaysFromCivil(-400, 1, 1), -719528 - 146097);
  // Every day from 801 BC to AD 2400 follows the one before: era edges,
  // January and February of years divisible by 400, and the leap days.
  auto length = [](int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // C++ % gives 0 for negative multiples too, so this leap rule holds for years below zero.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  };
  int64_t expected = DaysFromCivil(-800, 1, 1);
  int gaps = 0;
  for (int y = -800; y <= 2400; y++)
    for (int m = 1; m <= 12; m++)
      for (int d = 1; d <= length(y, m); d++) gaps += DaysFromCivil(y, m, d) != expected++;
  EXPECT_EQ(gaps, 0);
}

TEST(PathText, Parts) {
  struct Case {
    std::string path, name, dir, withSep;
  } cases[] = {
      {"C:\\a\\b.exe", "b.exe", "C:\\a", "C:\\a\\"},
      {"C:/a/b.exe", "b.exe", "C:/a", "C:/a/"},
      {"C:\\b.exe", "b.exe", "C:\\", "C:\\"},  // the root keeps its backslash
      {"b.exe", "b.exe", "", ""},
      {"C:\\a\\", "", "C:\\a", "C:\\a\\"},
      {"C:b.exe", "b.exe", "C:", "C:"},
      {"\\b.exe", "b.exe", "\\", "\\"},
      {"\\\\srv\\share\\b.exe", "b.exe", "\\\\srv\\share", "\\\\srv\\share\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFilePath(c.path), c.withSep);
  }
}

TEST(PathText, Extensions) {
  struct Case {
    std::string path, ext, changed, removed;
  } cases[] = {
      {"x.exe", ".ini", "x.ini", "x"},
      {"Prod.AutoUpdate.exe", ".ini", "Prod.AutoUpdate.ini", "Prod.AutoUpdate"},
      {"C:\\a.b\\c", ".ini", "C:\\a.b\\c.ini", "C:\\a.b\\c"},  // a point in a folder is not an extension
      {"noext", "", "noext", "noext"},
      {"C:\\d\\x.tar.gz", ".zip", "C:\\d\\x.tar.zip", "C:\\d\\x.tar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.changed);
    EXPECT_EQ(RemoveLastExt(c.path), c.removed);
  }
}

}  // namespace

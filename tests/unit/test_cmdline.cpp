// The switch syntax: whole command lines as the system hands them over, read
// through the own-parameters cut and then each switch reader.
#include <gtest/gtest.h>

#include <string>

#include "util/CmdLine.h"

namespace {

// Every row of CommandLines passes this as the program's own path; rows that give it quoted,
// unquoted or only as "SETUP.EXE" all lose it, so the cut finds the file name and ignores its
// case.
const char kExe[] = "C:\\Program Files\\Acme\\setup.exe";

// Picks which reader Answer applies to the text left after the own-parameters cut.
enum class Ask { Params, Value, Int, Has };

// One row of the table; for Value and Int the name carries its "=", for Has it is the bare switch.
struct SwitchCase {
  const char* what;
  std::string cmdLine;
  Ask ask;
  std::string name;
  std::string expected;  // Int: decimal text; Has: "1" or "0"
};

// Always cuts first, so every reader sees only the text after the program path. Each answer
// becomes a string so one EXPECT_EQ checks all four kinds. The defaults "<dflt>" and 77 are
// markers no row reads from a line, so a default stays apart from an empty value or a number that
// was actually read.
std::string Answer(const SwitchCase& c) {
  const std::string params = OwnParamsOf(c.cmdLine, kExe);
  switch (c.ask) {
    case Ask::Params: return params;
    case Ask::Value: return SwitchValueIn(params, c.name, "<dflt>");
    case Ask::Int: return std::to_string(SwitchIntIn(params, c.name, 77));
    case Ask::Has: return HasSwitchIn(params, c.name) ? "1" : "0";
  }
  // Reached only when ask holds a value outside the four enumerators; it gives every path a
  // return.
  return "?";
}

// Each row below is traced through Answer; for example " /a=1/b=2" read for "/a=" gives "1/b=2",
// because only a blank ends a value, and "/b=" is then not seen, because a switch must follow a
// blank.
TEST(SwitchSyntax, CommandLines) {
  // The program path wrapped in double quotes, the form most rows start from.
  const std::string q = std::string("\"") + kExe + "\"";
  const SwitchCase cases[] = {
      {"only the quoted program path", q, Ask::Params, "", ""},
      {"quoted path, blanks after it", q + "   ", Ask::Params, "", ""},
      {"quoted path then switches", q + " /hide /x=1", Ask::Params, "", "/hide /x=1"},
      {"unquoted path", std::string(kExe) + " /hide", Ask::Params, "", "/hide"},
      {"file name typed in capitals", "SETUP.EXE /hide", Ask::Params, "", "/hide"},
      {"lone character after the path", std::string(kExe) + " x", Ask::Params, "", ""},
      {"own name inside a value is not cut", q + " /D=\"C:\\setup.exe\"", Ask::Params, "", "/D=\"C:\\setup.exe\""},
      {"unquoted path, own name ending a quoted value", std::string(kExe) + " /OriginExe=\"D:\\setup.exe\" /hide",
       Ask::Params, "", "/OriginExe=\"D:\\setup.exe\" /hide"},
      {"quoted path, folder named like the program", "\"C:\\setup.exe x\\setup.exe\" /hide", Ask::Params, "", "/hide"},
      {"quoted value with a blank", q + " /SpanDiskFName1=\"C:\\Temp Dir\\disk1.exe\" /hide", Ask::Value,
       "/SpanDiskFName1=", "C:\\Temp Dir\\disk1.exe"},
      {"quotes inside a value vanish", q + " /x=a\"b\"c", Ask::Value, "/x=", "abc"},
      {"name ignores case", q + " /SLEEPX=10", Ask::Value, "/SleepX=", "10"},
      {"absent switch gives the default", q + " /hide", Ask::Value, "/x=", "<dflt>"},
      {"nothing after = gives empty, not the default", q + " /x= /y=2", Ask::Value, "/x=", ""},
      {"nothing after = at the end", q + " /x=", Ask::Value, "/x=", ""},
      {"two switches without a blank read as one", q + " /a=1/b=2", Ask::Value, "/a=", "1/b=2"},
      {"the second of them is not seen", q + " /a=1/b=2", Ask::Value, "/b=", "<dflt>"},
      {"a switch must follow a blank", q + " a/x=5", Ask::Value, "/x=", "<dflt>"},
      {"a slash inside a value stays", q + " /path=C:/a/b /n=1", Ask::Value, "/path=", "C:/a/b"},
      {"value ends where the next switch begins", q + " /path=C:/a/b /n=1", Ask::Value, "/n=", "1"},
      {"dash switch character", q + " -x=5 -y=6", Ask::Value, "-y=", "6"},
      {"dash switches are not slash switches", q + " -x=5", Ask::Value, "/x=", "<dflt>"},
      {"first of two occurrences", q + " /x=1 /x=2", Ask::Value, "/x=", "1"},
      {"a longer name does not match", q + " /ax=1 /x=2", Ask::Value, "/x=", "2"},
      {"empty name gives the default", q + " /x=1", Ask::Value, "  ", "<dflt>"},
      {"blank before = is ignored", q + " /x =5", Ask::Value, "/x=", "5"},
      {"bare switch has no value", q + " /hide", Ask::Value, "/hide", "<dflt>"},
      {"SwitchInt reads a number", q + " /SpanCdLvl=2", Ask::Int, "/SpanCdLvl=", "2"},
      {"SwitchInt reads a negative number", q + " /SleepX=-1", Ask::Int, "/SleepX=", "-1"},
      {"SwitchInt trims the value", q + " /SpanCdLvl= 3 /hide", Ask::Int, "/SpanCdLvl=", "3"},
      {"SwitchInt default when absent", q, Ask::Int, "/SpanCdLvl=", "77"},
      {"SwitchInt default when not numeric", q + " /SpanCdLvl=abc", Ask::Int, "/SpanCdLvl=", "77"},
      {"SwitchInt default when empty", q + " /SpanCdLvl=", Ask::Int, "/SpanCdLvl=", "77"},
      {"SwitchInt default when only partly numeric", q + " /SpanCdLvl=2x", Ask::Int, "/SpanCdLvl=", "77"},
      {"bare switch in capitals", q + " /HIDE", Ask::Has, "/hide", "1"},
      {"bare switch with a further letter", q + " /hidex", Ask::Has, "/hide", "0"},
      {"bare switch between others", q + " /x=1 /hide /y", Ask::Has, "/hide", "1"},
      {"bare switch run into the next", q + " /hide/x", Ask::Has, "/hide", "0"},
      {"bare switch absent", q, Ask::Has, "/hide", "0"},
      {"bare switch name is trimmed", q + " /hide", Ask::Has, " /hide ", "1"},
      {"empty name is never present", q + " /hide", Ask::Has, "", "0"},
  };
  // EXPECT rather than ASSERT, so every row runs even after one fails.
  for (const SwitchCase& c : cases) {
    // Names the row and its whole command line in any failure, since all rows share one EXPECT_EQ.
    SCOPED_TRACE(std::string(c.what) + ": " + c.cmdLine);
    EXPECT_EQ(Answer(c), c.expected);
  }
}

// When the file name does not occur in the line, or the given path is empty, the line comes back
// whole; the last row shows that folder and name match regardless of case.
TEST(SwitchSyntax, OwnParamsFallbacks) {
  struct Case {
    std::string cmdLine, exePath, expected;
  } cases[] = {
      // The file name does not occur (typed without extension): nothing is cut.
      {"setup /hide", "C:\\d\\setup.exe", "setup /hide"},
      {"", "C:\\d\\setup.exe", ""},
      // Without a file name there is nothing to look for; the first quote is no anchor.
      {"\"C:\\d\\a.exe\" /x", "", "\"C:\\d\\a.exe\" /x"},
      {"\"c:\\D\\a.exe\" /x", "C:\\d\\A.EXE", "/x"},
  };
  // Each row checks OwnParamsOf directly, without any switch reader after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdLine + " | " + c.exePath);
    EXPECT_EQ(OwnParamsOf(c.cmdLine, c.exePath), c.expected);
  }
}

// RemoveSwitch drops only the first occurrence, matched with exact case, with its value and the
// blank after it; the blank before stays, so "a /SpanCdLvl=2" becomes "a ". Here a value also ends
// at the next slash: "a /x=1/b" gives "a /b", while SwitchValueIn reads "1/b=2" from "/a=1/b=2".
// An empty name or an empty text leaves the text unchanged.
TEST(SwitchSyntax, RemoveSwitch) {
  struct Case {
    std::string text, sw, expected;
  } cases[] = {
      {"a /SpanCdLvl=2 /b", "/SpanCdLvl=", "a /b"},  // blank before stays, value and blank after go
      {"a /SpanCdLvl=2", "/SpanCdLvl=", "a "},
      {"/X=1 /X=2 /y", "/X=", "/X=2 /y"},  // only the first occurrence
      {"/x=1 /y", "/X=", "/x=1 /y"},       // exact case
      {"/SpanDiskFName1=C:\\d\\f.exe /TH_ID=5", "/SpanDiskFName1=", "/TH_ID=5"},
      {"a /x=1/b", "/x=", "a /b"},
      {"abc", "", "abc"},
      {"", "/x=", ""},
  };
  // The trace shows text and switch, so a failing row can be told apart from the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " - " + c.sw);
    EXPECT_EQ(RemoveSwitch(c.text, c.sw), c.expected);
  }
}

}  // namespace

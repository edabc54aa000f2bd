// Process discovery rules: path cleaning, which process a path names (with
// and without byPathOnly), the tasklist CSV rows, the main-window scoring
// and the console command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proc/ExecPipe.h"
#include "proc/ProcessCore.h"
#include "proc/ProcessViewer.h"

namespace {

// Blanks around the whole text are trimmed, then a quote at either end is dropped, even when
// unpaired or doubled, and blanks inside those quotes are trimmed too; a quote inside the path
// stays, and a lone quote or blanks alone give an empty result.
TEST(ProcessPath, Cleaning) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\A\\app.exe", "C:\\A\\app.exe"},
      {"  \"C:\\A B\\app.exe\"  ", "C:\\A B\\app.exe"},
      {"\"\"C:\\x.exe\"\"", "C:\\x.exe"},
      {"\"C:\\x.exe", "C:\\x.exe"},
      {"C:\\x.exe\"", "C:\\x.exe"},
      {"C:\\a\"b.exe", "C:\\a\"b.exe"},  // only enclosing quotes go
      {"\"  C:\\x.exe  \"", "C:\\x.exe"},
      {"\"", ""},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CleanProcessPath(c.in), c.out);
  }
}

// A full path matches an image with the same full path, ignoring case and outer blanks; a bare
// name matches any image with that file name, but never when byPathOnly is set. When the full
// paths differ, the 8.3 forms decide only if both sides have one and they agree, and an empty path
// or image never matches.
TEST(ProcessPath, MatchRules) {
  struct Case {
    const char* why;
    std::string path, pathShort, image, imageShort;
    bool byPathOnly, match;
  } cases[] = {
      {"same full path", "C:\\A\\app.exe", "", "C:\\A\\app.exe", "", false, true},
      {"same full path, path only", "C:\\A\\app.exe", "", "C:\\A\\app.exe", "", true, true},
      {"case and blanks ignored", " c:\\a\\APP.EXE ", "", "C:\\A\\app.exe", "", true, true},
      {"other folder", "C:\\A\\app.exe", "", "C:\\B\\app.exe", "", false, false},
      {"other folder, path only", "C:\\A\\app.exe", "", "C:\\B\\app.exe", "", true, false},
      {"bare name asked", "app.exe", "", "C:\\B\\app.exe", "", false, true},
      {"bare name asked, path only", "app.exe", "", "C:\\B\\app.exe", "", true, false},
      {"only a name known", "C:\\A\\app.exe", "", "app.exe", "", false, false},
      {"only a name known, path only", "app.exe", "", "app.exe", "", true, false},
      {"only a name known, name asked", "app.exe", "", "app.exe", "", false, true},
      {"8.3 forms agree", "C:\\Program Files\\app.exe", "C:\\PROGRA~1\\app.exe", "C:\\PROGRA~1\\APP.EXE",
       "C:\\PROGRA~1\\APP.EXE", true, true},
      {"8.3 forms differ", "C:\\A\\app.exe", "C:\\A\\APP.EXE", "C:\\B\\app.exe", "C:\\B\\APP.EXE", true, false},
      {"no 8.3 form on either side", "C:\\A\\app.exe", "", "C:\\B\\app.exe", "", false, false},
      {"one 8.3 form missing", "C:\\A\\app.exe", "", "C:\\B\\app.exe", "C:\\B\\APP.EXE", false, false},
      {"empty path", "", "", "C:\\A\\app.exe", "", false, false},
      {"empty image", "C:\\A\\app.exe", "", "", "", false, false},
      {"longer name", "C:\\A\\app.exe", "", "C:\\A\\app.exe2", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ProcessFacts f;
    f.image = c.image;
    f.imageShort = c.imageShort;
    EXPECT_EQ(ProcessMatchesPath(c.path, c.pathShort, f, c.byPathOnly), c.match);
  }
}

// Only the last component is compared, after either slash kind, ignoring case and trailing blanks;
// an empty name, as in a path ending in a separator, never equals another.
TEST(ProcessPath, SameFileName) {
  EXPECT_TRUE(SameFileName("app.exe", "C:\\A\\APP.exe"));
  EXPECT_TRUE(SameFileName("C:/x/app.exe", "D:\\y\\app.exe "));
  EXPECT_FALSE(SameFileName("app.exe", "C:\\A\\app.exe.bak"));
  EXPECT_FALSE(SameFileName("", ""));
  EXPECT_FALSE(SameFileName("C:\\A\\", "C:\\B\\"));
}

// Rows may end in CRLF, LF or a lone CR, and quoted fields may hold commas and doubled quotes. The
// header, the row with PID 0, the blank line, the row without fields, the non-numeric PID and the
// PID past 32 bits are all dropped, which leaves four rows.
TEST(TaskList, Rows) {
  const std::string out =
      "\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\r\n"
      "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
      "\"app.exe\",\"1234\",\"Console\",\"1\",\"12,345 K\"\r\n"
      "\"my,app.exe\",\"77\",\"Console\",\"1\",\"1 K\"\n"
      "\"say \"\"hi\"\".exe\",\"78\",\"Console\",\"1\",\"1 K\"\r"
      "\r\n"
      "broken row without fields\r\n"
      "\"x.exe\",\"12a\",\"Console\",\"1\",\"1 K\"\r\n"
      "plain.exe,4294967295,Console,1,1 K\r\n"
      "big.exe,4294967296,Console,1,1 K";
  const std::vector<TaskListRow> rows = ParseTaskList(out);
  // ASSERT rather than EXPECT stops the test before rows[3] is read from a shorter vector.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].name, "app.exe");
  EXPECT_EQ(rows[0].pid, 1234u);
  EXPECT_EQ(rows[1].name, "my,app.exe");
  EXPECT_EQ(rows[1].pid, 77u);
  EXPECT_EQ(rows[2].name, "say \"hi\".exe");
  EXPECT_EQ(rows[3].name, "plain.exe");
  // 4294967295 is the largest 32-bit value and is kept, while big.exe's 4294967296 overflows and
  // that row is gone.
  EXPECT_EQ(rows[3].pid, 4294967295u);
}

// Each of these lacks a row with a name and a numeric PID, so nothing comes back.
TEST(TaskList, NoRows) {
  for (const std::string& out : {std::string(), std::string("\r\n"),
                                std::string("\"Image Name\",\"PID\",\"Session Name\"\r\n"),
                                std::string("INFO: No tasks are running which match the specified criteria.\r\n")}) {
    SCOPED_TRACE(out);
    EXPECT_TRUE(ParseTaskList(out).empty());
  }
}

TEST(TaskList, RowEndsEvenInsideQuotes) {
  // An unclosed quote ends with its row: the next row is read afresh, and a
  // row of blanks only is no row.
  const std::vector<TaskListRow> rows =
      ParseTaskList("\"open.exe,\"5\r \t \r\nnext.exe,6\n\"\"\"q\"\"\",\" 7 \",\"x,y\"");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "next.exe");
  EXPECT_EQ(rows[0].pid, 6u);
  EXPECT_EQ(rows[1].name, "\"q\"");
  // The tripled quotes keep one literal quote at each end of the name, and the blanks around " 7 "
  // are trimmed before the PID is read; the third field "x,y" holds a comma and does not split the
  // row.
  EXPECT_EQ(rows[1].pid, 7u);
}

// Rows are chosen by the file name of the cleaned path, ignoring case, so App.exe and app.exe both
// match and app.exe.old does not. PIDs come back in row order, and a path with no file name gives
// none.
TEST(TaskList, PidsForPath) {
  const std::vector<TaskListRow> rows = ParseTaskList(
      "\"Image Name\",\"PID\"\r\n\"App.exe\",\"10\"\r\n\"other.exe\",\"11\"\r\n\"app.exe\",\"12\"\r\n"
      "\"app.exe.old\",\"13\"\r\n");
  struct Case {
    std::string path;
    std::vector<uint32_t> pids;
  } cases[] = {
      {"C:\\A\\app.exe", {10, 12}},
      {" \"C:\\A B\\APP.EXE\" ", {10, 12}},
      {"app.exe", {10, 12}},
      {"C:\\A\\other.exe", {11}},
      {"C:\\A\\none.exe", {}},
      {"C:\\A\\", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TaskListPidsFor(rows, c.path), c.pids);
  }
}

// One window: handle, owner chain top (0 = unowned), title, visible.
struct Wnd {
  uintptr_t h, root;
  bool title, visible;
};

// An unowned window scores 4, a title adds 2 and visibility adds 1. Each owned window adds 4 to
// its root when that root is kept, whether it is kept before or after. Best is the highest score,
// the earlier window on a tie, and 0 when nothing scores above 0. Example: plain root 1 scores 4,
// and its two tools add 4 each for 12, while each tool keeps only 2+1 = 3.
TEST(Analizer, Scoring) {
  struct Case {
    const char* why;
    std::vector<Wnd> windows;
    uintptr_t winner;
    std::vector<uint16_t> scores;
  } cases[] = {
      {"no windows", {}, 0, {}},
      {"one plain window", {{1, 0, false, false}}, 1, {4}},
      {"title and visibility", {{1, 0, true, true}}, 1, {7}},
      {"owned untitled hidden window alone scores 0", {{5, 9, false, false}}, 0, {0}},
      {"owned window with title only", {{5, 9, true, false}}, 5, {2}},
      {"tool windows vote for their top owner",
       {{2, 1, true, true}, {3, 1, true, true}, {1, 0, false, false}},
       1,
       {3, 3, 12}},
      {"owner of tools beats a titled visible window",
       {{7, 0, true, true}, {1, 0, false, false}, {2, 1, false, false}},
       1,
       {7, 8, 0}},
      {"equal scores: first kept wins", {{4, 0, true, true}, {3, 0, true, true}}, 4, {7, 7}},
      {"indirectly owned windows count", {{1, 0, true, true}, {2, 1, false, false}, {3, 1, false, false}},
       1,
       {15, 0, 0}},
      {"owner not kept scores nothing", {{2, 99, true, true}, {3, 0, false, false}}, 3, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TAnalizer a(42);
    for (const Wnd& w : c.windows) EXPECT_TRUE(a.Keep(w.h, w.root, w.title, w.visible));
    EXPECT_EQ(a.Best(), c.winner);
    ASSERT_EQ(a.Count(), static_cast<int>(c.scores.size()));
    for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a.Score(i), c.scores[i]) << i;
  }
}

// Keep refuses a window once kMaxWindows are held, so the refused window is counted nowhere. Here
// that is the tools' owner, so no kept window scores and Best falls back to 0.
TEST(Analizer, KeepsAtMost2001Windows) {
  TAnalizer* a = new TAnalizer(1);
  // 2001 tool windows of one owner that is enumerated last: it is not kept.
  for (uintptr_t h = 1; h <= 2001; ++h) EXPECT_TRUE(a->Keep(h + 1, 1, false, false));
  EXPECT_FALSE(a->Keep(1, 0, true, true));
  EXPECT_EQ(a->Count(), TAnalizer::kMaxWindows);
  EXPECT_EQ(a->Best(), 0u);
  delete a;
  // All kept windows owned by the first: its score stays within 16 bits.
  TAnalizer b(1);
  EXPECT_TRUE(b.Keep(1, 0, true, true));
  for (uintptr_t h = 2; h <= 2001; ++h) EXPECT_TRUE(b.Keep(h, 1, false, false));
  EXPECT_EQ(b.Best(), 1u);
  // Window 1 scores 4+3 itself, plus 4 for each of the 2000 windows it owns, 8007 in all, which is
  // well within 16 bits.
  EXPECT_EQ(b.Score(0), 2001 * 4 + 3);
}

// The program is quoted only when it holds a blank and is not quoted already, and params follow
// after one space only when they are not empty.
TEST(ConsoleCommand, Line) {
  struct Case {
    std::string program, params, line;
  } cases[] = {
      {"tasklist.exe", "/FO csv", "tasklist.exe /FO csv"},
      {"C:\\Program Files\\x.exe", "", "\"C:\\Program Files\\x.exe\""},
      {"C:\\Program Files\\x.exe", "-a b", "\"C:\\Program Files\\x.exe\" -a b"},
      {"\"C:\\Program Files\\x.exe\"", "-a", "\"C:\\Program Files\\x.exe\" -a"},
      {"C:\\x.exe", "", "C:\\x.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(ConsoleCommandLine(c.program, c.params), c.line);
  }
}

}  // namespace

// Platform-free parts of the HTTP transfers: progress and rate texts, the
// receive-size rule, URLs, temporary names, the error-page test, the notifier.
#include <gtest/gtest.h>

#include <vector>

#include "net/CommUtils.h"
#include "net/ZProgBar.h"

namespace {

// KB and MB divide by 1024 and show one decimal with thousands commas, while bytes are shown
// whole. For example, 1264128 / 1024 gives "1,234.5". A total of -1 is printed as is.
TEST(BytesRate, ProgressTextInBytesKbAndMb) {
  const struct {
    bool kb, mb;
    int64_t total, done;
    const char* expect;
  } cases[] = {
      {true, true, 20971520, 5242880, "5.0/20.0 MB"},       {true, false, 204800, 1536, "1.5/200.0 KB"},
      {false, false, 500, 100, "100/500 BytesArr"},         {true, false, 2097152, 1264128, "1,234.5/2,048.0 KB"},
      {false, true, 2147483647, 1048576, "1.0/2,048.0 MB"},  // MB wins over KB
      {false, false, -1, 8192, "8192/-1 BytesArr"},          // no length announced
  };
  for (const auto& c : cases) {
    TBytesRate rate(c.kb, c.mb);
    EXPECT_EQ(rate.ProgressText(c.total, c.done, 100, 1000), c.expect);
  }
}

// ForSize picks bytes up to 102400, KB up to 10485760, and MB above that or for an unknown size.
// So 1024 of 10485761 shows as "0.0" MB.
TEST(BytesRate, DisplayChosenBySize) {
  const struct {
    int32_t size;
    const char* expect;
  } cases[] = {
      {102400, "1024/102400 BytesArr"}, {102401, "1.0/100.0 KB"}, {10485760, "1.0/10,240.0 KB"},
      {10485761, "0.0/10.0 MB"},        {-1, "0.0/0.0 MB"},  // no length: the largest display
  };
  for (const auto& c : cases)
    EXPECT_EQ(TBytesRate::ForSize(c.size).ProgressText(c.size, 1024, 1024, 1000), c.expect) << c.size;
}

// No rate before the fifth chunk. At 1400 ms, 4000 bytes over 400 ms is 10000 bytes/s, and 10000 /
// 1024 gives "9.77".
TEST(BytesRate, RateFromTheFifthChunkAndAtMostEvery500Ms) {
  TBytesRate rate(false, true);
  // Chunks of 1,000 bytes 100 ms apart: 4,000 bytes over 400 ms.
  for (uint32_t t = 1000; t < 1400; t += 100) EXPECT_EQ(rate.ProgressText(20971520, 0, 1000, t), "0.0/20.0 MB") << t;
  // The rate is appended after "   -   " only once it exists.
  EXPECT_EQ(rate.ProgressText(20971520, 0, 1000, 1400), "0.0/20.0 MB   -   9.77 KB/Sec");
  // Within 500 ms of the last update the old rate stays, whatever the chunks.
  EXPECT_EQ(rate.RateText(50000, 1500), "9.77");
  EXPECT_EQ(rate.RateText(50000, 1900), "9.77");
  // 501 ms after the update the rate follows the last four chunks again:
  EXPECT_EQ(rate.RateText(50000, 1901), "245.36");  // 1,000 + 3 x 50,000 bytes over 601 ms
}

// Every chunk arrives at the same moment; with no elapsed time no rate is computed, and the text
// stays empty.
TEST(BytesRate, NoRateWhenNoTimePassed) {
  TBytesRate rate(false, false);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rate.RateText(1000, 5000), "");
}

// Per the cases, the chunk is a tenth of the size (at least 1) up to 81920 bytes. Above that it is
// a hundredth, at least 8192 and at most 262144; an unknown size gets the maximum. The progress
// maximum is the chunk count rounded up, plus one: 81930 / 8192 gives 11 chunks, so 12.
TEST(ReceiveChunk, TenthOfSmallFilesAndLargerPiecesForLargeOnes) {
  const struct {
    int32_t size;
    uint32_t chunk;
    int maximum;
  } cases[] = {
      {50000, 5000, 11},
      {81920, 8192, 11},
      {81930, 8192, 12},
      {5, 1, 6},
      {1, 1, 2},
      {100, 10, 11},
      {819200, 8192, 101},
      {1000000, 10000, 101},
      {20000000, 200000, 101},
      {104857600, 262144, 401},
      {2147483647, 262144, 8193},
      {-1, 262144, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReceiveChunkSize(c.size), c.chunk) << c.size;
    EXPECT_EQ(ProgressMaximum(c.size, ReceiveChunkSize(c.size)), c.maximum) << c.size;
  }
  // Every file from 100 bytes to 80 KiB gets ten or eleven progress steps;
  // larger ones at least ten.
  for (int32_t size = 100; size <= 81920; size += 37) {
    int steps = ProgressMaximum(size, ReceiveChunkSize(size)) - 1;
    EXPECT_GE(steps, 10) << size;
    EXPECT_LE(steps, 11) << size;
  }
  // Sizes grow by half each step, up to 200 MB.
  for (int32_t size = 81920; size < 200000000; size = size / 2 * 3)
    EXPECT_GE(ProgressMaximum(size, ReceiveChunkSize(size)) - 1, 10) << size;
}

TEST(Urls, SchemeAddedOnlyWhenMissing) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"host/a.bin", "http://host/a.bin"},
      {"127.0.0.1:8080/a.bin", "http://127.0.0.1:8080/a.bin"},
      {"http://host/a.bin", "http://host/a.bin"},
      {"HTTP://host/a.bin", "HTTP://host/a.bin"},
      {"https://host/a.bin", "https://host/a.bin"},
      {"ftp://host/a.bin", "ftp://host/a.bin"},
      {"host/go?to=http://other/x", "http://host/go?to=http://other/x"},
      {"://host/x", "http://://host/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeUrl(c.in), c.out) << c.in;
}

// Each certificate failure code maps to its own reason text.
TEST(Urls, SecureConnectionFailuresNameTheirReason) {
  EXPECT_EQ(SecureConnectionFailureText(12038), "Certificate refused: it was issued for another host name");
  EXPECT_EQ(SecureConnectionFailureText(12045), "Certificate refused: its authority is not trusted on this computer");
  EXPECT_EQ(SecureConnectionFailureText(12057), "Certificate refused: it could not be verified");
  EXPECT_EQ(SecureConnectionFailureText(12037), "Certificate refused: it has expired or is not valid yet");
  EXPECT_EQ(SecureConnectionFailureText(12170), "Certificate refused: it has been revoked");
  EXPECT_EQ(SecureConnectionFailureText(12157), "No secure connection could be made");
  // Failures that are no certificate's: the caller keeps its general text.
  for (uint32_t code : {0u, 2u, 12002u, 12007u, 12029u, 12036u, 12039u, 12044u, 12158u})
    EXPECT_EQ(SecureConnectionFailureText(code), "") << code;
}

// Default ports are 80 and 443, the scheme is matched in any case, user credentials are dropped,
// and a missing path becomes "/". Port 0, ports over 65535 and non-digit ports fail, and so do
// unknown schemes. For failures only the result is checked.
TEST(Urls, SplitForCredentialRequests) {
  const struct {
    const char* url;
    bool ok, secure;
    const char* host;
    uint16_t port;
    const char* path;
  } cases[] = {
      {"http://host/dir/a.bin", true, false, "host", 80, "/dir/a.bin"},
      {"host", true, false, "host", 80, "/"},
      {"https://host:8443/a?b=c", true, true, "host", 8443, "/a?b=c"},
      {"HTTPS://Host/", true, true, "Host", 443, "/"},
      {"http://u:p@host:81/x", true, false, "host", 81, "/x"},
      {"127.0.0.1:9/x", true, false, "127.0.0.1", 9, "/x"},
      {"ftp://host/x", false, false, "", 80, ""},
      {"http:///x", false, false, "", 80, "/x"},
      {"http://host:0/x", false, false, "", 80, "/x"},
      {"http://host:99999/x", false, false, "", 80, "/x"},
      {"http://host:8a/x", false, false, "", 80, "/x"},
  };
  for (const auto& c : cases) {
    UrlParts p;
    EXPECT_EQ(SplitUrl(c.url, p), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(p.secure, c.secure) << c.url;
    EXPECT_EQ(p.host, c.host) << c.url;
    EXPECT_EQ(p.port, c.port) << c.url;
    EXPECT_EQ(p.path, c.path) << c.url;
  }
  // The file name is the text after the last '/', which is empty when the URL ends in '/'.
  EXPECT_EQ(UrlFileName("http://h/a/b/setup.exe"), "setup.exe");
  EXPECT_EQ(UrlFileName("http://h/a/"), "");
  EXPECT_EQ(UrlFileName("setup.exe"), "setup.exe");
}

// The suffix is size plus stamp in 32-bit unsigned arithmetic: -1 + 0 gives 4294967295, and
// 2147483647 + 0x80000001 wraps to 0.
TEST(TempNames, NumberIsUnsignedSumOfSizeAndStamp) {
  EXPECT_EQ(DownloadTempName("C:\\a\\Prod", 1000, 5), "C:\\a\\Prod.1005");
  EXPECT_EQ(DownloadTempName("Prod", -1, 0), "Prod.4294967295");
  EXPECT_EQ(DownloadTempName("Prod", 2147483647, 0x80000001u), "Prod.0");
}

// Per the cases, a match is the target name in any case, then '.', then one or more digits only.
TEST(TempNames, OnlyTheTargetsOwnTemporaryFiles) {
  const struct {
    const char* target;
    const char* name;
    bool own;
  } cases[] = {
      {"Prod", "Prod.123", true},       {"Prod", "PROD.4294967295", true}, {"Prod.exe", "prod.EXE.7", true},
      {"Prod", "Prod.original", false}, {"Prod", "Prod.info", false},      {"Prod", "Prod.", false},
      {"Prod", "Prod.12a", false},      {"Prod", "Prod.exe.123", false},   {"Prod", "Prod123", false},
      {"Prod", "Product.123", false},   {"Prod", "Prod", false},           {"Prod.exe", "Prod.exe", false},
      {"Prod", "Prod.1 2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDownloadTempName(c.target, c.name), c.own) << c.target << " " << c.name;
}

// An error page has "404" inside a title, or any text starting with an HTML then HEAD structure.
// With 990 blanks in front the title no longer fits in the first 1,000 characters; with 980 it
// does.
TEST(ErrorPage, TitleWith404OrAnyHtmlDocument) {
  const std::string pad(990, ' ');
  const struct {
    std::string text;
    bool page;
  } cases[] = {
      {"<html><head><title>404 Not Found</title></head></html>", true},
      {"<TITLE>Error 404</TITLE>", true},
      {"<title>Not here</title><p>404</p>", false},             // 404 after the title
      {"404 <title>Not Found</title>", false},                  // first 404 before the title
      {"<HTML>\r\n<HEAD><TITLE>Welcome</TITLE></HEAD>", true},  // any HTML document
      {"<HEAD><HTML><TITLE>x</TITLE>", false},                  // out of order
      {"<html><body>no title</body></html>", false},
      {"MZ\x90\x00 binary", false},
      {"", false},
      {pad + "<title>404</title>", false},  // beyond the first 1,000 characters
      {std::string(980, ' ') + "<title>404</title>", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsErrorPageText(c.text), c.page) << c.text.substr(0, 60);
}

// The hint about MIME types is added only when the flag is set and the server text names IIS. With
// nginx or a false flag it is left out.
TEST(ErrorPage, MessageWithOptionalIisHint) {
  const std::string base =
      "<B>404 File Not Found...</B><P><P>URL:  http://h/x.exe.<P><P>Please make sure the file is available and "
      "access is allowed to this file.";
  const std::string hint = "<P><P>If you are using an IIS webserver you must define appropriate MIME-Types.";
  EXPECT_EQ(ErrorPageText("http://h/x.exe", "Microsoft-iis/10", true), base + hint);
  EXPECT_EQ(ErrorPageText("http://h/x.exe", "Microsoft-IIS/10", false), base);
  EXPECT_EQ(ErrorPageText("http://h/x.exe", "nginx", true), base);
}

// One observer call, together with the number of pumps that had run before it.
struct Event {
  int kind, low, high, position, step;
  std::string text;
  int pumpsBefore;
};
std::vector<Event> g_events;
int g_pumps = 0;
// Observer callback that records every argument in call order.
void Record(int kind, int low, int high, int position, int step, const std::string& text) {
  g_events.push_back({kind, low, high, position, step, text, g_pumps});
}
void Pump() { ++g_pumps; }

// The expected pump counts of 1, 3, 5 and 7, with 8 in total, show a pump before and after each
// notification. Start sends kind 0 with range 0 to 11 and position 1, each Step sends kind 1 with
// its text, and leaving the scope sends kind 0 with step 1.
TEST(ProgBar, StartStepsAndFinishReachTheObserverBetweenPumps) {
  g_events.clear();
  g_pumps = 0;
  {
    TProgBar bar(Record, Pump);
    bar.Start(1, 11);
    bar.Step("1/10 BytesArr");
    bar.Step("2/10 BytesArr");
  }
  ASSERT_EQ(g_events.size(), 4u);
  const Event expect[] = {{0, 0, 11, 1, 1, "", 1},
                          {1, 0, 0, 0, 0, "1/10 BytesArr", 3},
                          {1, 0, 0, 0, 0, "2/10 BytesArr", 5},
                          {0, 0, 0, 0, 1, "", 7}};
  for (size_t i = 0; i < 4; ++i) {
    const Event& e = g_events[i];
    EXPECT_EQ(e.kind, expect[i].kind) << i;
    EXPECT_EQ(e.low, 0) << i;
    EXPECT_EQ(e.high, expect[i].high) << i;
    EXPECT_EQ(e.position, expect[i].position) << i;
    EXPECT_EQ(e.step, expect[i].step) << i;
    EXPECT_EQ(e.text, expect[i].text) << i;
    EXPECT_EQ(e.pumpsBefore, expect[i].pumpsBefore) << i;
  }
  EXPECT_EQ(g_pumps, 8);
}

// With null observer and pump, Start and Step must not call through them.
TEST(ProgBar, NoObserverNoPump) {
  TProgBar bar(nullptr, nullptr);
  bar.Start(1, 5);
  bar.Step("x");  // nothing to call: must simply not crash
}

}  // namespace

// Damaged setups through the real reader and extraction core, the way the
// setup runs them: header, checksum gate, payload end, then the record walk
// writing into a working folder. Every truncation and every byte flip must
// be refused as damaged or give byte-identical files, and nothing may be
// written outside the working folder.
#include <gtest/gtest.h>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../../tools/stubpack/PackWriter.h"
#include "StubImage.h"
#include "TestDir.h"
#include "launcher/UnPackCore.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

using namespace pack;

namespace {

// Writes the records as files of the working folder, appending to a file of
// the same name as the setup's own sink does.
class FolderSink : public unpack::ExtractSink {
 public:
  explicit FolderSink(const std::string& folder) : folder_(folder) {}
  ~FolderSink() override { Close(); }
  void BeginFile(const std::string& name, uint32_t) override {
    Close();
    // The core hands over plain names only; a path here would escape.
    EXPECT_TRUE(unpack::IsSafeFileName(name)) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    f_ = std::fopen((folder_ + "/" + name).c_str(), "ab");
  }
  void WriteData(const char* p, size_t n) override {
    if (f_) std::fwrite(p, 1, n, f_);
  }
  void EndFile(uint64_t, bool) override { Close(); }

 private:
  void Close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
  }
  std::string folder_;
  std::FILE* f_ = nullptr;
};

enum class Outcome { Refused, Identical, Other };

struct Expected {
  std::map<std::string, std::string> files;
  std::string mainProgram;
  TFileInfoRec hdr{};
};

// Names in a folder (without "." and "..").
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

void RemoveTree(const std::string& folder) {
  nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
       FTW_DEPTH | FTW_PHYS);
}

// The setup's flow on one payload file (a single-file setup): the same gate
// and walk. Refused is what the user sees as the "Bad CRC!" box. why tells an
// Other apart.
Outcome RunSetup(const std::string& path, const std::string& work, const Expected& want, std::string& why) {
  TFileInfoRec hdr{};
  BinFile src;
  src.Open(path);
  unpack::WalkParams p;
  if (!unpack::PreparePayloadWalk(src, hdr, p)) return Outcome::Refused;
  mkdir(work.c_str(), 0755);
  uint32_t counter = 0;
  unpack::WalkResult walk;
  std::string mainProgram;
  {
    FolderSink sink(work);
    if (!unpack::WalkRecords(src, p, counter, sink, walk)) return Outcome::Refused;
  }
  if (walk.mainSet) mainProgram = walk.mainProgram;
  // Extracted: the engine runs when there is one, so everything must match.
  if (mainProgram != want.mainProgram) {
    why = "main program \"" + mainProgram + "\"";
    return Outcome::Other;
  }
  if ((hdr.Flags ^ want.hdr.Flags) & (kFlagMultiDisk | kFlagCdSpan)) {
    why = "disk flags changed";
    return Outcome::Other;
  }
  std::map<std::string, std::string> got;
  for (const std::string& name : Names(work)) got[name] = ReadFile(work + "/" + name);
  if (got != want.files) {
    why = "files differ (" + std::to_string(got.size()) + " of " + std::to_string(want.files.size()) + ")";
    return Outcome::Other;
  }
  return Outcome::Identical;
}

struct Counts {
  int refused = 0, identical = 0, other = 0;
  std::vector<std::string> others;
  void Add(Outcome o, const std::string& what) {
    if (o == Outcome::Refused) refused++;
    if (o == Outcome::Identical) identical++;
    if (o == Outcome::Other) {
      other++;
      others.push_back(what);
    }
  }
};

// Where the parts of a built setup lie.
struct Layout {
  uint64_t imageEnd = 0;
  std::vector<std::pair<uint64_t, uint64_t>> textBlocks;  // start, end (length field included)
  std::vector<std::pair<uint64_t, uint64_t>> records;
  uint64_t headerStart = 0;
};

Layout LayoutOf(const std::string& bytes) {
  Layout l;
  MemSource src(bytes);
  TFileInfoRec h;
  uint64_t start = 0, end = 0;
  LocateHeader(src, h, start, end);
  l.imageEnd = h.DataOffset;
  l.headerStart = start;
  uint64_t pos = h.DataOffset;
  int n = 0;
  while (pos + 4 <= start) {
    int32_t len = int32_t(GetU32LE(&bytes[pos]));
    uint64_t next = pos + 4 + uint64_t(len < 0 ? -int64_t(len) : len);
    (n++ < h.StringBlocks ? l.textBlocks : l.records).push_back({pos, next});
    pos = next;
  }
  return l;
}

struct BuiltSetup {
  std::string name, bytes;
  Expected want;
  Layout layout;
};

// Two setups built by the real builder: checksummed with three text blocks,
// and one without the checksum test, where only the walk stands guard.
std::vector<BuiltSetup> BuildSetups(TestDir& dir) {
  std::mt19937 rng(12);
  std::string noise(5000, '\0');
  for (char& c : noise) c = char(rng());
  std::string engine, readme;
  for (int i = 0; i < 3000; ++i) engine += "engine " + std::to_string(i % 17);
  for (int i = 0; i < 4000; ++i) readme += "line " + std::to_string(i * 7 % 101) + " of the readme\r\n";
  std::map<std::string, std::string> files = {
      {"Engine.exe", engine}, {"noise.bin", noise}, {"readme.txt", readme}, {"empty.txt", ""}};
  std::vector<BuiltSetup> out;
  for (bool noChecksum : {false, true}) {
    stubpack::PackOptions opt;
    opt.stubPath = dir.Write("stub.exe", StubImage());
    opt.outPath = dir.Path(noChecksum ? "nosum.exe" : "setup.exe");
    for (const auto& f : files) {
      const std::string source = dir.Write(f.first, f.second);
      const utimbuf fixed{1600000000, 1600000000};  // same bytes in every run: same counts
      utime(source.c_str(), &fixed);
      opt.files.push_back({source, f.first, f.first == "Engine.exe" ? "/S" : "", f.first == "Engine.exe"});
    }
    opt.langBlocks = "|ENGLISH|s0=Demo|s7=Bad CRC!|";
    opt.agentInfo = "|http://127.0.0.1/|P.info|X_P.exe|AB|0|";
    opt.webInfo = "|http://127.0.0.1/|Full.exe|0|AB|77|";
    opt.stringBlocks = 3;
    opt.noChecksum = noChecksum;
    stubpack::BuildResult r;
    std::string error;
    EXPECT_TRUE(stubpack::BuildSetup(opt, r, error)) << error;
    BuiltSetup s;
    s.name = noChecksum ? "no checksum" : "checksummed";
    s.bytes = ReadFile(opt.outPath);
    s.want.files = files;
    s.want.mainProgram = "Engine.exe*/S";
    MemSource src(s.bytes);
    ReadHeader(src, s.want.hdr);
    s.layout = LayoutOf(s.bytes);
    out.push_back(s);
  }
  return out;
}

// One case in a fresh sandbox: the setup file and the working folder inside
// it. Afterwards the sandbox holds exactly those two. (A sandbox of its own
// rather than TestDir: a thousand cases would start two shells each.)
Outcome RunCase(const std::string& bytes, const Expected& want, std::string& why) {
  char tmpl[] = "/tmp/damaged-XXXXXX";
  const std::string sandbox = mkdtemp(tmpl) ? tmpl : "";
  EXPECT_FALSE(sandbox.empty());
  const std::string setup = sandbox + "/setup.exe";
  WriteFile(setup, bytes);
  Outcome o = RunSetup(setup, sandbox + "/work", want, why);
  for (const std::string& name : Names(sandbox))
    EXPECT_TRUE(name == "setup.exe" || name == "work") << "written outside the working folder: " << name;
  EXPECT_EQ(ReadFile(setup), bytes) << "the setup file itself was changed";
  RemoveTree(sandbox);
  return o;
}

// Cut points of the matrix, each with what it cuts into.
std::vector<std::pair<uint64_t, std::string>> CutPoints(const BuiltSetup& s) {
  const Layout& l = s.layout;
  std::vector<std::pair<uint64_t, std::string>> cuts;
  for (uint64_t at : {uint64_t(1), uint64_t(0x40), uint64_t(0x101), uint64_t(0x200), l.imageEnd / 2, l.imageEnd - 1})
    cuts.push_back({at, "image"});
  for (uint64_t at = kPayloadEndHi; at < kPayloadEndLo + 4; ++at) cuts.push_back({at, "payload-end field"});
  for (const auto& b : l.textBlocks)
    for (uint64_t at : {b.first, b.first + 2, b.first + 4, b.first + 5, (b.first + b.second) / 2, b.second - 1})
      cuts.push_back({at, "text block"});
  for (const auto& r : l.records) {
    for (uint64_t at : {r.first, r.first + 1, r.first + 3, r.first + 4, r.first + 6}) cuts.push_back({at, "record header"});
    for (uint64_t at : {r.first + 20, (r.first + r.second) / 2, r.second - 1, r.second}) cuts.push_back({at, "record data"});
  }
  for (uint64_t back : {1, 4, 5, 37, 73, 74, 78}) cuts.push_back({s.bytes.size() - back, "header"});
  return cuts;
}

TEST(DamagedPayload, SoundSetupsExtractIdentically) {
  TestDir dir;
  for (const BuiltSetup& s : BuildSetups(dir)) {
    std::string why;
    EXPECT_EQ(RunCase(s.bytes, s.want, why), Outcome::Identical) << s.name << ": " << why;
    EXPECT_EQ(s.layout.records.size(), s.want.files.size()) << s.name;
  }
}

// A download that broke off, and the same with the header record moved to the
// new end (the payload-end field pointing at it), as a careless repair would.
TEST(DamagedPayload, TruncationMatrix) {
  TestDir dir;
  Counts c;
  for (const BuiltSetup& s : BuildSetups(dir)) {
    for (const auto& cut : CutPoints(s)) {
      ASSERT_LT(cut.first, s.bytes.size());
      const std::string head = s.bytes.substr(0, cut.first);
      std::string why;
      Outcome o = RunCase(head, s.want, why);
      c.Add(o, s.name + ", cut in " + cut.second + " at " + std::to_string(cut.first) + ": " + why);
      if (cut.first < s.layout.imageEnd || cut.first > s.layout.headerStart) continue;
      std::string mended = head + s.bytes.substr(s.layout.headerStart);
      PutU32LE(&mended[kPayloadEndLo], uint32_t(mended.size()));
      o = RunCase(mended, s.want, why);
      c.Add(o, s.name + ", cut in " + cut.second + " at " + std::to_string(cut.first) + " with the header kept: " + why);
    }
  }
  std::printf("truncations: %d refused, %d identical, %d other\n", c.refused, c.identical, c.other);
  for (const std::string& o : c.others) ADD_FAILURE() << o;
  EXPECT_EQ(c.other, 0);
  EXPECT_GT(c.refused, 100);
}

// 1,000 bytes anywhere in the checksummed setup, each changed to another value.
TEST(DamagedPayload, RandomByteFlips) {
  TestDir dir;
  const BuiltSetup s = BuildSetups(dir)[0];
  std::mt19937 rng(2026);
  Counts c;
  for (int i = 0; i < 1000; ++i) {
    std::string bytes = s.bytes;
    const size_t at = rng() % bytes.size();
    const uint8_t x = uint8_t(1 + rng() % 255);
    bytes[at] = char(uint8_t(bytes[at]) ^ x);
    std::string why;
    Outcome o = RunCase(bytes, s.want, why);
    c.Add(o, "byte " + std::to_string(at) + " of " + std::to_string(bytes.size()) + " ^ " + std::to_string(x) + ": " + why);
  }
  std::printf("byte flips: %d refused, %d identical, %d other\n", c.refused, c.identical, c.other);
  for (const std::string& o : c.others) ADD_FAILURE() << o;
  EXPECT_EQ(c.other, 0);
  EXPECT_EQ(c.refused + c.identical, 1000);
}

}  // namespace

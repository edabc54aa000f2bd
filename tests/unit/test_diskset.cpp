// stubpack's disk sets read back through the extraction core: sizes, flags,
// names, pieces of a file spread over disks, and the CD-span setup file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

// The builder is compiled into the test binary from its sources.
#include "../../tools/stubpack/DiskSet.cpp"
#include "TestDir.h"
#include "launcher/UnPackCore.h"
#include "payload/PackX.h"

namespace {

// Used to prove that a failed or finished build left no stray file.
bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Seeded, so the content is the same in every run; each byte is the low byte of a generator draw,
// which leaves the data incompressible.
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(rng());
  return s;
}

// 8192 bytes with "MZ" at offset 0 and "PE" at 0x100, and zeros in between apart from those two;
// ReadSet expects this length as the first disk's DataOffset.
std::string FakeStub() {
  std::string img = Noise(8192, 5);
  std::fill(img.begin() + 2, img.begin() + 0x200, '\0');
  img[0] = 'M';
  img[1] = 'Z';
  img[0x100] = 'P';
  img[0x101] = 'E';
  return img;
}

// Collects the files the records of a disk set describe, in pieces.
struct Collect : unpack::ExtractSink {
  // Content per name, appended over every piece so that a file split across disks comes back
  // whole.
  std::map<std::string, std::string> files;
  // BeginFile calls per name; a file spread over disks counts more than once.
  std::map<std::string, int> pieces;
  std::string cur;
  void BeginFile(const std::string& name, uint32_t) override {
    cur = name;
    // Creates the entry even when WriteData never follows, so empty.txt still shows up.
    files[name];
    pieces[name]++;
  }
  void WriteData(const char* p, size_t n) override { files[cur].append(p, n); }
  // Every piece must end complete, the pieces of a split file included.
  void EndFile(uint64_t, bool complete) override { EXPECT_TRUE(complete) << cur; }
};

// Each test gets a fresh folder holding the fake stub and four sources, with Engine.exe as the
// main program; a test sets diskSize or cdSpan before BuildSetup.
struct DiskSetFixture : ::testing::Test {
  TestDir tmp;
  // Relies on tmp being declared above dir, so the folder exists before Folder() is read.
  std::string dir = tmp.Folder();
  std::map<std::string, std::string> content;
  stubpack::PackOptions opt;

  void SetUp() override {
    WriteFile(dir + "/stub.exe", FakeStub());
    // The sizes add up to SpaceNeeded[0] in ReadSet: 40000 + 250000 + 0 + 90000 = 380000.
    content["Engine.exe"] = std::string(40000, 'E');
    content["spans.bin"] = Noise(250000, 1);
    content["empty.txt"] = "";
    content["text.txt"] = std::string(90000, 't');
    opt.stubPath = dir + "/stub.exe";
    opt.outPath = dir + "/setup.exe";
    opt.langBlocks = "|";
    opt.agentInfo = "|http://|.ini|.exe|x|0|";
    for (const char* n : {"Engine.exe", "spans.bin", "empty.txt", "text.txt"}) {
      WriteFile(dir + "/" + n, content[n]);
      stubpack::PackFile f;
      f.source = dir + "/" + n;
      f.name = n;
      f.isMain = f.name == "Engine.exe";
      opt.files.push_back(f);
    }
  }

  // Reads disk files first..; checks each one's header and checksum.
  Collect ReadSet(const std::string& first, int expectDisks) {
    // The record counter is shared by every disk's walk, so it runs on from one disk to the next.
    Collect c;
    uint32_t counter = 0;
    std::string path = first;
    // Strips a trailing ".001": "setup.exe.001" gives the base "setup.exe". A first path without
    // it keeps its name, and in both cases disk 2 is the base plus ".002".
    std::string base = first.size() > 4 && first.compare(first.size() - 4, 4, ".001") == 0
                           ? first.substr(0, first.size() - 4)
                           : first;
    for (int disk = 1;; ++disk) {
      SCOPED_TRACE(path);
      // Stops after expectDisks even if the flags still claim more disks, and reports that
      // overrun.
      EXPECT_LE(disk, expectDisks);
      if (disk > expectDisks) break;
      pack::TFileInfoRec h{};
      EXPECT_TRUE(ReadHeader(path, h));
      EXPECT_EQ(h.Magic, pack::kMagic);
      EXPECT_EQ(h.Checksum, PayloadChecksum(path, h.HeaderLen));
      EXPECT_EQ(h.SpaceNeeded[0], 40000u + 250000u + 90000u);
      // Only the first disk carries the 8192-byte stub ahead of its data.
      EXPECT_EQ(h.DataOffset, disk == 1 ? 8192u : 0u);
      // The multi-disk flag must be set on every disk except the last.
      EXPECT_EQ(!!(h.Flags & pack::kFlagMultiDisk), disk < expectDisks);
      EXPECT_FALSE(h.Flags & pack::kFlagCdSpan);
      if (opt.diskSize) {
        EXPECT_LE(ReadFile(path).size(), opt.diskSize);
      }
      std::string bytes = ReadFile(path);
      // Only the first disk is limited by its payload-end field; later disks are read to their
      // full length.
      uint64_t end = disk == 1 ? PayloadEnd(bytes) : bytes.size();
      MemSource src(bytes);
      unpack::WalkParams p;
      p.dataOffset = h.DataOffset;
      // Falls back to the whole length when no payload end was found.
      p.fileLen = end ? end : bytes.size();
      p.stringBlocks = h.StringBlocks;
      p.dataLimit = h.SpaceNeeded[0];
      unpack::WalkResult r;
      EXPECT_TRUE(unpack::WalkRecords(src, p, counter, c, r)) << r.reason;
      EXPECT_EQ(r.files, h.FilesCount);
      if (!(h.Flags & pack::kFlagMultiDisk)) break;
      char num[16];
      // Disk 1 leads to ".002", disk 2 to ".003".
      std::snprintf(num, sizeof num, ".%03d", disk + 1);
      path = base + num;
    }
    return c;
  }
};

// 100000-byte disks: the set starts with outPath itself, continues with ".002" and onward with no
// ".001", and splits spans.bin into at least two pieces.
TEST_F(DiskSetFixture, FilesSpreadOverDisksComeBackWhole) {
  opt.diskSize = 100000;
  stubpack::BuildResult res;
  std::string error;
  ASSERT_TRUE(stubpack::BuildSetup(opt, res, error)) << error;
  // 250 KB of incompressible content and the 8 KB stub: three disks at least.
  ASSERT_GE(res.files.size(), 3u);
  EXPECT_EQ(res.files[0], opt.outPath);
  for (size_t i = 1; i < res.files.size(); ++i) {
    char num[32];
    // i counts from 0, so the second file (i = 1) must be ".002".
    std::snprintf(num, sizeof num, ".%03zu", i + 1);
    EXPECT_EQ(res.files[i], opt.outPath + num);
  }
  EXPECT_FALSE(Exists(opt.outPath + ".001"));
  Collect c = ReadSet(opt.outPath, int(res.files.size()));
  EXPECT_EQ(c.files.size(), content.size());
  for (auto& kv : content) EXPECT_TRUE(c.files[kv.first] == kv.second) << kv.first;
  EXPECT_GE(c.pieces["spans.bin"], 2);
  EXPECT_EQ(c.pieces["empty.txt"], 1);
}

// With cdSpan the setup file holds no records, only the header flags; the records start on ".001",
// so ReadSet begins there with one disk fewer.
TEST_F(DiskSetFixture, CdSpanSetupOnlyRelaunches) {
  opt.diskSize = 150000;
  opt.cdSpan = true;
  stubpack::BuildResult res;
  std::string error;
  ASSERT_TRUE(stubpack::BuildSetup(opt, res, error)) << error;
  ASSERT_GE(res.files.size(), 3u);
  EXPECT_EQ(res.files[0], opt.outPath);
  EXPECT_EQ(res.files[1], opt.outPath + ".001");
  pack::TFileInfoRec h{};
  ASSERT_TRUE(ReadHeader(opt.outPath, h));
  EXPECT_TRUE(h.Flags & pack::kFlagCdSpan);
  EXPECT_EQ(h.FilesCount, 0u);
  EXPECT_EQ(h.Checksum, PayloadChecksum(opt.outPath, 74));
  // Disk 1 carries the stub image too, so an agent copy can be made from it.
  EXPECT_TRUE(IsPEImage(ReadFile(opt.outPath + ".001")));
  Collect c = ReadSet(opt.outPath + ".001", int(res.files.size()) - 1);
  for (auto& kv : content) EXPECT_TRUE(c.files[kv.first] == kv.second) << kv.first;
}

// A 5000-byte disk is smaller than the 8192-byte stub, so the build must fail and leave neither
// the output nor its temporary file.
TEST_F(DiskSetFixture, DiskTooSmallForTheStubLeavesNothing) {
  opt.diskSize = 5000;
  stubpack::BuildResult res;
  std::string error;
  EXPECT_FALSE(stubpack::BuildSetup(opt, res, error));
  EXPECT_NE(error.find("cannot even hold"), std::string::npos) << error;
  EXPECT_FALSE(Exists(opt.outPath));
  EXPECT_FALSE(Exists(opt.outPath + ".stubpack-tmp"));
}

}  // namespace

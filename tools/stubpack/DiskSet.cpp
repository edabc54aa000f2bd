// Disk sets of stubpack: numbered disk files of a bounded size, and the
// CD-span form whose setup file only relaunches itself and reads OUT.001.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "PackWriter.h"
#include "launcher/StubUtil.h"
#include "util/FileIO.h"

namespace stubpack {

using namespace pack;

namespace {

// Disk n of the set: disk 1 is OUT itself, or OUT.001 beside a CD-span setup file.
std::string DiskPath(const PackOptions& opt, int disk) {
  return disk == 1 && !opt.cdSpan ? opt.outPath : DiskFileName(opt.outPath, disk);
}

// The longest piece of content (from offset) whose record fits room bytes,
// and that record. A stored record is never larger than header + piece + 5,
// which bounds the search from below; above, fewer bytes may compress worse,
// so the search keeps the longest piece that was seen to fit.
size_t FitPiece(const std::string& header, const std::string& content, size_t offset, uint64_t room,
                std::string& record) {
  const uint64_t overhead = 4 + header.size() + 1;
  const size_t rest = content.size() - offset;
  size_t lo = room > overhead ? size_t(std::min<uint64_t>(room - overhead, rest)) : 0;
  size_t hi = rest;
  record = EncodeRecord(header, content.substr(offset, lo));
  size_t best = lo;
  for (int step = 0; step < 24 && hi - lo > 1; ++step) {
    size_t mid = lo + (hi - lo) / 2;
    std::string r = EncodeRecord(header, content.substr(offset, mid));
    if (r.size() <= room) {
      lo = best = mid;
      record.swap(r);
    } else {
      hi = mid;
    }
  }
  return best;
}

}  // namespace

bool BuildDiskSet(const PackOptions& opt, const std::string& image, const std::string& textBlocks,
                  BuildResult& result, std::string& error) {
  result = BuildResult();
  // Every disk's header carries the sizes of the whole set, so the space check
  // made with disk 1 covers everything the set extracts.
  std::vector<uint64_t> sizes;
  for (const PackFile& f : opt.files) {
    BinFile b;
    if (!b.Open(f.source)) {
      error = "cannot open " + f.source + ": " + std::strerror(errno);
      return false;
    }
    sizes.push_back(b.Size());
  }
  TFileInfoRec hdr = SetupHeader(opt, sizes);
  hdr.Flags &= ~(kFlagMultiDisk | kFlagCdSpan);

  const uint64_t capacity = opt.diskSize ? opt.diskSize : UINT64_MAX;
  std::vector<std::unique_ptr<DiskWriter>> disks;
  auto room = [&]() -> uint64_t {
    uint64_t used = disks.back()->Written() + kHeaderLen;
    return capacity > used ? capacity - used : 0;
  };
  auto newDisk = [&]() -> bool {
    int n = int(disks.size()) + 1;
    std::string path = DiskPath(opt, n);
    disks.emplace_back(new DiskWriter);
    return n == 1 ? disks.back()->Begin(path, image, textBlocks, error)
                  : disks.back()->Begin(path, std::string(), std::string(), error);
  };
  if (!newDisk()) return false;
  if (opt.diskSize && disks[0]->Written() + kHeaderLen >= opt.diskSize) {
    error = "a disk of " + std::to_string(opt.diskSize) + " bytes cannot even hold the stub and its texts (" +
            std::to_string(disks[0]->Written() + kHeaderLen) + " bytes)";
    return false;
  }

  for (const PackFile& f : opt.files) {
    std::string content;
    if (!ReadWholeFile(f.source, content, error)) return false;
    const std::string header = RecordHeaderText(f, FileDosDateTime(f.source));
    // A piece needs its header and one byte at least, else it goes to the next disk.
    const uint64_t smallest = 4 + header.size() + 1 + (content.empty() ? 0 : 1);
    if (opt.diskSize && smallest + kHeaderLen > opt.diskSize) {
      error = "a disk of " + std::to_string(opt.diskSize) + " bytes cannot hold a record of " + f.name;
      return false;
    }
    size_t offset = 0;
    do {
      if (room() < smallest && !newDisk()) return false;
      std::string rec = EncodeRecord(header, offset ? content.substr(offset) : content);
      size_t piece = content.size() - offset;
      if (rec.size() > room()) piece = FitPiece(header, content, offset, room(), rec);
      if (!disks.back()->AddRecord(rec, error)) return false;
      offset += piece;
      if (offset < content.size() && !newDisk()) return false;
    } while (offset < content.size());
  }

  for (size_t i = 0; i < disks.size(); ++i) {
    TFileInfoRec h = hdr;
    if (i + 1 < disks.size()) h.Flags |= kFlagMultiDisk;
    if (!disks[i]->Finish(h, opt.noChecksum, error)) return false;
  }
  DiskWriter launcher;  // the CD-span setup file: stub and texts, no records
  if (opt.cdSpan) {
    TFileInfoRec h = hdr;
    h.Flags |= kFlagCdSpan;
    if (!launcher.Begin(opt.outPath, image, textBlocks, error) || !launcher.Finish(h, opt.noChecksum, error))
      return false;
    if (!launcher.Commit(error)) return false;
    result.files.push_back(opt.outPath);
  }
  for (auto& d : disks) {
    if (!d->Commit(error)) return false;
  }
  DiskWriter& first = opt.cdSpan ? launcher : *disks[0];
  result.size = first.Written();
  result.checksum = first.Checksum();
  for (size_t i = 0; i < disks.size(); ++i)
    result.files.push_back(DiskPath(opt, int(i) + 1));
  return true;
}

}  // namespace stubpack

// Extraction core: block walk, record header parsing and streamed inflation of
// file records into a sink, in bounded pieces whatever the file size.
#include "launcher/UnPackCore.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "payload/PackFormat.h"
#include "payload/PackX.h"
#include "util/ZSUB.h"
#include "util/Utils.h"

namespace unpack {

// zlib's adler32 would bring its combine functions into the stub as well (2 KiB).
uint32_t Adler32(uint32_t adler, const unsigned char* p, size_t n) {
  constexpr uint32_t kBase = 65521;
  constexpr size_t kRun = 5552;  // the most bytes after which b still fits in 32 bits
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (n > 0) {
    size_t run = n < kRun ? n : kRun;
    n -= run;
    for (; run >= 4; run -= 4, p += 4) {
      a += p[0];
      b += a;
      a += p[1];
      b += a;
      a += p[2];
      b += a;
      a += p[3];
      b += a;
    }
    for (; run > 0; run--) {
      a += *p++;
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

namespace {

// Names Windows maps to devices whatever folder precedes them.
bool IsDeviceName(const std::string& name) {
  std::string base = UpperCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : kDevices)
    if (base == d) return true;
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
      base[3] >= '0' && base[3] <= '9')
    return true;
  return false;
}

}  // namespace

bool IsSafeFileName(const std::string& name) {
  // Windows drops trailing blanks and dots, so "..", ". ." and the like name the folder itself.
  size_t end = name.find_last_not_of(". ");
  if (end == std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
  return !IsDeviceName(name);
}

HeaderKind ParseRecordHeader(const std::string& text, RecordHeader& out) {
  out = RecordHeader();
  if (text.empty()) return HeaderKind::Skip;
  if (text.find('*') != std::string::npos) {
    out.hasMain = true;
    out.mainProgram = text;
  }
  std::string name = SUB::Item(text, 0, "");
  int64_t date = StrToInt64Def(SUB::Item(text, 1, ""), 0);
  out.dosDateTime = (date > 0 && date <= 0xFFFFFFFFLL) ? static_cast<uint32_t>(date) : 0;
  size_t star = name.find('*');
  if (star != std::string::npos) {
    out.hasMain = true;
    out.mainProgram = name;
    name.erase(star);
  }
  out.name = name;
  return IsSafeFileName(name) ? HeaderKind::File : HeaderKind::Hostile;
}

namespace {

// Turns the decoded bytes of one record into its header text and file data.
class RecordConsumer {
 public:
  RecordConsumer(ExtractSink& sink, WalkResult& out, uint64_t dataLimit)
      : sink_(sink), out_(out), limit_(dataLimit) {}

  // False when the record proves damaged or hostile (reason set).
  bool Take(const char* p, size_t n) {
    if (state_ == kHeader) {
      const void* nul = n ? std::memchr(p, 0, n) : nullptr;
      size_t used = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : n;
      if (header_.size() + used > kMaxHeaderText) return Fail("record header text without end");
      header_.append(p, used);
      if (!nul) return true;
      if (!StartRecord()) return false;
      p += used + 1;
      n -= used + 1;
    }
    if (n == 0) return true;
    // Bytes of a skipped record count too: no record may inflate without bound.
    if (n > limit_ - out_.dataBytes) return Fail("record inflates beyond the payload's total size");
    out_.dataBytes += n;
    if (state_ == kSkip) {
      sink_.SkipData(n);
      return true;
    }
    size_ += n;
    sink_.WriteData(p, n);
    return true;
  }

  // The record's bytes are all decoded.
  bool Finish() {
    if (state_ == kHeader && !header_.empty()) return Fail("record header text without end");
    if (state_ == kFile) {
      sink_.EndFile(size_, true);
      state_ = kDone;
    }
    return true;
  }

  // The record broke off; an open file is closed as incomplete.
  void Abort() {
    if (state_ == kFile) sink_.EndFile(size_, false);
    state_ = kDone;
  }

 private:
  enum State { kHeader, kSkip, kFile, kDone };

  bool StartRecord() {
    sink_.RecordText(header_);
    RecordHeader h;
    switch (ParseRecordHeader(header_, h)) {
      case HeaderKind::Skip:
        state_ = kSkip;
        return true;
      case HeaderKind::Hostile:
        return Fail("record name leaves the destination folder: " + header_);
      case HeaderKind::File:
        break;
    }
    if (h.hasMain) {
      out_.mainSet = true;
      out_.mainProgram = h.mainProgram;
    }
    state_ = kFile;
    out_.files++;
    sink_.BeginFile(h.name, h.dosDateTime);
    return true;
  }

  bool Fail(const std::string& why) {
    out_.reason = why;
    Abort();
    return false;
  }

  ExtractSink& sink_;
  WalkResult& out_;
  uint64_t limit_;
  State state_ = kHeader;
  std::string header_;
  uint64_t size_ = 0;
};

// One zlib state for the whole walk, used for every record. The deflate data
// is decoded by inflateBack, which zlib builds without the general inflate()
// machine and its gzip and dictionary paths (some 10 KiB less in stub.exe);
// the two header bytes and the adler32 trailer of each zlib stream are
// checked by the reader below, as inflate() checks them.
class Inflater {
 public:
  Inflater() : window_(size_t(1) << kWindowBits) { std::memset(&zs_, 0, sizeof zs_); }
  ~Inflater() {
    if (ready_) inflateBackEnd(&zs_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // The state, or nullptr when zlib cannot give one. inflateBack starts every
  // call on a new stream, so no reset is needed between records.
  z_stream* Get() {
    if (!ready_) ready_ = inflateBackInit(&zs_, kWindowBits, window_.data()) == Z_OK;
    return ready_ ? &zs_ : nullptr;
  }

 private:
  static constexpr int kWindowBits = 15;  // the largest window a zlib stream may name
  z_stream zs_;
  std::vector<unsigned char> window_;
  bool ready_ = false;
};

// One record's payload bytes: [pos, pos + len). Stored or zlib-compressed.
class RecordReader {
 public:
  RecordReader(ByteSource& src, ExtractSink& sink, std::vector<char>& in, std::vector<char>& out, Inflater& inflater)
      : src_(src), sink_(sink), in_(in), out_(out), inflater_(inflater) {}

  bool Stored(uint64_t pos, uint64_t len, RecordConsumer& rc, std::string& reason) {
    while (len > 0) {
      size_t piece = len < kReadPiece ? static_cast<size_t>(len) : kReadPiece;
      if (!src_.ReadAt(pos, in_.data(), piece)) return Broken(rc, reason, "record cannot be read in full");
      if (!rc.Take(in_.data(), piece)) return false;
      pos += piece;
      len -= piece;
      sink_.Pump();
    }
    return rc.Finish();
  }

  bool Compressed(uint64_t pos, uint64_t len, RecordConsumer& rc, std::string& reason) {
    z_stream* zs = inflater_.Get();
    if (!zs) return Broken(rc, reason, "inflation cannot start");
    pos_ = pos;
    left_ = len;
    next_ = nullptr;
    avail_ = 0;
    failure_ = nullptr;
    rc_ = &rc;
    refused_ = false;
    held_ = 0;
    check_ = 1;

    // The zlib header: deflate, a window of at most 32 KiB, no preset dictionary.
    unsigned char head[2];
    if (!Bytes(head, 2)) return Broken(rc, reason, failure_);
    if ((head[0] & 0x0F) != Z_DEFLATED || (head[0] >> 4) > kMaxWindowCode || (head[1] & 0x20) ||
        ((head[0] << 8) | head[1]) % 31 != 0)
      return Broken(rc, reason, "record does not inflate");

    zs->next_in = const_cast<Bytef*>(next_);  // zlib reads its input through a non-const pointer
    zs->avail_in = static_cast<uInt>(avail_);
    avail_ = 0;
    const int z = inflateBack(zs, In, this, Out, this);
    next_ = zs->next_in;
    avail_ = zs->next_in ? zs->avail_in : 0;
    if (refused_) return false;  // the consumer set the reason
    if (failure_) return Broken(rc, reason, failure_);
    if (z != Z_STREAM_END) return Broken(rc, reason, "record does not inflate");

    unsigned char trailer[4];
    if (!Bytes(trailer, 4)) return Broken(rc, reason, failure_);
    const uint32_t stored = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 | uint32_t(trailer[2]) << 8 | trailer[3];
    if (stored != check_) return Broken(rc, reason, "record does not inflate");
    if (held_ && !rc.Take(out_.data(), held_)) return false;
    sink_.Pump();
    // A valid record is exactly one zlib stream: bytes after its end mean a lying length.
    if (avail_ != 0 || left_ != 0) return Broken(rc, reason, "record longer than its compressed stream");
    return rc.Finish();
  }

 private:
  static constexpr unsigned kMaxWindowCode = 7;  // 2^(7+8) bytes

  // Makes unread compressed bytes available; false (failure_ set) when the
  // record has none left or they cannot be read.
  bool Refill() {
    if (left_ == 0) {
      failure_ = "record ends inside its compressed stream";
      return false;
    }
    const size_t piece = left_ < kReadPiece ? static_cast<size_t>(left_) : kReadPiece;
    if (!src_.ReadAt(pos_, in_.data(), piece)) {
      failure_ = "record cannot be read in full";
      return false;
    }
    pos_ += piece;
    left_ -= piece;
    next_ = reinterpret_cast<const unsigned char*>(in_.data());
    avail_ = piece;
    sink_.Pump();
    return true;
  }

  bool Bytes(unsigned char* to, size_t n) {
    for (size_t i = 0; i < n; i++) {
      if (avail_ == 0 && !Refill()) return false;
      to[i] = *next_++;
      avail_--;
    }
    return true;
  }

  static unsigned In(void* self, z_const unsigned char** buf) {
    RecordReader& r = *static_cast<RecordReader*>(self);
    if (r.avail_ == 0 && !r.Refill()) return 0;
    *buf = const_cast<unsigned char*>(r.next_);
    const unsigned n = static_cast<unsigned>(r.avail_);
    r.avail_ = 0;  // lent to zlib, which hands back what it leaves
    return n;
  }

  // Decoded bytes arrive a window at a time; they reach the consumer in
  // pieces of the output buffer's size, the stream's last piece only after
  // its trailer has been checked.
  static int Out(void* self, unsigned char* buf, unsigned len) {
    RecordReader& r = *static_cast<RecordReader*>(self);
    r.check_ = Adler32(r.check_, buf, len);
    while (len > 0) {
      const size_t room = r.out_.size() - r.held_;
      const size_t n = len < room ? len : room;
      std::memcpy(r.out_.data() + r.held_, buf, n);
      r.held_ += n;
      buf += n;
      len -= static_cast<unsigned>(n);
      if (r.held_ == r.out_.size()) {
        if (!r.rc_->Take(r.out_.data(), r.held_)) {
          r.refused_ = true;
          return 1;
        }
        r.held_ = 0;
        r.sink_.Pump();
      }
    }
    return 0;
  }

  bool Broken(RecordConsumer& rc, std::string& reason, const char* why) {
    rc.Abort();
    reason = why;
    return false;
  }

  ByteSource& src_;
  ExtractSink& sink_;
  std::vector<char>& in_;
  std::vector<char>& out_;
  Inflater& inflater_;
  // The record being decoded.
  uint64_t pos_ = 0, left_ = 0;          // compressed bytes not yet read
  const unsigned char* next_ = nullptr;  // read but not yet used: [next_, next_ + avail_)
  size_t avail_ = 0;
  const char* failure_ = nullptr;
  RecordConsumer* rc_ = nullptr;
  bool refused_ = false;  // the consumer stopped the record
  size_t held_ = 0;       // decoded bytes waiting in out_
  uint32_t check_ = 1;    // adler32 of the decoded bytes
};

bool ReadInt32(ByteSource& src, uint64_t pos, int32_t& v) {
  uint32_t u;
  if (!src.ReadU32At(pos, u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool Damaged(WalkResult& out, const std::string& why, uint64_t pos) {
  out.damaged = true;
  out.damagedAt = pos;
  out.reason = why;  // why may be out.reason itself
  out.reason += " (at ";
  out.reason += UIntToStr(pos);
  out.reason += ')';
  return false;
}

}  // namespace

bool PreparePayloadWalk(ByteSource& src, pack::TFileInfoRec& hdr, WalkParams& p) {
  p = WalkParams();
  const bool magic = ReadHeader(src, hdr);
  if (!ChecksumAccepted(PayloadChecksum(src, hdr.HeaderLen), hdr.Checksum) || !magic) return false;
  p.fileLen = src.Size();
  const uint64_t payloadEnd = IsPEImage(src) ? PayloadEnd(src) : 0;
  if (payloadEnd > 0) p.fileLen = payloadEnd;
  p.dataOffset = hdr.DataOffset;
  p.stringBlocks = hdr.StringBlocks ? hdr.StringBlocks : 2;
  p.dataLimit = hdr.SpaceNeeded[0];
  p.records = hdr.FilesCount;
  return true;
}

bool WalkRecords(ByteSource& src, const WalkParams& p, uint32_t& blockCounter, ExtractSink& sink,
                 WalkResult& out) {
  out = WalkResult();
  // Blocks may not reach into the header record.
  const uint64_t end = p.fileLen > kTrailerRoom ? p.fileLen - kTrailerRoom : 0;
  std::vector<char> in(kReadPiece), decoded(kWritePiece);
  Inflater inflater;
  uint64_t pos = p.dataOffset;
  while (pos < end) {
    sink.Pump();
    int32_t l;
    if (end - pos < 4 || !ReadInt32(src, pos, l)) return Damaged(out, "block length cannot be read", pos);
    uint64_t len = l < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(l)) : static_cast<uint64_t>(l);
    if (blockCounter >= p.stringBlocks) sink.BeginRecord(pos, l);
    if (len > end - pos - 4) return Damaged(out, "block runs past the header record", pos);
    uint64_t data = pos + 4;
    pos = data + len;
    blockCounter++;
    if (blockCounter <= p.stringBlocks && len > pack::kMaxTextBlock)
      return Damaged(out, "text block larger than any setup writes", data - 4);
    if (blockCounter == p.stringBlocks) out.textBlocksEnd = pos;
    if (blockCounter <= p.stringBlocks) continue;

    out.records++;
    RecordConsumer rc(sink, out, p.dataLimit);
    RecordReader rr(src, sink, in, decoded, inflater);
    std::string reason;
    bool ok = l > 0 ? rr.Compressed(data, len, rc, reason) : rr.Stored(data, len, rc, reason);
    if (!ok) return Damaged(out, reason.empty() ? out.reason : reason, data - 4);
  }
  // Only the count tells a file cut at a block boundary (or one whose text
  // blocks swallowed its records) from a whole one.
  if (p.records >= 0 && out.records != static_cast<uint64_t>(p.records))
    return Damaged(out, "the file holds " + UIntToStr(out.records) + " records, its header says " +
                            IntToStr(p.records), pos);
  return true;
}

}  // namespace unpack

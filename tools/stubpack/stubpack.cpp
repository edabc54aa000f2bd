// stubpack: builds a setup file from the stub and the installation files,
// and lists or verifies an existing one.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <ctime>
#include <vector>

#include "PackScan.h"
#include "PackWriter.h"
#include "Scramble.h"
#include "launcher/UnPackCore.h"
#include "payload/PackX.h"
#include "util/Utils.h"

using namespace stubpack;

namespace {

// The defaults shown here match the initial values in BuildArgs, and the name rules mirror what
// NameProblem refuses, so a change to either should be reflected in this text.
const char kUsage[] =
    "usage:\n"
    "  stubpack build --stub STUB -o OUT [options] FILE...\n"
    "  stubpack list FILE\n"
    "  stubpack verify FILE\n"
    "\n"
    "build packs each FILE (zlib, best compression; stored as it is when that is\n"
    "smaller) under its file name with its modification time, after the stub image.\n"
    "  --stub STUB          the stub executable (\"PE\" at 0x100, no payload yet)\n"
    "  -o OUT               the setup file to write (written under a temporary\n"
    "                       name and renamed when complete)\n"
    "  --as NAME            store the next FILE under NAME instead of its file name\n"
    "  --main NAME[*PARAMS] mark the packed file NAME as the main program, started\n"
    "                       with PARAMS\n"
    "  --lang FILE          language ini file: each [SECTION] is a language name,\n"
    "                       its key=value lines its texts, blanks around keys and\n"
    "                       values dropped (default: no languages)\n"
    "agent settings (text block 2):\n"
    "  --agent-url URL      information-file address       (default \"http://\")\n"
    "  --info-file NAME     information-file name          (default \".ini\")\n"
    "  --agent-exe NAME     agent executable name          (default \".exe\")\n"
    "  --agent-token TEXT   agent token, stored scrambled  (default: empty token)\n"
    "  --hidden             run the setup hidden           (default: shown)\n"
    "web setup (any of these adds text block 3):\n"
    "  --web-url URL        download folder address        (default \"http://\")\n"
    "  --web-file NAME      setup file name                (default \".exe\")\n"
    "  --web-always         always download, even with a local copy\n"
    "  --web-token TEXT     download token, stored scrambled (default: empty token)\n"
    "  --web-size BYTES     setup file size shown to the user (default 0)\n"
    "  --web-setup          this stub downloads its setup file\n"
    "  --web-confirm        ask before that download\n"
    "header:\n"
    "  --make-agent         extraction writes an agent copy\n"
    "  --is-agent           the result is an auto-update agent\n"
    "  --ask-temp           always ask before using the temporary drive\n"
    "  --activity-bar       show the activity bar\n"
    "  --run-log            agent run log on\n"
    "  --no-checksum        store checksum 1234 (no checksum test)\n"
    "disk sets:\n"
    "  --disk-size BYTES    split into disk files of at most BYTES: disk 1 is OUT,\n"
    "                       disk n is OUT.00n; a file that does not fit goes on\n"
    "                       in a record of the same name on the next disk\n"
    "  --cd-span            OUT only relaunches itself from the temporary folder;\n"
    "                       disk 1 is OUT.001 beside it\n"
    "\n"
    "An empty token is still stored scrambled, so two setups built without a\n"
    "token carry matching tokens. Names must not contain \\ / : * ? \" < > | or\n"
    "control characters, nor consist of dots and blanks only, nor be a device\n"
    "name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).\n"
    "\n"
    "list prints the header, the text blocks and the records.\n"
    "verify checks the checksum and decodes every record (and the following disk\n"
    "files of a multi-disk setup); it exits with 1 naming what is wrong.\n";

// Runtime failures such as unreadable files or a failed build exit with status 1, which keeps them
// distinct from command-line mistakes (status 2 from UsageError).
int Fail(const std::string& msg) {
  std::fprintf(stderr, "stubpack: %s\n", msg.c_str());
  return 1;
}

// Command-line mistakes exit with status 2 and point to --help. Build, main and the option parser
// use this for every malformed invocation.
int UsageError(const std::string& msg) {
  std::fprintf(stderr, "stubpack: %s\n(stubpack --help shows the usage)\n", msg.c_str());
  return 2;
}

// Not ExtractFileName: on the build machine a colon belongs to the file name,
// and NameProblem then refuses it by name instead of storing what follows it.
std::string BaseName(const std::string& path) {
  // Keeps the text after the last slash or backslash, so "dir/sub\a.txt" gives "a.txt" and
  // "C:a.txt" stays whole. A path ending in a separator gives an empty name.
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Reads in binary mode in 64 KiB chunks with no size limit. It returns false when opening fails or
// a read error is flagged, and the caller then reports strerror(errno).
bool ReadText(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Language ini text -> LangBlocks. Blank lines and lines starting with ";"
// or "#" are skipped; blanks around keys and values are dropped.
bool LangBlocksFromIni(const std::string& text, const std::string& path, std::string& out, std::string& error) {
  // One vector per [SECTION]: element 0 is the language name and the rest are "key=value" items.
  // JoinList later puts the name first in each language's list.
  std::vector<std::vector<std::string>> langs;
  size_t pos = 0;
  int lineNo = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    // The line excludes its '\n'. A last line without a newline is taken to the end of the text.
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    ++lineNo;
    // Strips the '\r' of CRLF files so it does not end up in values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    size_t first = line.find_first_not_of(" \t");
    // Comment markers may follow leading blanks, as in "  ; note".
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
    std::string where = path + " line " + std::to_string(lineNo) + ": ";
    // The name is the text between '[' and the first ']', trimmed, so "[ English ]" gives
    // "English". Text after ']' is ignored, and a missing ']' gives an empty name and the error.
    if (line[first] == '[') {
      size_t close = line.find(']', first);
      std::string name = close == std::string::npos ? "" : line.substr(first + 1, close - first - 1);
      size_t a = name.find_first_not_of(" \t"), b = name.find_last_not_of(" \t");
      name = a == std::string::npos ? "" : name.substr(a, b - a + 1);
      if (name.empty()) {
        error = where + "expected [LANGUAGE]";
        return false;
      }
      langs.push_back({name});
      continue;
    }
    size_t eq = line.find('=');
    // eq == first means an empty key, as in "=x", which is refused like a line without '='.
    if (eq == std::string::npos || eq == first) {
      error = where + "expected key=value";
      return false;
    }
    if (langs.empty()) {
      error = where + "key=value before the first [LANGUAGE] section";
      return false;
    }
    // Searches backward from just before '=' for the key's end. Because line[first] is not blank
    // and first < eq, the result is at least first. For example, "  Title = Hello  " is stored as
    // "Title=Hello".
    size_t keyEnd = line.find_last_not_of(" \t", eq - 1);
    size_t v0 = line.find_first_not_of(" \t", eq + 1), v1 = line.find_last_not_of(" \t");
    // Nothing after '=' (or only blanks) gives an empty value, so "Key=" is valid.
    std::string value = v0 == std::string::npos ? "" : line.substr(v0, v1 + 1 - v0);
    langs.back().push_back(line.substr(first, keyEnd + 1 - first) + "=" + value);
  }
  // An ini with no sections gives "|", the same LangBlocks as the PackOptions default.
  if (langs.empty()) {
    out = "|";
    return true;
  }
  std::vector<std::string> blocks;
  for (const auto& items : langs) {
    // Lists are nested: each language is joined with a delimiter absent from its items, then the
    // joined blocks are joined again. The outer delimiter must therefore also avoid every inner
    // delimiter.
    std::string block = JoinList(items);
    if (block.empty()) {
      error = path + ": the texts of [" + items[0] + "] use every possible delimiter";
      return false;
    }
    blocks.push_back(block);
  }
  out = JoinList(blocks);
  if (out.empty()) {
    error = path + ": the language blocks use every possible delimiter";
    return false;
  }
  return true;
}

// A single generator, seeded on its first call from random_device, the high-resolution clock and
// time(). Both token scramblings in one build draw from it in turn.
std::mt19937& Rng() {
  static std::mt19937 rng([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()),
                      uint32_t(std::time(nullptr))};
    return std::mt19937(seq);
  }());
  return rng;
}

// Raw option values before they are turned into text blocks. anyWeb records whether any web option
// was given, which decides between two and three text blocks.
struct BuildArgs {
  PackOptions opt;
  std::string mainSpec, langPath;
  std::string agentUrl = "http://", infoFile = ".ini", agentExe = ".exe", agentToken;
  std::string webUrl = "http://", webFile = ".exe", webToken, webSize = "0";
  bool hidden = false, webAlways = false, anyWeb = false;
};

int Build(const std::vector<std::string>& args) {
  BuildArgs b;
  PackOptions& o = b.opt;
  std::string pendingAs;
  bool haveAs = false, endOfOptions = false;
  // Options and files may be mixed in any order. --as applies only to the next FILE, and the flag
  // is reset after that file.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i], value;
    bool hasValue = false;
    // The "--name=value" form is recognised only for arguments starting with "--", split at the
    // first '='. "-o=x" is not split and is taken as an unknown option.
    if (!endOfOptions && a.size() > 2 && a.compare(0, 2, "--") == 0 && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      hasValue = true;
    }
    // Takes the inline value, or else consumes the next argument by advancing i. It returns false
    // when the option is the last argument.
    auto need = [&](std::string& dst) -> bool {
      if (hasValue) {
        dst = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      dst = args[++i];
      return true;
    };
    static const char* kValued[] = {"--stub", "-o", "--out", "--main", "--as", "--lang", "--agent-url",
                                    "--info-file", "--agent-exe", "--agent-token", "--web-url", "--web-file",
                                    "--web-token", "--web-size", "--disk-size"};
    bool valued = false;
    for (const char* v : kValued) valued = valued || a == v;
    // After "--" every argument is a file, even one starting with '-'.
    if (!endOfOptions && valued) {
      std::string v;
      if (!need(v)) return UsageError(a + " needs a value");
      if (a == "--stub") o.stubPath = v;
      else if (a == "-o" || a == "--out") o.outPath = v;
      else if (a == "--main") b.mainSpec = v;
      else if (a == "--as") pendingAs = v, haveAs = true;
      else if (a == "--lang") b.langPath = v;
      else if (a == "--agent-url") b.agentUrl = v;
      else if (a == "--info-file") b.infoFile = v;
      else if (a == "--agent-exe") b.agentExe = v;
      else if (a == "--agent-token") b.agentToken = v;
      else if (a == "--web-url") b.webUrl = v, b.anyWeb = true;
      else if (a == "--web-file") b.webFile = v, b.anyWeb = true;
      else if (a == "--web-token") b.webToken = v, b.anyWeb = true;
      else if (a == "--web-size") b.webSize = v, b.anyWeb = true;
      else if (a == "--disk-size") {
        // At most 18 digits keeps the value below 10^18, so strtoull cannot overflow 64 bits. An
        // empty value or any non-digit is refused.
        if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos)
          return UsageError("--disk-size needs a number of bytes, not \"" + v + "\"");
        o.diskSize = std::strtoull(v.c_str(), nullptr, 10);
      }
      continue;
    }
    if (!endOfOptions && a == "--") {
      endOfOptions = true;
      continue;
    }
    // A lone "-" has size 1 and is therefore taken as a file name rather than an option.
    if (!endOfOptions && a.size() > 1 && a[0] == '-') {
      // Flag options refuse the "=value" form, e.g. "--hidden=1".
      if (hasValue) return UsageError(a + " takes no value");
      if (a == "--hidden") b.hidden = true;
      else if (a == "--web-always") b.webAlways = b.anyWeb = true;
      else if (a == "--web-setup") o.webSetup = 1, b.anyWeb = true;
      else if (a == "--web-confirm") o.webConfirm = 1, b.anyWeb = true;
      else if (a == "--make-agent") o.makeAgent = 1;
      else if (a == "--is-agent") o.isAgent = 1;
      else if (a == "--ask-temp") o.flags |= pack::kFlagAskTemp;
      else if (a == "--activity-bar") o.flags |= pack::kFlagActivityBar;
      else if (a == "--run-log") o.flags |= pack::kFlagRunLog;
      else if (a == "--no-checksum") o.noChecksum = true;
      else if (a == "--cd-span") o.cdSpan = true;
      else return UsageError("unknown option " + a);
      continue;
    }
    // The stored name comes from --as or BaseName and is not checked here.
    PackFile f;
    f.source = args[i];
    f.name = haveAs ? pendingAs : BaseName(f.source);
    haveAs = false;
    o.files.push_back(f);
  }
  // A trailing --as with no file after it is an error rather than being silently dropped.
  if (haveAs) return UsageError("--as " + pendingAs + " is not followed by a file");
  if (o.stubPath.empty()) return UsageError("build needs --stub STUB");
  if (o.outPath.empty()) return UsageError("build needs -o OUT");
  // --web-size is checked only for digits, with no length limit. It is stored as text in the web
  // block.
  if (b.webSize.empty() || b.webSize.find_first_not_of("0123456789") != std::string::npos)
    return UsageError("--web-size needs a number of bytes, not \"" + b.webSize + "\"");

  if (!b.mainSpec.empty()) {
    size_t star = b.mainSpec.find('*');
    std::string name = b.mainSpec.substr(0, star);
    bool found = false;
    for (PackFile& f : o.files) {
      if (!SameText(f.name, name)) continue;
      f.isMain = true;
      f.params = star == std::string::npos ? "" : b.mainSpec.substr(star + 1);
      found = true;
    }
    if (!found) return Fail("--main " + name + ": no packed file has that name");
  }

  if (!b.langPath.empty()) {
    std::string text, error;
    // Reading and parsing happen after the whole command line is parsed, so a later --lang
    // overrides an earlier one.
    if (!ReadText(b.langPath, text)) return Fail("cannot read " + b.langPath + ": " + std::strerror(errno));
    if (!LangBlocksFromIni(text, b.langPath, o.langBlocks, error)) return Fail(error);
  }

  // Five fields in a fixed order: URL, info-file name, executable name, scrambled token and the
  // hidden flag. The token is scrambled with fresh random bytes even when empty.
  o.agentInfo = JoinList({b.agentUrl, b.infoFile, b.agentExe, ScrambleToken(b.agentToken, Rng()),
                          b.hidden ? "1" : "0"});
  // The web block is always built. It goes into the setup only when stringBlocks is 3, which
  // requires at least one web option.
  o.webInfo = JoinList({b.webUrl, b.webFile, b.webAlways ? "1" : "0", ScrambleToken(b.webToken, Rng()), b.webSize});
  if (o.agentInfo.empty() || o.webInfo.empty())
    return Fail("an agent or web setting uses every possible delimiter character");
  o.stringBlocks = b.anyWeb ? 3 : 2;

  BuildResult r;
  std::string error;
  // The printed size and checksum belong to r.files[0], the first disk. Any further disk files are
  // only named.
  if (!BuildSetup(o, r, error)) return Fail(error);
  std::printf("stubpack: wrote %s: %llu bytes, %zu files, checksum %u\n", o.outPath.c_str(),
              (unsigned long long)r.size, o.files.size(), r.checksum);
  for (size_t i = 1; i < r.files.size(); ++i) std::printf("stubpack: wrote %s\n", r.files[i].c_str());
  return 0;
}

// Control bytes and DEL become "\xNN", so a tab prints as "\x09". Bytes from 0x80 upward are
// copied as they are.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

// Exits with 1 only when no header is found. Listed problems and damaged records still return 0;
// Verify is the command that fails on them.
int List(const std::string& path) {
  ScanResult s;
  if (!ScanContainer(path, s)) return Fail("cannot open " + path + ": " + std::strerror(errno));
  const pack::TFileInfoRec& h = s.hdr;
  std::printf("File:          %s\n", path.c_str());
  std::printf("Size:          %llu\n", (unsigned long long)s.fileSize);
  std::printf("PE image:      %s\n", s.pe ? "yes" : "no");
  std::printf("Payload end:   %llu%s\n", (unsigned long long)s.payloadEnd,
              s.payloadEnd ? "" : " (header at the end of the file)");
  if (!s.magic) {
    std::printf("Header:        not found\n");
    for (const std::string& p : s.problems) std::printf("Problem:       %s\n", p.c_str());
    return 1;
  }
  std::printf("Header:        %llu..%llu\n", (unsigned long long)s.headerStart, (unsigned long long)s.headerEnd);
  std::printf("Tag:           %u\n", h.Tag);
  std::printf("StringBlocks:  %u\n", h.StringBlocks);
  std::printf("DataOffset:    %u\n", h.DataOffset);
  std::printf("FilesCount:    %u\n", h.FilesCount);
  std::printf("Magic:         0x%08X\n", h.Magic);
  std::printf("Checksum:      %u (computed %u%s)\n", h.Checksum, s.computedChecksum,
              h.Checksum == pack::kNoChecksum || s.computedChecksum == pack::kNoChecksum ? ", test off" : "");
  std::printf("SpaceNeeded:  ");
  for (uint32_t v : h.SpaceNeeded) std::printf(" %u", v);
  std::printf("\nFlags:         0x%02X%s%s%s%s%s\n", h.Flags, h.Flags & pack::kFlagAskTemp ? " ask-temp" : "",
              h.Flags & pack::kFlagMultiDisk ? " multi-disk" : "", h.Flags & pack::kFlagCdSpan ? " cd-span" : "",
              h.Flags & pack::kFlagActivityBar ? " activity-bar" : "", h.Flags & pack::kFlagRunLog ? " run-log" : "");
  std::printf("WebSetup:      %u\nWebConfirm:    %u\nMakeAgent:     %u\nIsAgent:       %u\nHeaderLen:     %u\n",
              h.WebSetup, h.WebConfirm, h.MakeAgent, h.IsAgent, h.HeaderLen);
  // Text blocks and tokens are shown only for a file that is not a later disk and whose blocks
  // were read.
  if (!s.laterDisk && s.blocksOk) {
    std::printf("LangBlocks:    %s\n", Printable(s.blocks[0]).c_str());
    std::printf("AgentInfo:     %s\n", Printable(s.blocks[1]).c_str());
    if (h.StringBlocks > 2) std::printf("WebInfo:       %s\n", Printable(s.blocks[2]).c_str());
    // The tokens are read again through TGFileInfo and passed to TryDescramble; a failure is shown
    // rather than treated as an error.
    TGFileInfo info(path);
    std::string token;
    std::printf("Agent token:   %s\n",
                TryDescramble(info.AgentToken(false), token) ? ("\"" + Printable(token) + "\"").c_str()
                                                              : "(does not descramble)");
    if (h.StringBlocks > 2)
      std::printf("Web token:     %s\n", TryDescramble(info.WebToken(false), token)
                                            ? ("\"" + Printable(token) + "\"").c_str()
                                            : "(does not descramble)");
  }
  std::printf("Records:       %zu\n", s.records.size());
  std::printf("  %-4s %-19s %12s %12s  %s\n", "#", "date", "packed", "unpacked", "name");
  for (size_t i = 0; i < s.records.size(); ++i) {
    const RecordInfo& r = s.records[i];
    const std::string& t = r.headerText;
    unpack::RecordHeader rh;
    unpack::ParseRecordHeader(t, rh);
    std::string name = rh.name;
    const uint32_t dos = rh.dosDateTime;
    std::string mark;
    if (rh.hasMain) {
      const size_t star = rh.mainProgram.find('*');
      mark = "  [main program, parameters \"" + Printable(rh.mainProgram.substr(star + 1)) + "\"]";
    }
    // A record with empty header text is shown as "(no file)" instead of a blank name.
    if (t.empty()) name = "(no file)";
    // The packed length is printed signed, because a negative length marks a record stored without
    // compression.
    std::printf("  %-4zu %-19s %12lld %12llu  %s%s%s\n", i + 1, DosDateTimeText(dos).c_str(),
                (long long)r.length, (unsigned long long)r.contentSize, Printable(name).c_str(), mark.c_str(),
                r.error.empty() ? "" : ("  [DAMAGED: " + r.error + "]").c_str());
  }
  for (const std::string& p : s.problems) std::printf("Problem:       %s\n", p.c_str());
  return 0;
}

// Checks the given file and, for a multi-disk set started from disk 1, each following disk in
// turn. It exits 1 if any disk reports a problem or is missing.
int Verify(const std::string& path) {
  std::string current = path;
  // A path that is itself a later disk gets disk 0, which limits the check to that single file.
  int disk = IsLaterDiskName(path) ? 0 : 1;
  bool bad = false;
  for (;;) {
    ScanResult s;
    if (!ScanContainer(current, s)) {
      std::fprintf(stderr, "stubpack: %s: cannot open: %s\n", current.c_str(), std::strerror(errno));
      return 1;
    }
    for (const std::string& p : s.problems) std::fprintf(stderr, "stubpack: %s: %s\n", current.c_str(), p.c_str());
    bad = bad || !s.problems.empty();
    if (s.problems.empty())
      std::printf("OK: %s: checksum %u%s, %zu records\n", current.c_str(), s.hdr.Checksum,
                  s.hdr.Checksum == pack::kNoChecksum ? " (test off)" : "", s.records.size());
    // The walk ends at a file without a header, a file without the multi-disk flag, or when the
    // start was a later disk.
    if (!s.magic || !(s.hdr.Flags & pack::kFlagMultiDisk) || disk == 0) break;
    // Names come from the original path, starting with disk 2, so the set follows the OUT,
    // OUT.002, ... pattern.
    current = NextDiskName(path, ++disk);
    struct stat st;
    // A missing next disk fails at once, without checking anything further.
    if (stat(current.c_str(), &st) != 0) {
      std::fprintf(stderr, "stubpack: %s: the next disk file is missing\n", current.c_str());
      return 1;
    }
  }
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is dropped, and the command word is removed below, so Build sees only its own
  // arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cmd == "build") return Build(args);
  if (cmd == "list" || cmd == "verify") {
    // list and verify take exactly one FILE; any other count is a usage error with status 2.
    if (args.size() != 1) return UsageError(cmd + " takes one FILE");
    return cmd == "list" ? List(args[0]) : Verify(args[0]);
  }
  return UsageError("unknown command " + cmd);
}

// Values read from settings, information and language ini files: the number
// conversions and every typed reader over a file whose every key holds the input.
#include "FuzzInput.h"
#include "agent/AgentSettings.h"
#include "payload/LangRes0.h"
#include "util/Utils.h"

namespace {

std::string g_value;
std::string ReadAny(const std::string&, const std::string&, const std::string&, const std::string&) {
  return g_value;
}
bool WriteNone(const std::string&, const std::string&, const std::string&, const std::string&) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = FuzzPieces(data, size, 2);
  g_value = in[0];
  int64_t v = 0;
  // The default differs from the value, so only the parse can give the value back.
  if (TryStrToInt64(g_value, v)) FUZZ_CHECK(StrToInt64Def(g_value, v == INT64_MAX ? v - 1 : v + 1) == v);
  ParseNumber(g_value, 10);
  ParseNumber(g_value, 16);
  HexToInt64(g_value);
  FlagFromText(g_value);
  LangIniValue(g_value, "def", in[1]);
  ExpandEscapes(g_value);

  const IniAccess ini{ReadAny, WriteNone};
  TAgentSettings s("a.original", ini);
  s.ProbeSecondsInterval();
  s.ProbeSecondsLast();
  s.ReAskSecondsInterval();
  s.VersionOriginal();
  s.FontSize();
  s.Text("s2");
  AgentTimeText(s.ProbeSecondsLast());
  AgentOverrides ov;
  TAgentInfoFile f("a.info", ini, ov);
  f.SizeOfUpdateFile();
  f.RequestConfirmationBeforeDownload();
  f.VersionNew();
  f.Stamp();
  f.AutoInform();
  f.AutoInformW();
  LowHalf(f.VersionNew());
  AddSaturated(f.SizeOfUpdateFile(), f.SizeOfInformFile());
  return 0;
}

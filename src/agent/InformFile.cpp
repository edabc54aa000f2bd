// The inform-file split and its token test (see InformFile.h).
#include "agent/InformFile.h"

#include "payload/PackX.h"
#include "util/ZSUB.h"
#include "util/Utils.h"

namespace {

const char kFieldDelim = '|';

}  // namespace

InformFile SplitInformFile(const std::string& fileText) {
  // Unscrambling leaves a text without the "Scrambled=01" marker unchanged.
  const std::string text = ScrambleText(fileText, false, false);
  InformFile f;
  // The text does not start with the delimiter; closing it at both ends makes
  // the four leading fields items 0-3 of a delimited list.
  const std::string list = kFieldDelim + text + kFieldDelim;
  for (int i = 0; i < 4; ++i) f.fields[i] = SUB::Item(list, i, "");
  size_t p = 0;
  for (int i = 0; i < 4 && p != std::string::npos; ++i) {
    p = text.find(kFieldDelim, p);
    if (p != std::string::npos) ++p;
  }
  if (p != std::string::npos) f.notice = text.substr(p);
  return f;
}

bool AgentTokensMatch(const std::string& fileToken, const std::string& agentToken) {
  std::string mine, theirs;
  return TryDescramble(agentToken, mine) && TryDescramble(fileToken, theirs) && mine == theirs;
}

bool InformTokenMatches(const InformFile& file, const std::string& agentToken) {
  return AgentTokensMatch(file.token(), agentToken);
}

// The inform file of the auto-inform mode: its text, plain or "Scrambled=01",
// split into the agent token and the notice, and the token test.
#pragma once
#include <string>

struct InformFile {
  std::string fields[4];  // fields 0-3; field 1 is the agent token, still scrambled
  std::string notice;     // everything after the fourth "|", further "|" included
  const std::string& token() const { return fields[1]; }
};

// Unscrambles a text that begins with "Scrambled=01", then splits it at "|".
// A missing "|" leaves the following fields and the notice empty. Cannot fail.
InformFile SplitInformFile(const std::string& fileText);
// True when the file's token and the agent's own token (item 3 of AgentInfo,
// scrambled) are both valid tokens and decode to the same text, letter case
// included. A damaged token never passes, whatever the other one is.
bool InformTokenMatches(const InformFile& file, const std::string& agentToken);
// The same test for two scrambled tokens, whichever file they came from.
bool AgentTokensMatch(const std::string& fileToken, const std::string& agentToken);

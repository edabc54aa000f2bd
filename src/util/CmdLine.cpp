// The switch syntax of the command line: own parameters without the program
// path, "/name=value" and bare "/name" switches, and removal of one switch.
#include "util/CmdLine.h"

#include <algorithm>

#include "util/ZSUB.h"
#include "util/Utils.h"

// The file name is matched before the full path because the command line may
// give the path in another form (quoted, relative, short) than argument 0.
// Matching ignores case throughout: a file name typed in other letters still
// names the same program. The name followed by a quote is only looked for
// when the program path is quoted; otherwise it can only be the end of a
// quoted value, and cutting there would throw the switches away.
std::string OwnParamsOf(const std::string& cmdLine, const std::string& exePath) {
  const std::string name = ExtractFileName(exePath);
  size_t first = 0;
  while (first < cmdLine.size() && static_cast<unsigned char>(cmdLine[first]) <= ' ') ++first;
  const bool quotedPath = first < cmdLine.size() && cmdLine[first] == '"';
  std::string rest;
  int p = 0;
  if (!name.empty() && quotedPath && (p = PosCI(name + "\"", cmdLine)) != 0) {
    rest = cmdLine.substr(static_cast<size_t>(p - 1) + name.size() + 1);
  } else if (!name.empty() && (p = PosCI(name, cmdLine)) != 0) {
    rest = cmdLine.substr(static_cast<size_t>(p - 1) + name.size());
  } else {
    rest = cmdLine;
    if (!exePath.empty() && (p = PosCI(exePath, cmdLine)) != 0) rest.erase(static_cast<size_t>(p - 1), exePath.size());
    return Trim(rest);
  }
  // A lone leftover character is the other half of the program path (its quote).
  rest = Trim(rest);
  if (rest.size() == 1) rest.clear();
  return rest;
}

// The switches become items of a list delimited by the code-1 character, so a
// switch is only recognised after a blank, a value runs to the next " /", and
// a "/" inside a value that follows no blank stays part of it.
std::string SwitchValueIn(const std::string& params, const std::string& name, const std::string& def) {
  std::string key = Trim(name);
  if (key.empty()) return def;
  const char sw = key[0] == '-' ? '-' : '/';
  key.erase(std::remove(key.begin(), key.end(), sw), key.end());
  // Quotes are dropped first, so a quoted switch still follows its blank.
  std::string text = " " + params;
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  std::string list(1, '\x01');
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == sw) {
      list += '\x01';
      ++i;
    } else {
      list += text[i];
    }
  }
  list += '\x01';
  return Trim(SUB::Value(list, key, def, ""));
}

int64_t SwitchIntIn(const std::string& params, const std::string& name, int64_t def) {
  return StrToInt64Def(SwitchValueIn(params, name, ""), def);
}

bool HasSwitchIn(const std::string& params, const std::string& name) {
  const std::string n = Trim(name);
  if (n.empty()) return false;  // a nameless switch is never present
  return PosCI(n + " ", params + " ") != 0;
}

// The switch's own "/" is deleted first; deletion then runs on to the next "/",
// taking the value and the blank after it but leaving the blank before.
std::string RemoveSwitch(const std::string& text, const std::string& sw) {
  const int p = Pos(sw, text);
  if (p == 0) return text;
  std::string r(text);
  const size_t at = static_cast<size_t>(p - 1);
  do {
    r.erase(at, 1);
  } while (at < r.size() && r[at] != '/');
  return r;
}

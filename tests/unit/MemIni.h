// Settings files held in memory for the agent's readers: values stored raw
// (an empty value stays empty, so the readers' own default rule is what a test
// sees), section and key names ignoring case as the profile functions do, and
// every write recorded in order.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "agent/AgentSettings.h"
#include "util/Utils.h"

struct MemIni {
  inline static std::map<std::string, std::string> values;
  inline static std::vector<std::string> writes;  // "file|section|key=value" in order
  inline static bool failWrites = false;

  static std::string Id(const std::string& file, const std::string& section, const std::string& key) {
    return file + "|" + LowerCase(section) + "|" + LowerCase(key);
  }
  static std::string Read(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def) {
    auto it = values.find(Id(file, section, key));
    return it == values.end() ? def : it->second;
  }
  static bool Write(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
    writes.push_back(file + "|" + section + "|" + key + "=" + value);
    if (failWrites) return false;
    values[Id(file, section, key)] = value;
    return true;
  }
  static void Clear() {
    values.clear();
    writes.clear();
    failWrites = false;
  }
  static void Put(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
    values[Id(file, section, key)] = value;
  }
};

inline const IniAccess kMemIni = {MemIni::Read, MemIni::Write};

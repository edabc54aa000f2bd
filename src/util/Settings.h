// Settings-file (ini) and registry helpers (Win32). The registry is only read.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

std::string ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def);
int64_t ReadIniInt64(const std::string& file, const std::string& section, const std::string& key, int64_t def);
bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);
bool WriteIniInt64(const std::string& file, const std::string& section, const std::string& key, int64_t value);
void SplitRegPath(const std::string& keyPath, HKEY& root, std::string& subKey);
std::string ReadRegString(const std::string& keyPath, const char* valueName, const std::string& def,
                          bool view64);
std::string LastErrorText();
// The text of an error code, looked up in messageSource first when given (a
// library with its own message table, such as WinINet); empty when unknown.
std::string ErrorCodeText(DWORD code, HMODULE messageSource);

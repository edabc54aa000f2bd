// A scratch folder for tests of the path-based routines: made under /tmp,
// removed with everything in it when the test ends.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Reads in 64 KiB blocks until fread returns 0. A path that cannot be opened gives an empty
// string, so a missing file and an empty one read alike.
inline std::string ReadFile(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// A file that cannot be opened is neither written nor reported; a test learns of it only by
// reading the path back.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class TestDir {
 public:
  TestDir() {
    char tmpl[] = "/tmp/stubtest-XXXXXX";
    const char* made = mkdtemp(tmpl);
    dir_ = made ? made : "/tmp";
  }
  ~TestDir() {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir_.c_str());
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::string& Folder() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Returns the full path so the test can pass it straight to the routine under test.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(Path(name), bytes);
    return Path(name);
  }
  std::string Read(const std::string& name) const { return ReadFile(Path(name)); }
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    std::string cmd = "ls -A '" + dir_ + "'";
    // Each line is cut at its newline. ls -A lists hidden names but not . and .., so an empty
    // folder gives an empty list.
    std::FILE* p = popen(cmd.c_str(), "r");
    char line[512];
    while (p && std::fgets(line, sizeof line, p)) names.push_back(std::string(line, std::strcspn(line, "\n")));
    if (p) pclose(p);
    return names;
  }

 private:
  std::string dir_;
};

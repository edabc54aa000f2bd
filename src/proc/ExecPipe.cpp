// Platform-free part of the console runner: the command line it builds.
#include "proc/ExecPipe.h"

std::string ConsoleCommandLine(const std::string& program, const std::string& parameters) {
  std::string line = program;
  if (line.find(' ') != std::string::npos && line.find('"') == std::string::npos) line = "\"" + line + "\"";
  if (!parameters.empty()) line += " " + parameters;
  return line;
}

// Runs a console program with its standard output and error captured through
// pipes, handing each piece to an optional callback that may stop the program.
#pragma once
#include <cstdint>
#include <string>

// piece: text just read (OEM converted to ANSI); isError: from standard error.
// Set stop to end the program (it is terminated with exit code 255).
using ConsoleOutputFn = void (*)(const std::string& piece, bool isError, void* userData, bool& stop);

constexpr uint32_t kConsoleStartFailed = 21;  // exitCode when the program could not start

// True when the program ran and ended with exit code 0. showMode: SW_ value of
// its window; settleMs: pause (dispatching messages) before the last drain.
bool RunConsoleCommand(const std::string& program, const std::string& parameters, int showMode,
                       ConsoleOutputFn callback, void* userData, uint32_t settleMs, std::string& errorText,
                       std::string& outputText, uint32_t& exitCode);

// Platform-free: program quoted when it holds a blank and no quote, then the
// parameters after one blank when there are any.
std::string ConsoleCommandLine(const std::string& program, const std::string& parameters);
constexpr size_t kMaxCommandLine = 32766;

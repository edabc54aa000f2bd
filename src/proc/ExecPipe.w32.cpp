// Console runner: the program gets three pipes as its standard handles and is
// polled until it has ended and both output pipes are empty.
#include "proc/ExecPipe.h"

#include <windows.h>

#include "util/Settings.h"
#include "util/Win64.h"

namespace {

const DWORD kReadChunk = 30000;
const DWORD kPipeBuffer = 65536;

struct PipePair {
  HANDLE read = nullptr, write = nullptr;
};

// Only the child's end is inherited; ours stays private so the child holds
// no copy of the ends we read from or write to.
bool MakePipe(PipePair& p, bool childReads) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  if (!CreatePipe(&p.read, &p.write, &sa, kPipeBuffer)) return false;
  SetHandleInformation(childReads ? p.write : p.read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

void CloseIf(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

struct Drain {
  ConsoleOutputFn callback;
  void* userData;
  bool stop = false;
  // Moves what is waiting in the pipe into text (at most one chunk); true
  // when bytes came; left tells whether more were waiting than were read.
  bool Once(HANDLE pipe, std::string& text, bool isError, bool& left) {
    DWORD avail = 0;
    if (!pipe || !PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) return false;
    std::string buf(avail < kReadChunk ? avail : kReadChunk, '\0');
    DWORD got = 0;
    if (!ReadFile(pipe, &buf[0], static_cast<DWORD>(buf.size()), &got, nullptr) || got == 0) return false;
    buf.resize(got);
    OemToCharBuffA(buf.data(), &buf[0], got);
    text += buf;
    if (avail > got) left = true;
    if (callback) callback(buf, isError, userData, stop);
    return true;
  }
};

}  // namespace

bool RunConsoleCommand(const std::string& program, const std::string& parameters, int showMode,
                       ConsoleOutputFn callback, void* userData, uint32_t settleMs, std::string& errorText,
                       std::string& outputText, uint32_t& exitCode) {
  errorText.clear();
  outputText.clear();
  exitCode = 0;
  std::string cmd = ConsoleCommandLine(program, parameters);
  PipePair in, out, err;
  bool piped = MakePipe(in, true) && MakePipe(out, false) && MakePipe(err, false);
  PROCESS_INFORMATION pi = {};
  BOOL started = FALSE;
  if (piped && cmd.size() <= kMaxCommandLine) {
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
    si.wShowWindow = static_cast<WORD>(showMode);
    si.hStdInput = in.read;
    si.hStdOutput = out.write;
    si.hStdError = err.write;
    started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, IDLE_PRIORITY_CLASS, nullptr, nullptr, &si,
                             &pi);
  }
  if (!started) {
    exitCode = kConsoleStartFailed;
    if (cmd.size() > kMaxCommandLine) {
      errorText = "Command line is too long";
    } else {
      errorText = LastErrorText();
      errorText += " --- ";
      errorText.append(cmd, 0, 256);
    }
    if (callback) {
      bool ignored = false;
      callback(errorText + "\r\n", true, userData, ignored);
    }
    for (HANDLE* h : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write}) CloseIf(*h);
    return false;
  }
  CloseHandle(pi.hThread);
  // The child owns its ends now; closing our input end gives a reader end-of-file.
  for (HANDLE* h : {&in.read, &in.write, &out.write, &err.write}) CloseIf(*h);

  Drain drain{callback, userData};
  DWORD step = callback ? 1 : 100;
  DWORD code = STILL_ACTIVE;
  bool running = true, left = false;
  do {
    running = WaitForSingleObject(pi.hProcess, step) == WAIT_TIMEOUT;
    left = false;
    bool got = drain.Once(out.read, outputText, false, left);
    got = drain.Once(err.read, errorText, true, left) || got;
    if (got && step > 10) step -= 10;
    if (drain.stop && running) {
      TerminateProcess(pi.hProcess, 255);
      WaitForSingleObject(pi.hProcess, 5000);
      running = false;
    }
    GetExitCodeProcess(pi.hProcess, &code);
  } while ((running || left) && !drain.stop);

  if (settleMs) WaitPumping(0, settleMs);
  bool more = true;
  for (int i = 0; more && i < 1000; ++i) {
    bool dummy = false;
    more = drain.Once(out.read, outputText, false, dummy);
    more = drain.Once(err.read, errorText, true, dummy) || more;
  }
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseIf(out.read);
  CloseIf(err.read);
  exitCode = code;
  return code == 0;
}

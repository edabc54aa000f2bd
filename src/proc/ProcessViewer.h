// Top-level windows and the processes behind them: the window list and the
// main-window finder TAnalizer. Handles travel as integers so that the
// scoring stays platform-free; Collect and GetWindowList are Win32.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One top-level window, in enumeration order.
struct WindowEntry {
  uint32_t pid = 0;
  std::string exeName;  // executable field of the process snapshot entry
  std::string className;
  uintptr_t handle = 0;
  uint32_t threadId = 0;
  std::string title;
  bool visible = false;
};
std::vector<WindowEntry> GetWindowList();  // Win32

// Process identifier and executable field of every process snapshot entry, in
// snapshot order; empty when no snapshot could be taken (Win32).
// A list rather than a map: a few hundred entries searched once per window
// cost nothing, and the tree code would be the stub's only use of it.
using PidNames = std::vector<std::pair<uint32_t, std::string>>;
PidNames SnapshotNames();

// Finds the main window among the top-level windows of one process.
class TAnalizer {
 public:
  static constexpr int kMaxWindows = 2001;
  explicit TAnalizer(uint32_t pid) : pid_(pid) {}
  // Keeps every top-level window of the process, in enumeration order (Win32).
  void Collect();
  // Keeps one window; rootOwner is the end of its owner chain (itself when it
  // has no owner). False once kMaxWindows are kept.
  bool Keep(uintptr_t handle, uintptr_t rootOwner, bool hasTitle, bool visible);
  // Scores the kept windows and returns the winner, or 0 when every score is 0.
  // Score: windows kept whose root owner is this window, shifted left by two,
  // plus 2 for a title and 1 when visible; the first of equal scores wins.
  uintptr_t Best();
  uint32_t Pid() const { return pid_; }
  int Count() const { return count_; }
  uintptr_t Handle(int i) const { return handles_[i]; }
  uint16_t Score(int i) const { return scores_[i]; }  // valid after Best()

 private:
  uint32_t pid_;
  int count_ = 0;
  uintptr_t handles_[kMaxWindows] = {};
  uintptr_t roots_[kMaxWindows] = {};
  uint8_t flags_[kMaxWindows] = {};
  uint16_t scores_[kMaxWindows] = {};
};

// Progress notifier of the downloads: start and step events, a finish event
// when destroyed, each forwarded to an observer with pending messages
// dispatched around it. Platform-free: the dispatch is a hook the caller gives.
#pragma once
#include <string>

// The observer receives (kind, low, high, position, step, text), the
// signature of the main window's progress display:
//   start  (0, 0, maximum, position, 1, "")
//   step   (1, 0, 0, 0, 0, text)
//   finish (0, 0, 0, 0, 1, "")
using ProgressObserver = void (*)(int kind, int low, int high, int position, int step, const std::string& text);
// One pass over the waiting window messages (none when null).
using MessagePump = void (*)();

class TProgBar {
 public:
  explicit TProgBar(ProgressObserver observer, MessagePump pump = nullptr);
  ~TProgBar();
  TProgBar(const TProgBar&) = delete;
  TProgBar& operator=(const TProgBar&) = delete;

  void Start(int position, int maximum);
  void Step(const std::string& text);

 private:
  void Notify(int kind, int high, int position, int step, const std::string& text);
  ProgressObserver observer_;
  MessagePump pump_;
};

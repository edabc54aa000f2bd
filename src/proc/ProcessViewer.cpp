// Scoring of the main-window finder: the window that most kept windows
// belong to wins, then a title, then visibility.
#include "proc/ProcessViewer.h"

bool TAnalizer::Keep(uintptr_t handle, uintptr_t rootOwner, bool hasTitle, bool visible) {
  if (count_ >= kMaxWindows) return false;
  handles_[count_] = handle;
  roots_[count_] = rootOwner ? rootOwner : handle;
  flags_[count_] = static_cast<uint8_t>((hasTitle ? 2 : 0) | (visible ? 1 : 0));
  scores_[count_] = 0;
  ++count_;
  return true;
}

uintptr_t TAnalizer::Best() {
  for (int i = 0; i < count_; ++i) scores_[i] = 0;
  // Each kept window gives a point to the top of its owner chain when that top
  // is kept too; an unowned window is its own top.
  for (int i = 0; i < count_; ++i)
    for (int j = 0; j < count_; ++j)
      if (handles_[j] == roots_[i]) ++scores_[j];
  int best = -1;
  for (int i = 0; i < count_; ++i) {
    scores_[i] = static_cast<uint16_t>((scores_[i] << 2) + flags_[i]);
    if (scores_[i] > 0 && (best < 0 || scores_[i] > scores_[best])) best = i;
  }
  return best < 0 ? 0 : handles_[best];
}

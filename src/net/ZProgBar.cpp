// Progress notifier of the downloads (platform-free; the message pump is a hook).
#include "net/ZProgBar.h"

TProgBar::TProgBar(ProgressObserver observer, MessagePump pump) : observer_(observer), pump_(pump) {}

TProgBar::~TProgBar() { Notify(0, 0, 0, 1, std::string()); }

void TProgBar::Start(int position, int maximum) { Notify(0, maximum, position, 1, std::string()); }

void TProgBar::Step(const std::string& text) { Notify(1, 0, 0, 0, text); }

void TProgBar::Notify(int kind, int high, int position, int step, const std::string& text) {
  // Dispatching before and after lets the window paint the new position and
  // a close request land between two events.
  if (pump_) pump_();
  if (observer_) observer_(kind, 0, high, position, step, text);
  if (pump_) pump_();
}

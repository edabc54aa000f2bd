// The progress display inside the main window: status line, progress bar and
// activity bar. The driver makes the window; extraction and downloads drive
// the display through these calls.
#pragma once
#include <windows.h>
#include <string>

// Makes the three controls in wnd (the main window), laid out for a
// right-to-left charset when rtl is set. MainWindow() answers wnd from then on.
void CreateProgressControls(HWND wnd, bool rtl);
// Takes the status font off its control and frees it; the window may live on.
void ReleaseProgressControls();
HWND MainWindow();  // null until CreateProgressControls

// kind 0 sets the range (0..high), position and step; kind 1 steps both bars
// (the activity bar cycles 0..5); other kinds change nothing.
void ShowProgress(int kind, int low, int high, int position, int step, const std::string& text);
void SetStatusText(const std::string& text, const std::string& faceName, int size, int charset);
void ShowActivityBar();
bool IsRightToLeftCharset(int charset);  // Hebrew and Arabic

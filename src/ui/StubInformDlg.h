// The rich-edit notice box ("ZRichEditBox"): a resizable window with a longer
// plain text and, for a web link, a button that opens the page.
#pragma once
#include <cstdint>
#include <string>

// Shows `text` (no mark-up: every character as it stands) and returns when the
// box has been closed, by its button (after the link was opened) or by its
// title bar. `link` is trimmed first. Returns true when the box was shown or,
// with an empty text, the link was handed to the shell; false when there was
// nothing to show or to open. Only "http://" and "https://" links (any case)
// are offered or opened: for any other non-empty link the box has no button,
// nothing is opened, and `linkRefused` (when not null) receives the reason for
// the run log; it is cleared otherwise. `owner` is the owner window (0 for
// none); the box does not disable it. The text face is "Verdana" unless
// `faceName` is another face than "Tahoma"; the button uses `faceName` at
// `pointSize`. A box asked for while one is open is refused (false).
bool ShowRichEditBox(uintptr_t owner, const std::string& title, const std::string& buttonCaption,
                     const std::string& text, const std::string& link, int width, int height, bool rightToLeft,
                     const std::string& faceName, int pointSize, int charset, std::string* linkRefused = nullptr);

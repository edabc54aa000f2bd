// The mark-up message box ("ZMsgBox"): RichEdit text with <P>, <T>, <B>..</B>,
// translated buttons, accelerators, timeout. Results are the Win32 ID... codes.
#pragma once
#include <cstdint>
#include <string>

// owner: 0 = caption as bold heading, 1 = no heading, 2 = no heading and Close
// disabled, > 2 = owner window handle.
void SetMsgBoxFont(const std::string& faceName, int pointSize, int charset);
int ShowMsgBox(uintptr_t owner, const std::string& text, const std::string& caption,
               const std::string& buttonList, int charset, uint32_t flags, uint32_t timeoutMs);
void ErrorMsg(uintptr_t owner, const std::string& text, const std::string& caption = std::string(),
              const std::string& buttonList = std::string(), int charset = 0);
void AttentionMsg(uintptr_t owner, const std::string& text, const std::string& caption = std::string(),
                  const std::string& buttonList = std::string(), int charset = 0, uint32_t timeoutMs = 0);
bool AskYesNo(uintptr_t owner, const std::string& text, const std::string& caption = std::string(),
              const std::string& buttonList = std::string(), int charset = 0, uint32_t timeoutMs = 0);
bool AskOkCancel(uintptr_t owner, const std::string& text, const std::string& caption = std::string(),
                 const std::string& buttonList = std::string(), int charset = 0);

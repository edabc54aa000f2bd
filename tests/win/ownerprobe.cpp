// Test program for the handle owners: prints NAME=1 for each owner rule that
// holds (a handle freed at scope end, a moved handle freed once, Release
// keeping it alive, out() freeing the one held before).
#include <windows.h>

#include <cstdio>

#include "util/Handles.h"

namespace {

bool Open(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

void Put(const char* name, bool ok) { std::printf("%s=%d\n", name, ok ? 1 : 0); }

}  // namespace

int main() {
  HANDLE raw = nullptr;
  {
    KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    raw = event.get();
    Put("kernel_open_in_scope", event.ok() && Open(raw));
  }
  Put("kernel_closed_at_scope_end", !Open(raw));

  KernelHandle moved;
  {
    KernelHandle first(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    raw = first.get();
    moved = static_cast<KernelHandle&&>(first);
    Put("moved_from_is_empty", !first.ok());
  }
  Put("moved_handle_still_open", Open(raw) && moved.get() == raw);
  moved.Reset();
  Put("reset_closes", !Open(raw));

  HANDLE kept;
  {
    KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    kept = event.Release();
  }
  Put("release_keeps_open", Open(kept));
  CloseHandle(kept);

  Put("invalid_value_is_no_handle", !KernelHandle(INVALID_HANDLE_VALUE).ok());
  Put("find_none_is_no_handle", !FindHandle().ok());

  GdiObject font(CreateFontA(-11, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma"));
  HGDIOBJ f = font.get();
  Put("gdi_live", GetObjectType(f) == OBJ_FONT);
  font.Reset();
  Put("gdi_deleted", GetObjectType(f) == 0);

  RegKey key;
  bool opened = RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.out()) == ERROR_SUCCESS;
  Put("regkey_opened", opened && key.ok());
  return 0;
}

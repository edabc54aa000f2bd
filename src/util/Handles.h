// Small owners of system handles: each frees its handle when it goes out of
// scope. One template; the kinds differ only in what "no handle" is and how
// a handle is freed.
#pragma once
#include <windows.h>

template <class Kind>
class Owned {
 public:
  using Handle = typename Kind::Handle;
  Owned() = default;
  explicit Owned(Handle h) : h_(h) {}
  ~Owned() { Reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& o) noexcept : h_(o.Release()) {}
  Owned& operator=(Owned&& o) noexcept {
    Reset(o.Release());
    return *this;
  }

  Handle get() const { return h_; }
  bool ok() const { return Kind::Valid(h_); }
  // Where a system call writes a new handle; the one held before is freed first.
  Handle* out() {
    Reset();
    return &h_;
  }
  Handle Release() {
    Handle h = h_;
    h_ = Kind::None();
    return h;
  }
  void Reset(Handle h = Kind::None()) {
    if (Kind::Valid(h_)) Kind::Free(h_);
    h_ = h;
  }

 private:
  Handle h_ = Kind::None();
};

// Files, processes, threads, events: both null and INVALID_HANDLE_VALUE mean none.
struct KernelHandleKind {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static bool Valid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Free(Handle h) { CloseHandle(h); }
};
struct GdiObjectKind {
  using Handle = HGDIOBJ;
  static Handle None() { return nullptr; }
  static bool Valid(Handle h) { return h != nullptr; }
  static void Free(Handle h) { DeleteObject(h); }
};
struct ModuleKind {
  using Handle = HMODULE;
  static Handle None() { return nullptr; }
  static bool Valid(Handle h) { return h != nullptr; }
  static void Free(Handle h) { FreeLibrary(h); }
};
struct RegKeyKind {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static bool Valid(Handle h) { return h != nullptr; }
  static void Free(Handle h) { RegCloseKey(h); }
};
struct FindHandleKind {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static bool Valid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Free(Handle h) { FindClose(h); }
};

using KernelHandle = Owned<KernelHandleKind>;
using GdiObject = Owned<GdiObjectKind>;
using ModuleHandle = Owned<ModuleKind>;
using RegKey = Owned<RegKeyKind>;
using FindHandle = Owned<FindHandleKind>;

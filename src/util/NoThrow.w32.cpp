// The stub is built without exceptions. libstdc++'s containers still name its
// throw helpers, and linking those pulls in the whole unwinder (over 100 KiB).
// These replacements end the process instead: they only run on a broken
// invariant (a length beyond max_size, an out-of-range index) or when memory
// is exhausted, where nothing sensible remains to be done.
#include <windows.h>
#include <cstdlib>

#include "util/ZDebug.h"

// The exit code of a stub that ended on a broken invariant: far from any code
// an installer engine passes out, so a caller can tell the two apart.
constexpr UINT kBrokenInvariantExitCode = 0xDEAD57B1;

namespace std {
// One line on the debug channel, built without allocating (memory may be
// what ran out), then the end. A second failure on the way ends at once.
[[noreturn]] void StubFatal() {
  static bool ending = false;
  if (!ending) {
    ending = true;
    char line[96];
    wsprintfA(line, "%lu ==== STUB FATAL: broken invariant, exit code 0x%08lX\r\n",
              static_cast<unsigned long>(GetCurrentProcessId()), static_cast<unsigned long>(kBrokenInvariantExitCode));
    SendDebugText(line);
  }
  ::ExitProcess(kBrokenInvariantExitCode);
}
void __throw_bad_alloc() { StubFatal(); }
void __throw_bad_array_new_length() { StubFatal(); }
void __throw_length_error(const char*) { StubFatal(); }
void __throw_logic_error(const char*) { StubFatal(); }
void __throw_out_of_range(const char*) { StubFatal(); }
void __throw_out_of_range_fmt(const char*, ...) { StubFatal(); }
void __throw_invalid_argument(const char*) { StubFatal(); }
void __throw_bad_function_call() { StubFatal(); }
// Bounds checks of the containers (_GLIBCXX_ASSERTIONS) end up here.
void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept { StubFatal(); }
}  // namespace std

// Allocation failure ends the process too (see above); these keep the
// throwing operator new of libstdc++ out of the image.
void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) std::StubFatal();
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

// Delimited lists: every operation on any list text, items taken from the input.
#include "FuzzInput.h"
#include "util/ZSUB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = FuzzPieces(data, size, 3);
  const std::string& L = in[0];
  const std::string& item = in[1];
  // The third piece's first byte, read as a signed char, gives an index from -128 to 127, so
  // negative and out-of-range positions reach Item, Remove and SetItem.
  const int i = in[2].empty() ? 0 : int(int8_t(in[2][0]));
  const int n = SUB::Count(L);
  FUZZ_CHECK(n >= 0);
  // Runs k from -1 up to n, one past the last item, so both ends are probed beyond the list; the
  // cap at 64 keeps long lists cheap.
  for (int k = -1; k <= n && k < 64; ++k) {
    SUB::Item(L, k, "d");
    SUB::ItemInt(L, k, -1);
  }
  SUB::Item(L, i, "");
  SUB::IndexOf(L, item, -1, false);
  SUB::IndexOf(L, item, -1, true);
  SUB::Contains(L, item, true);
  SUB::Value(L, item, "m", "e");
  std::string keys, values;
  SUB::SplitKeyValues(L, keys, values);
  SUB::JoinKeyValues(keys, values, true);
  SUB::Remove(L, i);
  SUB::SetItem(L, i, item);
  SUB::Reverse(L);
  SUB::TrimEmpty(L, true, true);
  SUB::ChooseDelimiter(L);
  return 0;
}

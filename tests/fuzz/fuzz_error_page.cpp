// What a download brought back: the error-page test over its first bytes, the
// user message built from it, and the URL texts from the information file.
#include "FuzzInput.h"
#include "net/CommUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = FuzzPieces(data, size, 2);
  const std::string& content = in[0];
  const std::string& url = in[1];
  const bool page = IsErrorPageText(content.substr(0, 1000));
  FUZZ_CHECK(page == IsErrorPageText(content.substr(0, 1000)));
  ErrorPageText(url, content, true);
  ErrorPageText(url, content, false);
  NormalizeUrl(url);
  UrlParts parts;
  if (SplitUrl(url, parts)) FUZZ_CHECK(!parts.host.empty() && !parts.path.empty() && parts.path[0] == '/');
  UrlFileName(url);
  IsDownloadTempName(url, content.substr(0, 300));
  return 0;
}

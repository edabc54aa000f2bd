// Platform-free parts of the HTTP transfers: the progress text with its rate,
// the receive-size rule, URL handling, temporary names and the error-page test.
#pragma once
#include <cstdint>
#include <string>

// Turns the byte counts of a running transfer into a progress text: done and
// total in bytes, KB or MB, plus the rate over the last four chunks once five
// samples exist (updated at most every 500 ms).
class TBytesRate {
 public:
  TBytesRate(bool kbDisplay, bool mbDisplay);
  // The display for a transfer of `size` bytes (unsigned: -1, no length
  // announced, counts as huge): KB above 100 KB, MB above 10 MB.
  static TBytesRate ForSize(int32_t size);
  // nowTick is the millisecond tick of this sample (GetTickCount on Windows).
  std::string ProgressText(int64_t total, int64_t done, uint32_t bytesOfLastChunk, uint32_t nowTick);
  std::string RateText(uint32_t bytesOfLastChunk, uint32_t nowTick);

 private:
  uint32_t ticks_[5] = {0, 0, 0, 0, 0};
  int32_t bytes_[5] = {0, 0, 0, 0, 0};
  bool kb_;
  bool mb_;
  std::string rate_;
  uint32_t lastUpdate_ = 0;
};

// The largest receive size of one read; a large file is read in pieces of
// this size, a small one in tenths so that its progress shows about ten steps.
constexpr uint32_t kMaxReceiveChunk = 262144;
constexpr uint32_t kSmallReceiveChunk = 8192;
// Receive size for a transfer of `size` bytes (-1: unknown): a tenth of the
// file, at least 1; at most 8 KiB for files below 80 KiB * 10 and growing
// to kMaxReceiveChunk only for files too large for ten steps to matter.
uint32_t ReceiveChunkSize(int32_t size);
// Maximum of the progress bar for that transfer: ceil(size / chunk) + 1
// (2 when the size is unknown: the bar cannot know where it ends).
int ProgressMaximum(int32_t size, uint32_t chunk);

// The URL handed to WinINet: "http://" put in front only when the URL names
// no scheme; every other URL (https included) is passed on unchanged.
std::string NormalizeUrl(const std::string& url);
// Parts of an http or https URL for a request with credentials; false when
// the URL has another scheme or no host. Port from ":N" or the scheme's default.
struct UrlParts {
  bool secure = false;
  std::string host;
  uint16_t port = 80;
  std::string path;  // with its leading "/"
};
bool SplitUrl(const std::string& url, UrlParts& parts);
// The failure text for a request WinINet refused over a secure connection:
// "Certificate refused: " + the reason for the certificate errors, a text of
// its own for a failed secure channel; empty for every other error code.
std::string SecureConnectionFailureText(uint32_t inetError);
// The last path element of a URL (every "/" separates), for messages.
std::string UrlFileName(const std::string& url);

// The temporary file of a download: target + "." + (size + stamp) as an
// unsigned 32-bit sum.
std::string DownloadTempName(const std::string& targetFile, int32_t size, uint32_t dosStamp);
// Whether fileName (a bare name) is one of targetName's temporary files:
// targetName + "." + one or more digits, compared without regard to case.
bool IsDownloadTempName(const std::string& targetName, const std::string& fileName);

// The error-page test over the first 1,000 characters of head: a title with
// "404" in it, or an HTML document (HTML, HEAD, TITLE, /TITLE in that order).
bool IsErrorPageText(const std::string& head);
// The user message for a download that is an error page; iisHint adds the
// MIME-type hint when content mentions IIS.
std::string ErrorPageText(const std::string& url, const std::string& content, bool iisHint);

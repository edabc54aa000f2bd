// Platform-free parts of the HTTP transfers: progress text and rate, receive
// sizes, URL handling, temporary names, error-page test.
#include "net/CommUtils.h"

#include "util/Utils.h"

namespace {

// Pushes v into a five-value history, oldest first.
template <class T>
void Push(T (&h)[5], T v) {
  // Each value moves one place toward the front and h[0] is dropped, so after five pushes h[0] is
  // the oldest of the last five values and h[4] the newest.
  for (int i = 0; i < 4; ++i) h[i] = h[i + 1];
  h[4] = v;
}

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of the scheme before "://", or 0 when the URL names none.
size_t SchemeLength(const std::string& url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return 0;
  char first = url[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return 0;
  for (size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(url[i])) return 0;
  return colon;
}

// Positions of the first occurrences of each part, each after the one before.
bool InOrder(const std::string& text, const char* const* parts, int count) {
  // A part must start after the previous part's start. Only its first occurrence is looked at, so
  // a "404" before "<TITLE" fails the test even if another "404" follows. A position of 0 counts
  // as not found.
  int at = 0;
  for (int i = 0; i < count; ++i) {
    int p = PosCI(parts[i], text);
    if (p == 0 || p <= at) return false;
    at = p;
  }
  return true;
}

}  // namespace

TBytesRate::TBytesRate(bool kbDisplay, bool mbDisplay) : kb_(kbDisplay), mb_(mbDisplay) {}

TBytesRate TBytesRate::ForSize(int32_t size) {
  // The cast makes -1 (no length) 4294967295, which sets both flags and gives the MB display.
  const uint32_t u = static_cast<uint32_t>(size);
  return TBytesRate(u > 102400, u > 10485760);
}

std::string TBytesRate::RateText(uint32_t bytesOfLastChunk, uint32_t nowTick) {
  Push(ticks_, nowTick);
  // The unsigned subtraction also gives the right span across a tick wrap. The four newest chunks
  // arrived within ticks_[0]..ticks_[4], so bytes_[0] stays out of the sum. With 8192 bytes every
  // 100 ms: 32768 / 0.4 s / 1024 = "80.00".
  const uint32_t elapsed = nowTick - ticks_[0];
  Push(bytes_, static_cast<int32_t>(bytesOfLastChunk));
  const int64_t bytes = int64_t(bytes_[1]) + bytes_[2] + bytes_[3] + bytes_[4];
  // ticks_[0] becomes non-zero only from the fifth sample on. Until the first update rate_ stays
  // empty, and ProgressText then shows no rate.
  if (ticks_[0] != 0 && elapsed != 0 && nowTick - lastUpdate_ > 500) {
    lastUpdate_ = nowTick;
    rate_ = FloatFixed(double(bytes) / (elapsed / 1000.0) / 1024.0, 2);
  }
  return rate_;
}

std::string TBytesRate::ProgressText(int64_t total, int64_t done, uint32_t bytesOfLastChunk, uint32_t nowTick) {
  std::string progress;
  if (mb_ || kb_) {
    // When both flags are set, MB wins.
    const double unit = mb_ ? 1048576.0 : 1024.0;
    progress = FormatUnits(double(done), unit, 1, true) + "/" + FormatUnits(double(total), unit, 1, true) +
               (mb_ ? " MB" : " KB");
  } else {
    progress = IntToStr(done) + "/" + IntToStr(total) + " BytesArr";
  }
  const std::string rate = RateText(bytesOfLastChunk, nowTick);
  return rate.empty() ? progress : progress + "   -   " + rate + " KB/Sec";
}

uint32_t ReceiveChunkSize(int32_t size) {
  // Example sizes: 5 gives 1, 50 gives 5, 81920 gives 8192, 100000 gives 8192 (its hundredth,
  // 1000, is below 8 KiB), 10,000,000 gives 100000, and 100 MB is capped at 262144.
  if (size < 0) return kMaxReceiveChunk;  // unknown length: no steps to keep
  uint32_t chunk = static_cast<uint32_t>(size) / 10;
  if (chunk < 1) return 1;
  if (chunk <= kSmallReceiveChunk) return chunk;
  // Above ten 8 KiB steps the display shows many steps anyway; read larger
  // pieces, but only once a file is big enough to keep at least 100 of them.
  uint32_t big = static_cast<uint32_t>(size) / 100;
  if (big < kSmallReceiveChunk) return kSmallReceiveChunk;
  return big > kMaxReceiveChunk ? kMaxReceiveChunk : big;
}

int ProgressMaximum(int32_t size, uint32_t chunk) {
  if (size < 0 || chunk == 0) return 2;
  // For 100000 bytes in 8192-byte chunks: ceil(12.2) = 13, plus 1 = 14.
  return static_cast<int>((static_cast<uint32_t>(size) + chunk - 1) / chunk) + 1;
}

std::string NormalizeUrl(const std::string& url) { return SchemeLength(url) ? url : "http://" + url; }

bool SplitUrl(const std::string& url, UrlParts& parts) {
  // Reset first, so a false result leaves default parts.
  parts = UrlParts();
  std::string u = NormalizeUrl(url);
  size_t schemeLen = SchemeLength(u);
  std::string scheme = LowerCase(u.substr(0, schemeLen));
  // A URL without a scheme has become http here.
  if (scheme != "http" && scheme != "https") return false;
  parts.secure = scheme == "https";
  parts.port = parts.secure ? 443 : 80;
  std::string rest = u.substr(schemeLen + 3);
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  // The path runs from the first '/' after the host to the end.
  parts.path = slash == std::string::npos ? "/" : rest.substr(slash);
  size_t at = hostPort.rfind('@');  // credentials in the URL are not a host
  if (at != std::string::npos) hostPort = hostPort.substr(at + 1);
  size_t colon = hostPort.rfind(':');
  // A colon followed by a ']' lies inside a bracketed IPv6 host. "[::1]" keeps port 80, while
  // "[::1]:8080" gets port 8080 and host "[::1]".
  if (colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
    int64_t port = 0;
    // A non-numeric port, ":0" or ":70000" makes the whole split fail instead of falling back to
    // the default port.
    if (!TryStrToInt64(hostPort.substr(colon + 1), port) || port < 1 || port > 65535) return false;
    parts.port = static_cast<uint16_t>(port);
    hostPort = hostPort.substr(0, colon);
  }
  parts.host = hostPort;
  return !parts.host.empty();
}

std::string SecureConnectionFailureText(uint32_t inetError) {
  // WinINet's codes (wininet.h), kept here as numbers: this file stays platform-free.
  static const struct {
    uint32_t code;
    const char* reason;
  } kCertificateErrors[] = {
      {12037, "it has expired or is not valid yet"},           // ERROR_INTERNET_SEC_CERT_DATE_INVALID
      {12038, "it was issued for another host name"},          // ERROR_INTERNET_SEC_CERT_CN_INVALID
      {12045, "its authority is not trusted on this computer"},  // ERROR_INTERNET_INVALID_CA
      {12055, "it is not valid"},                              // ERROR_INTERNET_SEC_CERT_ERRORS
      {12057, "it could not be verified"},                     // ERROR_INTERNET_SEC_CERT_REV_FAILED
      {12169, "it is not valid"},                              // ERROR_INTERNET_SEC_INVALID_CERT
      {12170, "it has been revoked"},                          // ERROR_INTERNET_SEC_CERT_REVOKED
  };
  // Two codes share the reason "it is not valid".
  for (const auto& e : kCertificateErrors)
    if (e.code == inetError) return std::string("Certificate refused: ") + e.reason;
  // A failed secure channel gets its own text, without the certificate prefix.
  if (inetError == 12157) return "No secure connection could be made";  // ERROR_INTERNET_SECURITY_CHANNEL_ERROR
  return std::string();
}

std::string UrlFileName(const std::string& url) {
  size_t slash = url.rfind('/');
  // A URL ending in '/' gives an empty name.
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string DownloadTempName(const std::string& targetFile, int32_t size, uint32_t dosStamp) {
  // The sum wraps modulo 2^32. Size 1000 with stamp 5 gives "target.1005"; size -1 with stamp 5
  // gives "target.4".
  return targetFile + "." + UIntToStr(static_cast<uint32_t>(static_cast<uint32_t>(size) + dosStamp));
}

bool IsDownloadTempName(const std::string& targetName, const std::string& fileName) {
  // At least one character must follow the dot.
  if (fileName.size() <= targetName.size() + 1) return false;
  if (!SameText(fileName.substr(0, targetName.size()), targetName) || fileName[targetName.size()] != '.') return false;
  // Only digits may follow, so "Prod.info" is not a temporary name of "Prod".
  for (size_t i = targetName.size() + 1; i < fileName.size(); ++i)
    if (fileName[i] < '0' || fileName[i] > '9') return false;
  return true;
}

bool IsErrorPageText(const std::string& head) {
  // substr takes the whole text when it is shorter than 1000 characters.
  const std::string text = head.substr(0, 1000);
  static const char* const kTitle404[] = {"<TITLE", "404", "</TITLE>"};
  static const char* const kHtmlDoc[] = {"<HTML>", "<HEAD>", "<TITLE>", "</TITLE>"};
  return InOrder(text, kTitle404, 3) || InOrder(text, kHtmlDoc, 4);
}

std::string ErrorPageText(const std::string& url, const std::string& content, bool iisHint) {
  std::string msg = "<B>404 File Not Found...</B><P><P>URL:  " + url +
                    ".<P><P>Please make sure the file is available and access is allowed to this file.";
  // PosCI returning above 0 is taken as a match.
  if (iisHint && PosCI("IIS", content) > 0)
    msg += "<P><P>If you are using an IIS webserver you must define appropriate MIME-Types.";
  return msg;
}

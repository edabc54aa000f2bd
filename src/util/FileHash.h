// Digests of files on disk, computed by the system's crypto provider.
#pragma once
#include <string>

// The SHA-256 of the whole file as 32 raw bytes; false (digest empty) when the
// file cannot be read or the system offers no SHA-256.
bool FileSha256(const std::string& path, std::string& digest);

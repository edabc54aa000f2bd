// Where a PE executable's own image ends in its file: lets the startup tell a
// bare stub (nothing appended) from a setup whose payload header is damaged.
#pragma once
#include <cstdint>
#include <string>

// End of the last section's raw data, from the section table of an in-memory
// header block (at least the first 4 KiB of the file). 0 when not a PE image.
uint64_t PeImageEndFromHeaders(const std::string& head);
// The same for a file; 0 when it cannot be read or is not a PE image.
uint64_t PeImageEndOfFile(const std::string& path);

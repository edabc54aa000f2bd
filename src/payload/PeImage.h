// Where a PE executable's own image ends in its file: lets the startup tell a
// bare stub (nothing appended) from a setup whose payload header is damaged.
#pragma once
#include <cstdint>
#include "util/FileIO.h"

// End of the last section's raw data, from the section table; 0 when the
// bytes are not a PE image or its headers run past the end.
uint64_t PeImageEnd(ByteSource& src);
// File offset of the certificate-table entry (offset, size) among the data
// directories of a PE32 or PE32+ image; 0 when the image has no such entry.
uint64_t PeCertificateEntry(ByteSource& src);

#pragma once
// The CRC-32 that PAR2 keeps of every input slice: the reflected polynomial
// 0xEDB88320 with all bits set before and after, as zlib and Ethernet
// compute it ("123456789" gives CBF43926).
#include <cstddef>
#include <cstdint>

// Continues `crc` (0 for nothing yet) over `length` more bytes.
uint32_t Par2Crc32(uint32_t crc, const void* data, size_t length);

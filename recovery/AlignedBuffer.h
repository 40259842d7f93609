#pragma once
#include <cstddef>
#include <cstdint>

// A heap block whose address is a multiple of kVectorAlignment, for slices
// and the region kernels' tables: the vector loads then never cross a cache
// line. The bytes are not cleared. Not copyable; movable.
class CAlignedBuffer {
public:
    enum : size_t { kVectorAlignment = 64 };

    CAlignedBuffer() = default;
    // Throws std::bad_alloc when the memory is not there.
    explicit CAlignedBuffer(size_t bytes);
    ~CAlignedBuffer();
    CAlignedBuffer(CAlignedBuffer&& other) noexcept;
    CAlignedBuffer& operator=(CAlignedBuffer&& other) noexcept;
    CAlignedBuffer(const CAlignedBuffer&) = delete;
    CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;

    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

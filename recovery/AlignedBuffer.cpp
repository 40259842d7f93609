#include "recovery/AlignedBuffer.h"

#include <malloc.h>

#include <new>
#include <utility>

CAlignedBuffer::CAlignedBuffer(size_t bytes)
    : m_data(static_cast<uint8_t*>(_aligned_malloc(bytes == 0 ? 1 : bytes, kVectorAlignment))), m_size(bytes)
{
    if (m_data == nullptr)
        throw std::bad_alloc();
}

CAlignedBuffer::~CAlignedBuffer()
{
    _aligned_free(m_data);
}

CAlignedBuffer::CAlignedBuffer(CAlignedBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

CAlignedBuffer& CAlignedBuffer::operator=(CAlignedBuffer&& other) noexcept
{
    if (this != &other) {
        _aligned_free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

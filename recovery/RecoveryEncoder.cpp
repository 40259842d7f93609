#include "recovery/RecoveryEncoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "recovery/Gf16.h"
#include "recovery/Gf16Region.h"

namespace {

const unsigned kMostWorkers = 16;
const size_t kMostBatchSlices = 16;
const size_t kLeastStagedSlices = 3;
// A stripe unit: a batch's part of it (up to 16 units' worth) stays in a
// core's second-level cache while every recovery slice takes it.
const size_t kLargestStripe = 32 * 1024;
const size_t kSmallestStripe = 2 * 1024;
// Staging beyond two batches: slices that several threads fill side by
// side.
const size_t kFillingSlices = 4;

}  // namespace

// An input slice's bytes as they come, zero where none came yet.
struct CRecoveryEncoder::Staged {
    explicit Staged(uint64_t size) : buffer(static_cast<size_t>(size)) {}
    CAlignedBuffer buffer;
    uint32_t slice = 0;
    uint64_t filled = 0;  // bytes given; whole at the slice's length
    uint64_t end = 0;     // past the furthest byte given
};

// Input slices handed to the workers at once, with their factors for
// every recovery slice (factors[j * inputs + i]), and how many workers are
// not yet done with it.
struct CRecoveryEncoder::Batch {
    std::vector<Staged*> inputs;
    std::vector<const uint8_t*> sources;
    std::vector<uint16_t> factors;
    std::mutex mutex;
    unsigned pending = 0;
};

struct CRecoveryEncoder::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Batch*> batches;  // in the order they came; never past its capacity
    bool quit = false;
    std::thread thread;
    std::vector<const uint8_t*> sources;  // the worker's own, of the batch it applies
};

CRecoveryEncoder::CRecoveryEncoder(uint64_t sliceSize, const std::vector<uint64_t>& fileLengths,
                                   uint32_t firstExponent, uint32_t count, unsigned workers,
                                   const gf16::RegionPath* path)
    : m_sliceSize(sliceSize), m_firstExponent(firstExponent), m_path(path != nullptr ? path : &gf16::FastestPath())
{
    for (uint64_t length : fileLengths)
        for (uint64_t at = 0; at < length; at += sliceSize)
            m_inputLength.push_back(static_cast<uint32_t>(std::min(sliceSize, length - at)));
    m_slices.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_slices.emplace_back(static_cast<size_t>(sliceSize));
        std::memset(m_slices.back().Data(), 0, static_cast<size_t>(sliceSize));
    }
    m_batchSlices = static_cast<size_t>(
        std::max<uint64_t>(1, std::min<uint64_t>(kMostBatchSlices, kStagingBound / 2 / sliceSize)));
    m_poolSize = static_cast<size_t>(std::min<uint64_t>(2 * m_batchSlices + kFillingSlices,
                                                         std::max<uint64_t>(kLeastStagedSlices, kStagingBound / sliceSize)));
    m_pool.reserve(m_poolSize);
    m_free.reserve(m_poolSize);

    if (workers == 0)
        workers = std::max(1u, std::min(kMostWorkers, std::thread::hardware_concurrency()));
    uint64_t share = (sliceSize + workers - 1) / workers;
    share = (share + kSmallestStripe - 1) / kSmallestStripe * kSmallestStripe;
    m_stripe = static_cast<size_t>(std::min<uint64_t>(kLargestStripe, share));
    // No more workers than there are units to own.
    uint64_t units = (sliceSize + m_stripe - 1) / m_stripe;
    workers = static_cast<unsigned>(std::min<uint64_t>(workers, units));
    // Each worker's queue and sources are made here, at their largest (a
    // batch holds a staged buffer at least, and every buffer of the pool
    // at most), so that nothing a worker does allocates.
    m_workers.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
        m_workers.push_back(std::unique_ptr<Worker>(new Worker));
        m_workers.back()->batches.reserve(m_poolSize);
        m_workers.back()->sources.reserve(m_poolSize);
    }
    // A thread that the system does not give leaves the columns to those
    // that started: the stripes are dealt out among the workers there are.
    unsigned started = 0;
    for (; started < workers; ++started) {
        Worker& worker = *m_workers[started];
        const unsigned index = started;
        try {
            worker.thread = std::thread([this, &worker, index] { Serve(worker, index); });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    m_workers.resize(started);
    if (started == 0)
        throw std::bad_alloc();
}

CRecoveryEncoder::~CRecoveryEncoder()
{
    // The workers finish what they were given before they see the end.
    for (auto& worker : m_workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->quit = true;
        worker->wake.notify_one();
    }
    for (auto& worker : m_workers)
        worker->thread.join();
}

void CRecoveryEncoder::Add(uint32_t inputSlice, uint64_t offset, const void* data, size_t bytes,
                           const std::function<void()>& meanwhile)
{
    const uint8_t* from = static_cast<const uint8_t*>(data);
    uint64_t slice = inputSlice + offset / m_sliceSize;
    uint64_t column = offset % m_sliceSize;
    {
        // The copies are short beside the multiply-adds, and made under the
        // lock, so that a buffer is never handed over while it is written.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_broken)
            throw std::bad_alloc();
        try {
            while (bytes > 0) {
                size_t length = static_cast<size_t>(std::min<uint64_t>(bytes, m_sliceSize - column));
                Staged* staged = StagedFor(static_cast<uint32_t>(slice), lock);
                // Bytes are added, as the products are: past the furthest byte
                // given the buffer holds zeros, and a copy is the sum.
                uint8_t* into = staged->buffer.Data() + column;
                if (column >= staged->end) {
                    std::memcpy(into, from, length);
                } else {
                    for (size_t i = 0; i < length; ++i)
                        into[i] ^= from[i];
                }
                staged->end = std::max<uint64_t>(staged->end, column + length);
                staged->filled += length;
                if (staged->filled >= m_inputLength[slice]) {
                    m_filling.erase(staged->slice);
                    m_whole.push_back(staged);
                    if (m_whole.size() >= m_batchSlices) {
                        std::vector<Staged*> inputs;
                        inputs.swap(m_whole);
                        Dispatch(inputs);
                    }
                }
                from += length;
                bytes -= length;
                column = 0;
                ++slice;
            }
        } catch (...) {
            Break();
            throw;
        }
    }
    if (meanwhile)
        meanwhile();
}

// Under the lock: the staging buffer of `slice`, taken from the pool when
// it has none. With none free, what is staged goes to the workers (a slice
// not yet whole too: its other bytes come into a buffer of their own, and
// the products add up the same) and the call waits for a batch to end.
CRecoveryEncoder::Staged* CRecoveryEncoder::StagedFor(uint32_t slice, std::unique_lock<std::mutex>& lock)
{
    auto found = m_filling.find(slice);
    if (found != m_filling.end())
        return found->second;
    if (m_free.empty() && m_pool.size() < m_poolSize) {
        try {
            std::unique_ptr<Staged> staged(new Staged(m_sliceSize));
            m_free.push_back(staged.get());
            m_pool.push_back(std::move(staged));
        } catch (const std::bad_alloc&) {
            // Less staging than the bound allows works on, in smaller batches.
            if (m_pool.empty())
                throw;
            m_poolSize = m_pool.size();
        }
    }
    while (m_free.empty()) {
        if (m_inFlight == 0) {
            std::vector<Staged*> inputs;
            inputs.swap(m_whole);
            for (auto& filling : m_filling)
                inputs.push_back(filling.second);
            m_filling.clear();
            Dispatch(inputs);
        }
        m_returned.wait(lock);
        if (m_broken)
            throw std::bad_alloc();
        // Another thread may have begun this slice meanwhile.
        found = m_filling.find(slice);
        if (found != m_filling.end())
            return found->second;
    }
    Staged* staged = m_free.back();
    m_free.pop_back();
    std::memset(staged->buffer.Data(), 0, static_cast<size_t>(m_sliceSize));
    staged->slice = slice;
    staged->filled = 0;
    staged->end = 0;
    m_filling[slice] = staged;
    return staged;
}

void CRecoveryEncoder::Finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_broken)
        throw std::bad_alloc();
    try {
        std::vector<Staged*> inputs;
        inputs.swap(m_whole);
        for (auto& filling : m_filling)
            inputs.push_back(filling.second);
        m_filling.clear();
        if (!inputs.empty())
            Dispatch(inputs);
    } catch (...) {
        Break();
        throw;
    }
    m_returned.wait(lock, [this] { return m_inFlight == 0; });
}

// Under the lock: what was staged is lost with what failed, so no sum is
// whole any more; every caller, and every one waiting for a buffer, hears
// it. The batches in flight still end, and the destructor joins.
void CRecoveryEncoder::Break()
{
    m_broken = true;
    m_returned.notify_all();
}

// Under the lock: the batch to every worker.
void CRecoveryEncoder::Dispatch(std::vector<Staged*> inputs)
{
    if (inputs.empty())
        return;
    // Everything the batch needs is made before a worker sees it.
    std::unique_ptr<Batch> made(new Batch);
    Batch* batch = made.get();
    batch->inputs = inputs;
    const size_t count = inputs.size();
    batch->factors.resize(count * m_slices.size());
    for (size_t i = 0; i < count; ++i) {
        batch->sources.push_back(inputs[i]->buffer.Data());
        uint32_t constantLog = gf16::Log2(gf16::InputConstant(inputs[i]->slice));
        for (size_t j = 0; j < m_slices.size(); ++j)
            batch->factors[j * count + i] = gf16::Exp2(static_cast<uint32_t>(
                static_cast<uint64_t>(constantLog) * (m_firstExponent + j) % gf16::kGroupOrder));
    }
    batch->pending = static_cast<unsigned>(m_workers.size());
    made.release();
    ++m_inFlight;
    for (auto& worker : m_workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->batches.push_back(batch);
        worker->wake.notify_one();
    }
}

// A worker's thread: its batches in the order they came.
void CRecoveryEncoder::Serve(Worker& worker, unsigned index)
{
    for (;;) {
        Batch* batch;
        {
            std::unique_lock<std::mutex> lock(worker.mutex);
            worker.wake.wait(lock, [&worker] { return worker.quit || !worker.batches.empty(); });
            if (worker.batches.empty())
                return;
            batch = worker.batches.front();
            worker.batches.erase(worker.batches.begin());
        }
        Apply(*batch, worker, index);
        bool last;
        {
            std::lock_guard<std::mutex> lock(batch->mutex);
            last = --batch->pending == 0;
        }
        if (last)
            BatchDone(batch);
    }
}

// On worker `index`'s thread: the batch into that worker's stripes of
// every recovery slice.
void CRecoveryEncoder::Apply(const Batch& batch, Worker& worker, unsigned index)
{
    const size_t count = batch.inputs.size();
    std::vector<const uint8_t*>& sources = worker.sources;
    sources.resize(count);  // within the capacity made for it
    const uint64_t period = m_stripe * m_workers.size();
    for (uint64_t column = index * m_stripe; column < m_sliceSize; column += period) {
        size_t bytes = static_cast<size_t>(std::min<uint64_t>(m_stripe, m_sliceSize - column));
        for (size_t i = 0; i < count; ++i)
            sources[i] = batch.sources[i] + column;
        for (size_t j = 0; j < m_slices.size(); ++j)
            m_path->gather(m_slices[j].Data() + column, sources.data(), &batch.factors[j * count], count, bytes);
    }
}

// On the thread of the last worker done with it: the buffers go back.
void CRecoveryEncoder::BatchDone(Batch* batch)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Staged* staged : batch->inputs)
            m_free.push_back(staged);
        --m_inFlight;
        m_returned.notify_all();
    }
    delete batch;
}

#include "recovery/RecoveryEncoder.h"

#include <algorithm>
#include <cstring>

#include "recovery/Gf16.h"
#include "recovery/Gf16Region.h"

namespace {

const unsigned kMostWorkers = 16;
// A worker's stripe units: large enough that the kernel's setup for all
// the factors is small beside the multiply-adds of a unit, small enough
// that a block of a lane (a MiB or so) reaches every worker.
const size_t kLargestStripe = 64 * 1024;
const size_t kSmallestStripe = 2 * 1024;

}  // namespace

// One slice's part of a block: the whole words from `column` on, and up to
// two words that the block holds only one byte of (the other byte zero:
// the product is linear, so the other half comes with its own block).
struct CRecoveryEncoder::Segment {
    uint64_t column = 0;
    const uint8_t* data = nullptr;
    size_t bytes = 0;  // even
    struct Edge {
        uint64_t column;
        uint8_t word[2];
    } edges[2];
    unsigned edgeCount = 0;
    std::vector<uint16_t> factors;  // per recovery slice
};

// A block of one Add: its segments, handed to the workers at once, and
// how many workers are not yet done with it.
struct CRecoveryEncoder::Job {
    std::vector<Segment> segments;
    std::mutex mutex;
    std::condition_variable done;
    unsigned pending = 0;
};

struct CRecoveryEncoder::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job*> jobs;
    bool quit = false;
    std::thread thread;
};

CRecoveryEncoder::CRecoveryEncoder(uint64_t sliceSize, uint32_t firstExponent, uint32_t count, unsigned workers,
                                   const gf16::RegionPath* path)
    : m_sliceSize(sliceSize), m_firstExponent(firstExponent), m_path(path != nullptr ? path : &gf16::FastestPath())
{
    m_slices.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_slices.emplace_back(static_cast<size_t>(sliceSize));
        std::memset(m_slices.back().Data(), 0, static_cast<size_t>(sliceSize));
    }
    if (workers == 0)
        workers = std::max(1u, std::min(kMostWorkers, std::thread::hardware_concurrency()));
    uint64_t share = (sliceSize + workers - 1) / workers;
    share = (share + kSmallestStripe - 1) / kSmallestStripe * kSmallestStripe;
    m_stripe = static_cast<size_t>(std::min<uint64_t>(kLargestStripe, share));
    // No more workers than there are units to own.
    uint64_t units = (sliceSize + m_stripe - 1) / m_stripe;
    workers = static_cast<unsigned>(std::min<uint64_t>(workers, units));
    for (unsigned i = 0; i < workers; ++i)
        m_workers.push_back(std::unique_ptr<Worker>(new Worker));
    for (unsigned i = 0; i < workers; ++i) {
        Worker& worker = *m_workers[i];
        worker.thread = std::thread([this, &worker, i] { Serve(worker, i); });
    }
}

CRecoveryEncoder::~CRecoveryEncoder()
{
    for (auto& worker : m_workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->quit = true;
        worker->wake.notify_one();
    }
    for (auto& worker : m_workers)
        worker->thread.join();
}

unsigned CRecoveryEncoder::OwnerOf(uint64_t column) const
{
    return static_cast<unsigned>(column / m_stripe % m_workers.size());
}

void CRecoveryEncoder::Add(uint32_t inputSlice, uint64_t offset, const void* data, size_t bytes,
                           const std::function<void()>& meanwhile)
{
    const uint8_t* bytesIn = static_cast<const uint8_t*>(data);
    uint64_t slice = inputSlice + offset / m_sliceSize;
    uint64_t column = offset % m_sliceSize;
    Job job;
    while (bytes > 0) {
        size_t length = static_cast<size_t>(std::min<uint64_t>(bytes, m_sliceSize - column));
        job.segments.emplace_back();
        Segment& segment = job.segments.back();
        uint32_t constantLog = gf16::Log2(gf16::InputConstant(static_cast<uint32_t>(slice)));
        segment.factors.resize(m_slices.size());
        for (size_t j = 0; j < segment.factors.size(); ++j)
            segment.factors[j] = gf16::Exp2(static_cast<uint32_t>(
                static_cast<uint64_t>(constantLog) * (m_firstExponent + j) % gf16::kGroupOrder));
        segment.column = column;
        segment.data = bytesIn;
        segment.bytes = length;
        if (segment.column % 2 != 0) {
            segment.edges[segment.edgeCount++] = {segment.column - 1, {0, segment.data[0]}};
            ++segment.column;
            ++segment.data;
            --segment.bytes;
        }
        if (segment.bytes % 2 != 0) {
            --segment.bytes;
            segment.edges[segment.edgeCount++] = {segment.column + segment.bytes, {segment.data[segment.bytes], 0}};
        }
        bytesIn += length;
        bytes -= length;
        column = 0;
        ++slice;
    }
    Submit(job, meanwhile);
}

// Hands the job to every worker whose stripes it touches and waits for
// them all.
void CRecoveryEncoder::Submit(Job& job, const std::function<void()>& meanwhile)
{
    const size_t workers = m_workers.size();
    std::vector<bool> involved(workers, false);
    for (const Segment& segment : job.segments) {
        if (segment.bytes > 0) {
            uint64_t firstUnit = segment.column / m_stripe;
            uint64_t lastUnit = (segment.column + segment.bytes - 1) / m_stripe;
            for (uint64_t unit = firstUnit; unit <= lastUnit && unit < firstUnit + workers; ++unit)
                involved[unit % workers] = true;
        }
        for (unsigned e = 0; e < segment.edgeCount; ++e)
            involved[OwnerOf(segment.edges[e].column)] = true;
    }
    job.pending = static_cast<unsigned>(std::count(involved.begin(), involved.end(), true));
    if (job.pending == 0) {
        if (meanwhile)
            meanwhile();
        return;
    }
    for (size_t i = 0; i < workers; ++i) {
        if (!involved[i])
            continue;
        Worker& worker = *m_workers[i];
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.jobs.push_back(&job);
        worker.wake.notify_one();
    }
    // The workers hold the job until they are done: it is waited for
    // whatever `meanwhile` does.
    auto wait = [&job] {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.done.wait(lock, [&job] { return job.pending == 0; });
    };
    try {
        if (meanwhile)
            meanwhile();
    } catch (...) {
        wait();
        throw;
    }
    wait();
}

// A worker's thread: its jobs in the order they came.
void CRecoveryEncoder::Serve(Worker& worker, unsigned index)
{
    std::vector<uint8_t*> outputs(m_slices.size());
    for (;;) {
        Job* job;
        {
            std::unique_lock<std::mutex> lock(worker.mutex);
            worker.wake.wait(lock, [&worker] { return worker.quit || !worker.jobs.empty(); });
            if (worker.jobs.empty())
                return;
            job = worker.jobs.front();
            worker.jobs.pop_front();
        }
        for (const Segment& segment : job->segments)
            Apply(segment, index, outputs);
        std::lock_guard<std::mutex> lock(job->mutex);
        if (--job->pending == 0)
            job->done.notify_one();
    }
}

// On worker `index`'s thread: the segment's bytes in that worker's stripes.
void CRecoveryEncoder::Apply(const Segment& segment, unsigned index, std::vector<uint8_t*>& outputs)
{
    const size_t count = m_slices.size();
    auto scatter = [&](uint64_t column, const uint8_t* src, size_t bytes) {
        for (size_t j = 0; j < count; ++j)
            outputs[j] = m_slices[j].Data() + column;
        m_path->scatter(outputs.data(), segment.factors.data(), count, src, bytes);
    };
    const uint64_t period = m_stripe * m_workers.size();
    const uint64_t end = segment.column + segment.bytes;
    // The first unit of this worker that ends after the segment's start.
    uint64_t unitStart = segment.column / m_stripe * m_stripe;
    uint64_t mine = unitStart / period * period + index * m_stripe;
    if (mine + m_stripe <= segment.column)
        mine += period;
    for (; mine < end; mine += period) {
        uint64_t from = std::max(mine, segment.column);
        uint64_t to = std::min(mine + m_stripe, end);
        scatter(from, segment.data + (from - segment.column), static_cast<size_t>(to - from));
    }
    for (unsigned e = 0; e < segment.edgeCount; ++e) {
        if (OwnerOf(segment.edges[e].column) == index)
            scatter(segment.edges[e].column, segment.edges[e].word, 2);
    }
}

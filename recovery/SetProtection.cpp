#include "recovery/SetProtection.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/SlimLock.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "recovery/Par2Packet.h"
#include "recovery/AlignedBuffer.h"
#include "recovery/HelperThreads.h"
#include "recovery/MadeNameFit.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2VolumeFiles.h"
#include "recovery/Par2Writer.h"
#include "recovery/RecoveryEncoder.h"

namespace {

const size_t kReadBlock = 2u << 20;
// Past this many, the readers only take the encoder's processors.
const unsigned kMostReaders = 8;
const size_t kFirstBytes = 16384;

struct Member {
    const ProtectedFile* file;
    uint64_t length;
    Par2Id id;
    uint32_t firstSlice = 0;
};

Par2Id FirstBytesDigest(CFile& file, uint64_t length)
{
    unsigned char head[kFirstBytes];
    UINT want = static_cast<UINT>(std::min<uint64_t>(length, kFirstBytes));
    if (file.ReadAt(0, head, want) != want)
        CFileException::ThrowOsError(ERROR_HANDLE_EOF, file.GetFilePath().c_str());
    return Md5Of(head, want);
}

// One pass over every member's bytes into `encoder`, and into each
// member's hasher when `hashers` is given. The members are read side by
// side, each by one thread, since the hashers' two MD5s and a CRC-32 of
// every byte cost more than the encoder's share of it. False when stopped.
bool ReadPass(const std::vector<Member>& members, CRecoveryEncoder& encoder,
              std::vector<std::unique_ptr<CPar2FileHasher>>* hashers, const std::function<bool()>& stopRequested)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> quit{false};
    CSlimLock shared;  // over `error`, `stopped` and the calls of stopRequested
    std::exception_ptr error;
    bool stopped = false;
    auto read = [&] {
        try {
            CAlignedBuffer block(kReadBlock);
            for (size_t m = next++; m < members.size() && !quit; m = next++) {
                const Member& member = members[m];
                CFile file;
                file.OpenOrThrow(member.file->path.c_str(), CFile::modeRead);
                CPar2FileHasher* hasher = hashers != nullptr ? (*hashers)[m].get() : nullptr;
                for (uint64_t at = 0; at < member.length;) {
                    {
                        std::lock_guard<CSlimLock> lock(shared);
                        stopped = stopped || stopRequested();
                    }
                    if (stopped || quit) {
                        quit = true;
                        return;
                    }
                    UINT want = static_cast<UINT>(std::min<uint64_t>(kReadBlock, member.length - at));
                    if (file.Read(block.Data(), want) != want)
                        CFileException::ThrowOsError(ERROR_HANDLE_EOF, member.file->path.c_str());
                    encoder.Add(member.firstSlice, at, block.Data(), want, [&] {
                        if (hasher != nullptr)
                            hasher->Update(block.Data(), want);
                    });
                    at += want;
                }
                unsigned char more;
                if (file.Read(&more, 1) != 0)
                    CFileException::ThrowOsError(ERROR_FILE_INVALID, member.file->path.c_str());
            }
        } catch (...) {
            // The first failure ends the pass; the others stop at their next block.
            std::lock_guard<CSlimLock> lock(shared);
            if (!error)
                error = std::current_exception();
            quit = true;
        }
    };
    const size_t wanted = std::min<size_t>(members.size(), std::max(1u, std::min(kMostReaders, std::thread::hardware_concurrency())));
    CHelperThreads readers;
    readers.Start(static_cast<unsigned>(wanted - 1), [&](unsigned) { read(); });
    read();
    readers.Join();
    if (error)
        std::rethrow_exception(error);
    if (stopped)
        return false;
    encoder.Finish();
    return true;
}

}  // namespace

ProtectionResult ProtectFiles(const std::vector<ProtectedFile>& files, const std::string& dir,
                              const std::string& name, const RecoveryRequest& request, uint64_t memoryBound,
                              const std::function<bool()>& stopRequested)
{
    ProtectionResult result;
    std::vector<Member> members;
    std::vector<uint64_t> lengths;
    for (const ProtectedFile& file : files) {
        CFile opened;
        opened.OpenOrThrow(file.path.c_str(), CFile::modeRead);
        uint64_t length = opened.GetLength();
        lengths.push_back(length);
        // An empty file has no slice; par2 leaves it out of the set.
        if (length == 0)
            continue;
        Member member = {&file, length, Par2FileId(FirstBytesDigest(opened, length), length, file.name)};
        members.push_back(member);
    }
    if (!PlanSlices(lengths, request, memoryBound, &result.plan, &result.refusal))
        return result;
    const SlicePlan& plan = result.plan;
    // The files' names are known from the plan: one that cannot be made
    // refuses the job before a byte is read.
    Par2VolumeOptions options;
    options.recoveryCount = plan.recoverySlices;
    std::vector<Par2Volume> volumePlan;
    if (!PlanPar2Volumes(name, options, &volumePlan)) {
        result.refusal = "the recovery slices cannot be divided into volumes";
        return result;
    }
    result.refusal = UnmakeableFileRefusal(Par2SetPaths(dir, name, volumePlan));
    if (!result.refusal.empty())
        return result;

    // The constants of the input slices follow the main packet's order of
    // the files, known from their IDs before any byte is encoded.
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return Par2IdBefore(a.id, b.id); });
    uint32_t slices = 0;
    for (Member& member : members) {
        member.firstSlice = slices;
        slices += static_cast<uint32_t>(Par2SliceCount(member.length, plan.sliceSize));
    }

    std::vector<std::unique_ptr<CPar2FileHasher>> hashers;
    for (size_t m = 0; m < members.size(); ++m)
        hashers.emplace_back(new CPar2FileHasher(plan.sliceSize));
    std::vector<uint64_t> ordered;
    for (const Member& member : members)
        ordered.push_back(member.length);
    std::unique_ptr<CRecoveryEncoder> encoder(
        new CRecoveryEncoder(plan.sliceSize, ordered, 0, std::min(plan.slicesPerPass, plan.recoverySlices)));
    if (!ReadPass(members, *encoder, &hashers, stopRequested)) {
        result.outcome = ProtectionResult::Outcome::stopped;
        return result;
    }

    std::vector<Par2FileEntry> entries;
    for (size_t m = 0; m < members.size(); ++m)
        entries.push_back(hashers[m]->Finish(members[m].file->name));
    Par2Set set;
    std::string error;
    if (!MakePar2Set(plan.sliceSize, entries, &set, &error)) {
        result.refusal = error;
        return result;
    }
    for (size_t m = 0; m < members.size(); ++m) {
        if (!(set.files[m].id == members[m].id)) {
            result.refusal = "a file changed while it was read";
            return result;
        }
    }
    CPar2Writer writer(set);
    CPar2VolumeFiles volumes(writer, dir, volumePlan);
    WriteEncodedSlices(*encoder, volumes);
    for (uint32_t first = encoder->Count(); first < plan.recoverySlices; first += plan.slicesPerPass) {
        encoder.reset();
        encoder.reset(new CRecoveryEncoder(plan.sliceSize, ordered, first,
                                           std::min(plan.slicesPerPass, plan.recoverySlices - first)));
        if (!ReadPass(members, *encoder, nullptr, stopRequested)) {
            result.outcome = ProtectionResult::Outcome::stopped;
            return result;
        }
        WriteEncodedSlices(*encoder, volumes);
    }
    encoder.reset();
    if (stopRequested()) {
        result.outcome = ProtectionResult::Outcome::stopped;
        return result;
    }
    result.written = FinishPar2Files(volumes, writer, dir, name);
    result.outcome = ProtectionResult::Outcome::written;
    return result;
}

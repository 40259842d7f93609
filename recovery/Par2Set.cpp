#include "recovery/Par2Set.h"

#include <algorithm>
#include <set>

#include "pieces/Md5Digest.h"

std::vector<Par2Id> Par2Set::FileIds() const
{
    std::vector<Par2Id> ids;
    for (const Par2FileEntry& file : files)
        ids.push_back(file.id);
    return ids;
}

uint64_t Par2Set::InputSliceCount() const
{
    uint64_t count = 0;
    for (const Par2FileEntry& file : files)
        count += Par2SliceCount(file.length, sliceSize);
    return count;
}

uint64_t Par2SliceCount(uint64_t length, uint64_t sliceSize)
{
    return sliceSize == 0 ? 0 : length / sliceSize + (length % sliceSize != 0 ? 1 : 0);
}

Par2Id Par2FileId(const Par2Id& md5First16k, uint64_t length, const std::string& name)
{
    unsigned char len[8];
    for (int i = 0; i < 8; ++i)
        len[i] = static_cast<unsigned char>(length >> (8 * i));
    CMd5Digest digest;
    digest.Init();
    digest.Update(md5First16k.bytes, 16);
    digest.Update(len, 8);
    digest.Update(name.data(), static_cast<uint32_t>(name.size()));
    return FinalId(digest);
}

bool Par2IdBefore(const Par2Id& a, const Par2Id& b)
{
    for (int i = 15; i >= 0; --i)
        if (a.bytes[i] != b.bytes[i])
            return a.bytes[i] < b.bytes[i];
    return false;
}

Par2Id Par2SetIdOf(uint64_t sliceSize, const std::vector<Par2Id>& fileIds)
{
    std::vector<unsigned char> body = Par2MainBody(sliceSize, fileIds);
    return Md5Of(body.data(), body.size());
}

bool MakePar2Set(uint64_t sliceSize, std::vector<Par2FileEntry> files, Par2Set* set, std::string* error)
{
    if (sliceSize == 0 || sliceSize % 4 != 0) {
        *error = "the slice size is not a positive multiple of 4";
        return false;
    }
    files.erase(std::remove_if(files.begin(), files.end(), [](const Par2FileEntry& f) { return f.length == 0; }),
                files.end());
    if (files.empty()) {
        *error = "no file has a byte to recover";
        return false;
    }
    std::set<std::string> names;
    uint64_t slices = 0;
    for (Par2FileEntry& file : files) {
        if (!names.insert(file.name).second) {
            *error = "two files are named " + file.name;
            return false;
        }
        if (file.slices.size() != Par2SliceCount(file.length, sliceSize)) {
            *error = "the slice checksums of " + file.name + " do not fit its length";
            return false;
        }
        slices += file.slices.size();
        file.id = Par2FileId(file.md5First16k, file.length, file.name);
        file.described = file.checksummed = true;
    }
    if (slices > kPar2MaxInputSlices) {
        *error = "more than 32768 input slices";
        return false;
    }
    std::sort(files.begin(), files.end(),
              [](const Par2FileEntry& a, const Par2FileEntry& b) { return Par2IdBefore(a.id, b.id); });
    set->sliceSize = sliceSize;
    set->files = std::move(files);
    set->recovery.clear();
    set->setId = Par2SetIdOf(sliceSize, set->FileIds());
    return true;
}

// Not a test of its own: writes and reads PAR2 files with the recovery
// library for tests/checks/par2_peer.sh, which holds the results against
// what par2 writes and what GNU tools compute.
//
//   write SLICE SRCDIR OUTDIR NAME COUNT FILECOUNT UNIFORM FILE...
//       The index of FILE... (in SRCDIR) and, with COUNT recovery slices,
//       the volumes as par2 create -cCOUNT [-nFILECOUNT] [-u] names them,
//       into OUTDIR; the recovery data is read from the volumes of NAME
//       in SRCDIR (par2's own, found through the reader).
//   read DIR NAME
//       What the reader finds in NAME.par2 and NAME.*.par2 of DIR, a line each.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/Utf8.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Files.h"
#include "recovery/Par2Reader.h"
#include "recovery/Par2VolumeNames.h"
#include "recovery/Par2Writer.h"

namespace {

void Out(const std::string& text)
{
    DWORD written;
    std::string line = text + "\n";
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

int Fail(const std::string& text)
{
    Out("error: " + text);
    return 1;
}

std::string Hex32(uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

int Write(const std::vector<std::string>& args)
{
    if (args.size() < 9)
        return Fail("write SLICE SRCDIR OUTDIR NAME COUNT FILECOUNT UNIFORM FILE...");
    const uint64_t slice = std::strtoull(args[1].c_str(), nullptr, 10);
    const std::string src = args[2], out = args[3], name = args[4];
    Par2VolumeOptions options;
    options.recoveryCount = static_cast<uint32_t>(std::strtoul(args[5].c_str(), nullptr, 10));
    options.fileCount = static_cast<uint32_t>(std::strtoul(args[6].c_str(), nullptr, 10));
    options.uniform = args[7] == "1";
    std::vector<Par2FileEntry> files;
    for (size_t i = 8; i < args.size(); ++i) {
        Par2FileEntry entry;
        if (!HashPar2File(JoinPath(src, args[i], JoinRule::kAlways), args[i], slice, &entry))
            return Fail("cannot read " + args[i]);
        files.push_back(entry);
    }
    Par2Set set;
    std::string error;
    if (!MakePar2Set(slice, files, &set, &error))
        return Fail(error);
    CPar2Writer writer(set);

    // par2's recovery data, by exponent, from its volumes beside the files.
    std::map<uint32_t, Par2RecoverySlice> places;
    CPar2Packets packets;
    for (const std::string& path : Par2FilesNamed(src, name))
        packets.AddFile(path);
    for (const Par2ReadSet& read : packets.Sets())
        if (read.set.setId == set.setId)
            for (const Par2RecoverySlice& place : read.set.recovery)
                places[place.exponent] = place;
    auto source = [&](uint32_t exponent, uint64_t offset, unsigned char* buffer, uint32_t length) {
        auto place = places.find(exponent);
        if (place == places.end())
            throw CFileException(CFileException::endOfFile, -1, ("exponent " + std::to_string(exponent)).c_str());
        CFile file;
        file.OpenOrThrow(place->second.path.c_str(), CFile::modeRead);
        if (file.ReadAt(place->second.dataOffset + offset, buffer, length) != length)
            throw CFileException(CFileException::endOfFile, -1, place->second.path.c_str());
    };
    try {
        std::vector<Par2Volume> volumes;
        if (options.recoveryCount != 0 && !PlanPar2Volumes(name, options, &volumes))
            return Fail("no such volumes");
        writer.WriteAll(out, name, volumes, source);
    } catch (const CFileException& e) {
        return Fail(e.ReportText());
    }
    return 0;
}

int Read(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Fail("read DIR NAME");
    CPar2Packets packets;
    for (const std::string& path : Par2FilesNamed(args[1], args[2])) {
        std::string error;
        if (!packets.AddFile(path, &error))
            return Fail(error);
    }
    for (const Par2ReadSet& read : packets.Sets()) {
        Out("set " + Par2IdHex(read.set.setId) + " " + std::to_string(read.set.sliceSize));
        for (const Par2FileEntry& file : read.set.files)
            Out("id " + Par2IdHex(file.id));
        for (const Par2FileEntry& file : read.set.files) {
            if (!file.described || !file.checksummed)
                continue;
            std::string line = "file " + file.name + " " + std::to_string(file.length) + " " + Par2IdHex(file.md5) +
                               " " + Par2IdHex(file.md5First16k);
            for (const Par2SliceChecksum& slice : file.slices)
                line += " " + Par2IdHex(slice.md5) + ":" + Hex32(slice.crc32);
            Out(line);
        }
        for (const Par2RecoverySlice& slice : read.set.recovery)
            Out("recovery " + std::to_string(slice.exponent) + " " + NamePart(slice.path));
        for (const std::string& line : read.Missing())
            Out("missing " + line);
    }
    const Par2ScanCounts& counts = packets.Counts();
    Out("packets " + std::to_string(counts.taken) + " refused " + std::to_string(counts.refused));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    if (!args.empty() && args[0] == "write")
        return Write(args);
    if (!args.empty() && args[0] == "read")
        return Read(args);
    return Fail("write or read");
}

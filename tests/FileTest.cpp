// The file layer: opens that fail quietly, errors that carry the right cause
// and name, no sharing, and a real full disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "framework/File.h"
#include "framework/FileException.h"
#include "tests/TestFiles.h"

namespace {

// Runs `operation` and gives the CFileException it throws.
template <class Operation>
CFileException Caught(Operation operation)
{
    try {
        operation();
    } catch (const CFileException& error) {
        return error;
    }
    ADD_FAILURE() << "no CFileException was thrown";
    return CFileException();
}

TEST(File, FailedOpenReturnsFalseAndFillsTheErrorObject)
{
    TempDir dir;
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open((dir / "missing.bin").c_str(), CFile::modeRead, &error));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.m_lOsError);
    EXPECT_EQ(dir / "missing.bin", error.m_strFileName);

    EXPECT_FALSE(file.Open((dir / "no-dir\\x.bin").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(CFileException::badPath, error.m_cause);
}

TEST(File, OperationsOnAFileThatDidNotOpen)
{
    TempDir dir;
    std::string path = dir / "missing.bin";
    CFile file;
    file.Open(path.c_str(), CFile::modeRead);
    char byte = 0;

    // Every error names the file, so that no report speaks of an unnamed one.
    struct Case {
        const char* what;
        CFileException error;
    } cases[] = {
        {"length", Caught([&] { file.GetLength(); })},
        {"position", Caught([&] { file.GetPosition(); })},
        {"seek", Caught([&] { file.Seek(0, CFile::end); })},
        {"read", Caught([&] { file.Read(&byte, 1); })},
        {"write", Caught([&] { file.Write(&byte, 1); })},
        {"set length", Caught([&] { file.SetLength(0); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CFileException::fileNotFound, c.error.m_cause);
        EXPECT_EQ(ERROR_INVALID_HANDLE, c.error.m_lOsError);
        EXPECT_EQ(path, c.error.m_strFileName);
    }
    EXPECT_EQ(0u, file.Read(&byte, 0));  // a count of 0 asks nothing
    file.Write(&byte, 0);
    file.Close();  // closing what is not open does nothing
}

TEST(File, CreateEmptiesAndNoTruncateKeeps)
{
    TempDir dir;
    std::string path = dir / "data.bin";
    WriteFileText(path, "0123456789");

    CFile keep;
    ASSERT_TRUE(keep.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(10u, keep.GetLength());
    EXPECT_EQ(0u, keep.GetPosition());
    EXPECT_EQ(10u, keep.Seek(0, CFile::end));
    keep.Write("ab", 2);
    EXPECT_EQ(12u, keep.GetPosition());
    keep.Close();
    EXPECT_EQ("0123456789ab", ReadFileText(path));

    CFile created;
    ASSERT_TRUE(created.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(0u, created.GetLength());
    created.Close();
    EXPECT_EQ(0u, FileSize(path));

    CFile fresh;
    ASSERT_TRUE(fresh.Open((dir / "new.bin").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    fresh.Close();
    EXPECT_TRUE(FileExists(dir / "new.bin"));

    // A file made new, and one that is there but cannot be emptied: the
    // error is the one of the create over it, and the file stays as it was.
    CFile made;
    ASSERT_TRUE(made.Open((dir / "made.bin").c_str(), CFile::modeCreate | CFile::modeWrite));
    made.Write("xyz", 3);
    made.Close();
    EXPECT_EQ("xyz", ReadFileText(dir / "made.bin"));
    CFile reader;
    ASSERT_TRUE(reader.Open((dir / "made.bin").c_str(), CFile::modeRead));
    CFileException error;
    EXPECT_FALSE(made.Open((dir / "made.bin").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(CFileException::sharingViolation, error.m_cause);
    EXPECT_EQ(ERROR_SHARING_VIOLATION, error.m_lOsError);
    EXPECT_EQ(dir / "made.bin", error.m_strFileName);
    reader.Close();
    EXPECT_EQ("xyz", ReadFileText(dir / "made.bin"));
}

TEST(File, ReadGivesFewerBytesOnlyAtTheEnd)
{
    TempDir dir;
    std::string path = dir / "data.bin";
    WriteFileBytes(path, PatternBytes(1000, 1));
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    std::vector<unsigned char> buffer(600);
    EXPECT_EQ(600u, file.Read(buffer.data(), 600));
    EXPECT_EQ(600u, file.GetPosition());
    EXPECT_EQ(400u, file.Read(buffer.data(), 600));
    EXPECT_EQ(0u, file.Read(buffer.data(), 600));
    EXPECT_EQ(1000u, file.GetLength());
}

// Readers share a file with readers (a player, a second check); a file
// being written is its writer's alone, and nobody writes a file being read.
TEST(File, ReadersShareAndWritersDoNot)
{
    struct Case {
        const char* name;
        UINT first, second;
        bool secondOpens;
    } cases[] = {
        {"reader after reader", CFile::modeRead, CFile::modeRead, true},
        {"writer after reader", CFile::modeRead, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, false},
        {"reader after writer", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, CFile::modeRead, false},
        {"writer after writer", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite,
         CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, false},
        // A writer that shares with readers still shares with no writer.
        {"reader after a writer that shares reading",
         CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::modeShareRead, CFile::modeRead, false},
        {"writer after a writer that shares reading",
         CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::modeShareRead,
         CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, false},
    };
    TempDir dir;
    std::string path = dir / "data.bin";
    WriteFileText(path, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFile first;
        ASSERT_TRUE(first.Open(path.c_str(), c.first));
        CFile second;
        CFileException error;
        EXPECT_EQ(c.secondOpens, second.Open(path.c_str(), c.second, &error) != FALSE);
        if (!c.secondOpens) {
            EXPECT_EQ(CFileException::sharingViolation, error.m_cause);
            EXPECT_EQ(path, error.m_strFileName);
            first.Close();
            EXPECT_TRUE(second.Open(path.c_str(), c.second));
        }
    }
}

// A merge's output is written through one handle and read back through a
// second of its own, made from the first: it reads what the first wrote,
// at offsets, overlapped; nobody else opens the file to write it, and once
// both are closed the file can be renamed. A writer that shares with no
// reader gives no second handle, and the error names the file.
TEST(File, ASecondHandleReadsWhatTheWriterWrote)
{
    TempDir dir;
    std::string path = dir / "out.bin.tarv-part";
    std::vector<unsigned char> bytes = PatternBytes(3 * 65536 + 7, 21);
    CFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeShareRead));
    writer.WriteAt(0, bytes.data(), static_cast<UINT>(bytes.size()));

    CFile reader;
    reader.ReopenForReading(writer, CFile::modeOverlapped);
    EXPECT_EQ(path, reader.GetFilePath());
    EXPECT_EQ(bytes.size(), reader.GetLength());
    std::vector<unsigned char> got(bytes.size());
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] { EXPECT_EQ(65536u, reader.ReadAt(t * 65536, got.data() + t * 65536, 65536)); });
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_EQ(7u, reader.ReadAt(3 * 65536, got.data() + 3 * 65536, 64));
    EXPECT_EQ(bytes, got);

    CFile other;
    CFileException error;
    EXPECT_FALSE(other.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, &error));
    EXPECT_EQ(CFileException::sharingViolation, error.m_cause);
    // Written after the second handle was made: it reads that too.
    const unsigned char tail[3] = {1, 2, 3};
    writer.WriteAt(bytes.size(), tail, 3);
    unsigned char last[3] = {};
    EXPECT_EQ(3u, reader.ReadAt(bytes.size(), last, 3));
    EXPECT_EQ(std::vector<unsigned char>(tail, tail + 3), std::vector<unsigned char>(last, last + 3));

    reader.Close();
    writer.Close();
    std::string named = dir / "out.bin";
    EXPECT_TRUE(MoveFileExW(Wide(path).c_str(), Wide(named).c_str(), 0)) << GetLastError();

    CFile alone;
    ASSERT_TRUE(alone.Open(named.c_str(), CFile::modeWrite));
    error = Caught([&] { reader.ReopenForReading(alone, 0); });
    EXPECT_EQ(CFileException::sharingViolation, error.m_cause);
    EXPECT_EQ(named, error.m_strFileName);
    EXPECT_FALSE(reader.IsOpen());
}

TEST(File, OpenOrThrowNamesTheFileAndTheCause)
{
    TempDir dir;
    std::string missing = dir / "missing.bin";
    CFile file;
    CFileException error = Caught([&] { file.OpenOrThrow(missing.c_str(), CFile::modeRead); });
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    EXPECT_EQ(missing, error.m_strFileName);
    EXPECT_FALSE(file.IsOpen());

    std::string path = dir / "data.bin";
    WriteFileText(path, "abc");
    file.OpenOrThrow(path.c_str(), CFile::modeRead);
    EXPECT_EQ(3u, file.GetLength());
}

TEST(File, SetLengthCutsTheFileAndKeepsThePosition)
{
    TempDir dir;
    std::string path = dir / "data.bin";
    WriteFileText(path, "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    file.Seek(0, CFile::end);
    file.SetLength(4);
    EXPECT_EQ(4u, file.GetLength());
    EXPECT_EQ(10u, file.GetPosition());
    file.Close();
    EXPECT_EQ("0123", ReadFileText(path));
}

// Several threads write their own ranges of one file at once, each at its
// offset, as the lanes of a merge do; what they wrote reads back in place.
TEST(File, PositionedWritesOfSeveralThreadsAtOnce)
{
    TempDir dir;
    std::string path = dir / "lanes.bin";
    const UINT block = 64 * 1024;
    const int threads = 8, blocksEach = 16;
    std::vector<unsigned char> bytes = PatternBytes(static_cast<size_t>(block) * threads * blocksEach, 13);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeOverlapped));
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            // Thread t writes its blocks from the far end back, so that the
            // file grows out of order.
            for (int b = blocksEach - 1; b >= 0; --b) {
                size_t at = (static_cast<size_t>(b) * threads + t) * block;
                file.WriteAt(at, bytes.data() + at, block);
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(bytes.size(), file.GetLength());
    file.SetLength(3 * block + 5);
    file.Close();
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 3 * block + 5), ReadFileBytes(path));

    // A read at an offset reads there, whatever the position; past the end
    // it reads nothing.
    CFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), CFile::modeRead));
    unsigned char got[8];
    reader.Seek(2 * block, CFile::begin);
    EXPECT_EQ(8u, reader.ReadAt(block, got, 8));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + block, bytes.begin() + block + 8),
              std::vector<unsigned char>(got, got + 8));
    EXPECT_EQ(5u, reader.ReadAt(3 * block, got, 8));
    EXPECT_EQ(0u, reader.ReadAt(3 * block + 5, got, 8));
    EXPECT_EQ(0u, reader.ReadAt(1ull << 40, got, 8));
}

// One handle of a merge's output: lanes write their ranges at once while
// the joined file's digest reads back, on threads of its own, what was
// written before. Each call waits for its own end, not another's: every
// write lands whole in its place, every read gives what was there, and the
// handle has an event per call under way, not one per block.
TEST(File, OverlappedWritesAndReadsBackOfSeveralThreadsOnOneHandle)
{
    TempDir dir;
    std::string path = dir / "joined.bin";
    const UINT block = 64 * 1024;
    const int writers = 6, readers = 2, blocksEach = 24;
    const size_t written = static_cast<size_t>(block) * writers * blocksEach;
    std::vector<unsigned char> bytes = PatternBytes(2 * written, 29);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeOverlapped |
                                            CFile::modeReadBack));
    // The first half is there before the threads start; they write the
    // second half and read the first back.
    for (size_t at = 0; at < written; at += block)
        file.WriteAt(at, bytes.data() + at, block);
    EXPECT_EQ(1u, file.OverlappedEventCount());

    std::vector<std::string> faults(writers + readers);
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t) {
        threads.emplace_back([&, t] {
            for (int b = 0; b < blocksEach; ++b) {
                size_t at = written + (static_cast<size_t>(b) * writers + t) * block;
                try {
                    file.WriteAt(at, bytes.data() + at, block);
                } catch (...) {
                    faults[t] = "a write at " + std::to_string(at) + " failed";
                    return;
                }
            }
        });
    }
    for (int r = 0; r < readers; ++r) {
        threads.emplace_back([&, r] {
            std::vector<unsigned char> got(block);
            for (int round = 0; round < 3; ++round) {
                for (size_t at = r * block; at < written; at += readers * block) {
                    UINT n = file.ReadAt(at, got.data(), block);
                    if (n != block || !std::equal(got.begin(), got.end(), bytes.begin() + at)) {
                        faults[writers + r] = "the read at " + std::to_string(at) + " gave " +
                                              std::to_string(n) + " bytes, not those written";
                        return;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& fault : faults)
        EXPECT_EQ("", fault);
    size_t events = file.OverlappedEventCount();
    EXPECT_GE(events, 1u);
    EXPECT_LE(events, static_cast<size_t>(writers + readers));
    file.Close();
    EXPECT_EQ(0u, file.OverlappedEventCount());
    EXPECT_EQ(bytes, ReadFileBytes(path));
}

// An ordinary handle takes its offsets as its position: several threads
// writing and then reading their own blocks through one handle each, at
// once, each from the far end back, must still find every call at its own
// offset and whole.
TEST(File, PositionedCallsOfSeveralThreadsOnOneOrdinaryHandle)
{
    TempDir dir;
    std::string path = dir / "ordinary.bin";
    const UINT block = 4096 + 5;
    const int threads = 8, blocksEach = 200;
    std::vector<unsigned char> bytes = PatternBytes(static_cast<size_t>(block) * threads * blocksEach, 31);
    auto blockAt = [&](int t, int b) { return (static_cast<size_t>(b) * threads + t) * block; };
    CFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int b = blocksEach - 1; b >= 0; --b)
                writer.WriteAt(blockAt(t, b), bytes.data() + blockAt(t, b), block);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
    writer.Close();
    ASSERT_EQ(bytes, ReadFileBytes(path));

    CFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), CFile::modeRead));
    std::vector<std::string> faults(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<unsigned char> got(block);
            for (int b = blocksEach - 1; b >= 0; --b) {
                UINT n = reader.ReadAt(blockAt(t, b), got.data(), block);
                if (n != block || !std::equal(got.begin(), got.end(), bytes.begin() + blockAt(t, b))) {
                    faults[t] = "the read at " + std::to_string(blockAt(t, b)) + " gave other bytes";
                    return;
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (const std::string& fault : faults)
        EXPECT_EQ("", fault);
}

// A pipe has no offsets: a read at any offset gives what comes next, and a
// write at any offset goes on after what was written.
TEST(File, APipeIsReadAndWrittenInItsOwnOrder)
{
    const wchar_t name[] = L"\\\\.\\pipe\\tarvell-file-test";
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                     nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    CFile client;
    ASSERT_TRUE(client.Open(Utf8(std::wstring(name)).c_str(), CFile::modeWrite));
    ConnectNamedPipe(server, nullptr);  // the client is there: ERROR_PIPE_CONNECTED
    client.WriteAt(1000, "abc", 3);
    client.WriteAt(0, "de", 2);
    char got[8] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(server, got, 5, &n, nullptr));
    EXPECT_EQ("abcde", std::string(got, n));
    client.Close();
    CloseHandle(server);

    server = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    CFile reader;
    ASSERT_TRUE(reader.Open(Utf8(std::wstring(name)).c_str(), CFile::modeRead));
    ConnectNamedPipe(server, nullptr);
    ASSERT_TRUE(WriteFile(server, "fghij", 5, &n, nullptr));
    EXPECT_EQ(2u, reader.ReadAt(77, got, 2));
    EXPECT_EQ(3u, reader.ReadAt(0, got + 2, 3));
    EXPECT_EQ("fghij", std::string(got, 5));
    reader.Close();
    CloseHandle(server);
}

// A block of several megabytes goes to the system in parts: whole and in
// its place, through either kind of handle, also where it ends past the
// last part by a few bytes.
TEST(File, ABlockLargerThanAPartIsWrittenWholeAtItsOffset)
{
    TempDir dir;
    const struct {
        const char* name;
        UINT flags;
    } handles[] = {
        {"ordinary", 0},
        {"overlapped", CFile::modeOverlapped},
    };
    const UINT sizes[] = {(1u << 20) - 1, 1u << 20, (3u << 20) + 5};
    for (const auto& handle : handles) {
        for (UINT size : sizes) {
            SCOPED_TRACE(std::string(handle.name) + ", " + std::to_string(size) + " bytes");
            std::string path = dir / "parts.bin";
            std::vector<unsigned char> bytes = PatternBytes(size, size);
            CFile file;
            ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | handle.flags));
            file.WriteAt(7, "head", 4);
            file.WriteAt(11, bytes.data(), size);
            file.Close();
            std::vector<unsigned char> written = ReadFileBytes(path);
            ASSERT_EQ(11u + size, written.size());
            EXPECT_EQ("head", std::string(written.begin() + 7, written.begin() + 11));
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.begin() + 11));
        }
    }
}

// A handle that is not overlapped waits on nothing of its own.
TEST(File, OnlyAnOverlappedHandleHasEvents)
{
    TempDir dir;
    std::string path = dir / "plain.bin";
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    for (int i = 0; i < 4; ++i)
        file.WriteAt(static_cast<ULONGLONG>(i) * 3, "abc", 3);
    EXPECT_EQ(0u, file.OverlappedEventCount());
    file.Close();
    EXPECT_EQ("abcabcabcabc", ReadFileText(path));
}

TEST(File, DestructorClosesTheFile)
{
    TempDir dir;
    std::string path = dir / "data.bin";
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.Write("abc", 3);
    }
    CFile again;
    EXPECT_TRUE(again.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(3u, again.GetLength());
}

TEST(File, LengthsBeyondFourGigabytes)
{
    TempDir dir;
    std::string path = dir / "sparse.bin";
    const LONGLONG size = (5LL << 30) + 3;
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.Seek(size - 1, CFile::begin);
        file.Write("z", 1);
        EXPECT_EQ(static_cast<ULONGLONG>(size), file.GetPosition());
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(static_cast<ULONGLONG>(size), file.GetLength());
    EXPECT_EQ(static_cast<ULONGLONG>(size - 1), file.Seek(-1, CFile::end));
    char c = 0;
    EXPECT_EQ(1u, file.Read(&c, 1));
    EXPECT_EQ('z', c);
}

TEST(File, AFullDiskFailsTheWriteWithTheFullPath)
{
    ScratchDir dir("U:\\", "file-full");
    if (!dir.Ok() || FreeBytes("U:\\") > (2u << 20))
        GTEST_SKIP() << "drive U: is not the 1 MiB test disk";
    std::string path = dir.Path() + "\\big.bin";
    std::vector<unsigned char> block = PatternBytes(256 * 1024, 2);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CFileException error = Caught([&] {
        for (int i = 0; i < 16; ++i)
            file.Write(block.data(), static_cast<UINT>(block.size()));
    });
    EXPECT_EQ(CFileException::diskFull, error.m_cause);
    EXPECT_EQ(path, error.m_strFileName);

    // A block of several parts, larger than the whole disk: the first part
    // that does not fit fails it, as a full disk.
    file.Close();
    DeleteFileW(Wide(path).c_str());
    std::vector<unsigned char> large = PatternBytes(3 << 20, 3);
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    error = Caught([&] { file.WriteAt(0, large.data(), static_cast<UINT>(large.size())); });
    EXPECT_EQ(CFileException::diskFull, error.m_cause);
    EXPECT_EQ(path, error.m_strFileName);
}

// The system refuses a directory as access denied; the report says what it is.
TEST(File, ADirectoryCannotBeOpenedAsAFile)
{
    TempDir dir;
    for (UINT flags : {static_cast<UINT>(CFile::modeRead),
                       static_cast<UINT>(CFile::modeCreate | CFile::modeWrite),
                       static_cast<UINT>(CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)}) {
        SCOPED_TRACE(flags);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(dir.Path().c_str(), flags, &error));
        EXPECT_EQ(CFileException::isDirectory, error.m_cause);
        EXPECT_EQ(dir.Path(), error.m_strFileName);
    }
}

}  // namespace

#include "pieces/DigestFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <windows.h>

#include "framework/SystemPath.h"
#include "framework/Utf8.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerHex(const std::string& line, size_t at, size_t length)
{
    std::string hex = line.substr(at, length);
    for (char& c : hex)
        c = LowerAscii(c);
    return hex;
}

bool KindOfHexLength(size_t length, DigestKind* kind)
{
    for (DigestKind k : {DigestKind::md5, DigestKind::sha1, DigestKind::sha256, DigestKind::sha512}) {
        if (HexLengthOf(k) == length) {
            *kind = k;
            return true;
        }
    }
    return false;
}

// The tags are matched in the tools' own letter case; "md5 (x) = ..." is
// no line that any of them writes or reads.
bool KindOfTag(const std::string& tag, DigestKind* kind)
{
    for (DigestKind k : {DigestKind::md5, DigestKind::sha1, DigestKind::sha256, DigestKind::sha512}) {
        if (tag == NameOf(k)) {
            *kind = k;
            return true;
        }
    }
    return false;
}

// A parsed line before its name is unescaped and decoded.
struct RawLine {
    DigestKind kind;
    std::string hex;
    std::string name;  // the line's bytes
};

// "<hex> <mode><name>", the mode being ' ' (text) or '*' (binary). The
// tools always write the mode; a line of one blank alone before the name,
// or a tab for the blank, as some hand-made files have, is read too (as
// md5sum -c does). The name is everything after the mode to the line's
// end: a name that ends in blanks is written with them, and the tools read
// them back as part of it.
bool ParsePlainLine(const std::string& line, size_t at, RawLine* raw)
{
    size_t digits = 0;
    while (at + digits < line.size() && IsHexDigit(line[at + digits]))
        ++digits;
    if (!KindOfHexLength(digits, &raw->kind) || at + digits == line.size() || !IsBlank(line[at + digits]))
        return false;
    size_t name = at + digits + 1;
    if (name < line.size() && (line[name] == ' ' || line[name] == '*'))
        ++name;
    raw->hex = LowerHex(line, at, digits);
    raw->name = line.substr(name);
    return true;
}

// "<TAG> (<name>) = <hex>", and OpenSSL's "<TAG>(<name>)= <hex>". The name
// may itself hold ") = " or parentheses, so its end is found from the
// line's end: the hex, " = ", ')'. Blanks after the hex, which no tool
// writes but an editor may leave, are no part of anything and are passed
// over.
bool ParseTaggedLine(const std::string& line, size_t at, RawLine* raw)
{
    size_t tagEnd = at;
    while (tagEnd < line.size() && !IsBlank(line[tagEnd]) && line[tagEnd] != '(')
        ++tagEnd;
    if (!KindOfTag(line.substr(at, tagEnd - at), &raw->kind))
        return false;
    size_t open = tagEnd < line.size() && line[tagEnd] == ' ' ? tagEnd + 1 : tagEnd;
    if (open >= line.size() || line[open] != '(')
        return false;
    size_t nameStart = open + 1;

    size_t end = line.size();
    while (end > nameStart && IsBlank(line[end - 1]))
        --end;
    size_t hexStart = end;
    while (hexStart > nameStart && IsHexDigit(line[hexStart - 1]))
        --hexStart;
    // A tag whose hex is not of its length is damage, not some other kind.
    if (end - hexStart != HexLengthOf(raw->kind))
        return false;
    size_t p = hexStart;
    if (p > nameStart && line[p - 1] == ' ')
        --p;
    if (p == nameStart || line[p - 1] != '=')
        return false;
    --p;
    if (p > nameStart && line[p - 1] == ' ')
        --p;
    if (p == nameStart || line[p - 1] != ')')
        return false;
    raw->hex = LowerHex(line, hexStart, end - hexStart);
    raw->name = line.substr(nameStart, p - 1 - nameStart);
    return true;
}

// A line that has the shape of a digest line and names a file, but whose
// digest is none of the four kinds or is damaged: "<token> <mode><name>",
// the token 8 or more letters and digits, or "<TAG> (<name>) = <anything>".
// Such a line still says that the file belongs to what the check file
// describes, so it is kept, with no digest: a piece that only it names is
// then a piece without a digest, never a piece that is not there.
bool ParseUnusableLine(const std::string& line, size_t at, RawLine* raw)
{
    auto isWordChar = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    raw->kind = DigestKind::md5;
    raw->hex.clear();
    size_t word = at;
    while (word < line.size() && (isWordChar(line[word]) || line[word] == '-'))
        ++word;
    if (word == at)
        return false;
    // The tagged shape: the name runs to the last ")" before a "=".
    size_t open = word < line.size() && line[word] == ' ' ? word + 1 : word;
    if (open < line.size() && line[open] == '(') {
        size_t equals = line.rfind('=');
        size_t close = equals != std::string::npos && equals > open ? line.rfind(')', equals) : std::string::npos;
        if (close == std::string::npos || close <= open + 1 || line.find_first_not_of(' ', close + 1) != equals)
            return false;
        raw->name = line.substr(open + 1, close - open - 1);
        return true;
    }
    bool alphanumeric = line.find('-', at) >= word;
    if (!alphanumeric || word - at < 8 || word == line.size() || !IsBlank(line[word]))
        return false;
    size_t name = word + 1;
    if (name < line.size() && (line[name] == ' ' || line[name] == '*'))
        ++name;
    raw->name = line.substr(name);
    return true;
}

// The three escapes the tools write; any other (or a backslash at the end)
// makes the line no digest line, as it does for md5sum -c.
bool Unescape(const std::string& escaped, std::string* name)
{
    name->clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name->push_back(escaped[i]);
            continue;
        }
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\':
            name->push_back('\\');
            break;
        case 'n':
            name->push_back('\n');
            break;
        case 'r':
            name->push_back('\r');
            break;
        default:
            return false;
        }
    }
    return true;
}

// One line, without its line end, as a digest line; false when it is none.
bool ParseDigestLine(const std::string& line, DigestLine* digest)
{
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    bool escaped = at < line.size() && line[at] == '\\';
    if (escaped)
        ++at;
    RawLine raw;
    if (!ParsePlainLine(line, at, &raw) && !ParseTaggedLine(line, at, &raw) && !ParseUnusableLine(line, at, &raw))
        return false;
    // The escapes are undone on the bytes, before the name is decoded: a
    // byte 0x5C that the tools doubled may be the second byte of a code
    // page 950 character (功 is A5 5C).
    std::string bytes;
    if (escaped) {
        if (!Unescape(raw.name, &bytes))
            return false;
    } else {
        bytes.swap(raw.name);
    }
    if (bytes.empty())
        return false;
    // Linux writes UTF-8; a Windows tool in Taiwan writes code page 950.
    if (IsValidUtf8(bytes.data(), bytes.size()))
        digest->name.swap(bytes);
    else if (!DecodeCodePage(950, bytes, &digest->name))
        return false;
    digest->kind = raw.kind;
    digest->hex.swap(raw.hex);
    return true;
}

unsigned long OsErrorOr(unsigned long fallback)
{
    if (_doserrno != 0)
        return static_cast<unsigned long>(_doserrno);
    DWORD last = GetLastError();
    return last != 0 ? last : fallback;
}

// Reads the lines of `stream` one by one; false with notText as soon as the
// file shows it is no check file, false with notOpened when a read fails.
class CDigestReader {
public:
    explicit CDigestReader(std::vector<DigestLine>* lines) : m_lines(lines) {}

    // Takes the next `size` bytes of the file.
    bool Take(const char* data, size_t size)
    {
        if (std::memchr(data, '\0', size) != nullptr)
            return false;
        while (size > 0) {
            const char* lf = static_cast<const char*>(std::memchr(data, '\n', size));
            size_t part = lf != nullptr ? static_cast<size_t>(lf - data) : size;
            // One byte more than the limit for the CR before the LF.
            if (m_line.size() + part > kDigestLineLimit + 1)
                return false;
            m_line.append(data, part);
            m_pending = true;
            if (lf == nullptr)
                return true;
            if (!EndLine())
                return false;
            data += part + 1;
            size -= part + 1;
        }
        return true;
    }

    // The last line, when the file does not end in a line end.
    bool Finish() { return !m_pending || EndLine(); }

private:
    bool EndLine()
    {
        m_pending = false;
        if (++m_number > kDigestFileLineLimit)
            return false;
        // A CR before the LF is the line end of a file written on Windows,
        // never part of the name (the tools write a CR in a name as "\r").
        if (!m_line.empty() && m_line.back() == '\r')
            m_line.pop_back();
        if (m_line.size() > kDigestLineLimit)
            return false;
        if (m_number == 1 && m_line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_line.erase(0, 3);
        DigestLine digest;
        if (ParseDigestLine(m_line, &digest)) {
            digest.lineNumber = static_cast<int>(m_number);
            m_lines->push_back(std::move(digest));
        }
        m_line.clear();
        return true;
    }

    std::vector<DigestLine>* m_lines;
    std::string m_line;
    size_t m_number = 0;
    bool m_pending = false;  // bytes of a line whose end has not come yet
};

}  // namespace

DigestFileStatus ReadDigestFile(const std::string& path, std::vector<DigestLine>* lines,
                                unsigned long* osError)
{
    unsigned long unused = 0;
    if (osError == nullptr)
        osError = &unused;
    *osError = 0;
    lines->clear();
    _doserrno = 0;
    SetLastError(0);
    FILE* stream = _wfopen(SystemPath(path).c_str(), L"rb");
    if (stream == nullptr) {
        *osError = OsErrorOr(ERROR_OPEN_FAILED);
        return DigestFileStatus::notOpened;
    }
    DigestFileStatus status = DigestFileStatus::ok;
    try {
        CDigestReader reader(lines);
        std::vector<char> block(64 * 1024);
        size_t got;
        bool text = true;
        while (text && (got = std::fread(block.data(), 1, block.size(), stream)) > 0)
            text = reader.Take(block.data(), got);
        if (text && std::ferror(stream)) {
            *osError = OsErrorOr(ERROR_READ_FAULT);
            status = DigestFileStatus::notOpened;
        } else if (!text || !reader.Finish()) {
            status = DigestFileStatus::notText;
        }
    } catch (const std::bad_alloc&) {
        // Lines that do not fit in memory are no check file that people
        // publish; nothing of it is used, as for any other such file.
        status = DigestFileStatus::notText;
    }
    std::fclose(stream);
    if (status != DigestFileStatus::ok)
        std::vector<DigestLine>().swap(*lines);
    return status;
}

bool IsDigestFileName(const std::string& fileName)
{
    std::string lower = fileName;
    for (char& c : lower)
        c = LowerAscii(c);
    for (const char* whole : {"md5sums", "sha1sums", "sha256sums", "sha512sums"})
        if (lower == whole)
            return true;
    for (const char* ext : {".md5", ".sha1", ".sha256", ".sha512"}) {
        size_t length = std::strlen(ext);
        if (lower.size() > length && lower.compare(lower.size() - length, length, ext) == 0)
            return true;
    }
    return false;
}

std::string NameInCheckFileFolder(const std::string& name)
{
    size_t at = 0;
    while (name.compare(at, 2, "./") == 0 || name.compare(at, 2, ".\\") == 0)
        at += 2;
    std::string rest = name.substr(at);
    return rest.find_first_of("/\\") == std::string::npos ? rest : std::string();
}

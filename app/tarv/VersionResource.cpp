#include "app/tarv/VersionResource.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/Utf8.h"

namespace {

// One node of the block: its length (children included), the length of its
// value, whether that value is text, and its key, the node's name; its
// value and its children each begin at a multiple of four bytes from the
// block's start.
struct Node {
    size_t end = 0;
    std::wstring key;
    size_t value = 0;       // where the value begins
    size_t valueBytes = 0;  // as the node gives it
    size_t children = 0;    // where the first child begins
};

size_t Aligned(size_t offset)
{
    return (offset + 3) & ~static_cast<size_t>(3);
}

class Block {
public:
    Block(const void* data, size_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}

    bool ReadNode(size_t at, size_t limit, Node* node) const
    {
        uint16_t length = 0, valueLength = 0, type = 0;
        if (!Word(at, limit, &length) || !Word(at + 2, limit, &valueLength) || !Word(at + 4, limit, &type) ||
            length < 6 || at + length > limit)
            return false;
        node->end = at + length;
        node->key.clear();
        size_t p = at + 6;
        for (uint16_t c = 0; Word(p, node->end, &c) && c != 0; p += 2)
            node->key.push_back(static_cast<wchar_t>(c));
        node->value = Aligned(p + 2);
        // A text value counts its characters, a binary one its bytes.
        node->valueBytes = type == 1 ? valueLength * 2u : valueLength;
        node->children = Aligned(node->value + node->valueBytes);
        return p + 2 <= node->end;
    }

    // The child of `parent` named `key`, when there is one.
    bool Child(const Node& parent, const wchar_t* key, Node* child) const
    {
        for (size_t at = parent.children; at + 6 <= parent.end; at = Aligned(child->end)) {
            if (!ReadNode(at, parent.end, child))
                return false;
            if (child->key == key)
                return true;
        }
        return false;
    }

    bool FirstChild(const Node& parent, Node* child) const
    {
        return parent.children + 6 <= parent.end && ReadNode(parent.children, parent.end, child);
    }

    // A text value, to its first NUL and never past its node, whatever
    // unit its length is given in.
    std::wstring Text(const Node& node) const
    {
        std::wstring text;
        for (uint16_t c = 0; Word(node.value + 2 * text.size(), node.end, &c) && c != 0;)
            text.push_back(static_cast<wchar_t>(c));
        return text;
    }

    bool Dword(size_t at, size_t limit, uint32_t* value) const
    {
        if (at + 4 > limit || at + 4 > m_size)
            return false;
        std::memcpy(value, m_data + at, 4);
        return true;
    }

private:
    bool Word(size_t at, size_t limit, uint16_t* value) const
    {
        if (at + 2 > limit || at + 2 > m_size)
            return false;
        std::memcpy(value, m_data + at, 2);
        return true;
    }

    const unsigned char* m_data;
    size_t m_size;
};

}  // namespace

bool ParseVersionBlock(const void* data, size_t size, VersionFacts* facts)
{
    Block block(data, size);
    Node root;
    if (!block.ReadNode(0, size, &root) || root.key != L"VS_VERSION_INFO" || root.valueBytes < 52)
        return false;
    // VS_FIXEDFILEINFO: its signature, then the version of its structure,
    // then the file version's high and low halves.
    uint32_t signature = 0, high = 0, low = 0;
    if (!block.Dword(root.value, root.end, &signature) || signature != 0xFEEF04BDu ||
        !block.Dword(root.value + 8, root.end, &high) || !block.Dword(root.value + 12, root.end, &low))
        return false;
    char version[48];
    std::snprintf(version, sizeof version, "%u.%u.%u.%u", static_cast<unsigned>(high >> 16),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 16),
                  static_cast<unsigned>(low & 0xFFFF));
    Node strings, table, name;
    if (!block.Child(root, L"StringFileInfo", &strings) || !block.FirstChild(strings, &table) ||
        !block.Child(table, L"ProductName", &name))
        return false;
    facts->fileVersion = version;
    facts->productName = Utf8(block.Text(name));
    return !facts->productName.empty();
}

bool ReadVersionResource(HMODULE module, VersionFacts* facts)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));  // RT_VERSION
    if (found == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    return data != nullptr && ParseVersionBlock(data, SizeofResource(module, found), facts);
}

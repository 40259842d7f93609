/*
 * Parses a dialog template from the process's resources into a Template, and reads the text and
 * class of live windows. ReadDialogTemplate hands the locked bytes to a TemplateReader, which
 * takes the fields strictly in stored order. Its field readers share the offset m_at and the flag
 * m_ok: the first read past the end clears the flag, and later reads then give zeros and empty
 * strings, so Read can test for failure late.
 */
#include "tests/DialogTemplate.h"

namespace {

// Reads a DLGTEMPLATE or a DLGTEMPLATEEX, and their items, field by field.
class TemplateReader {
public:
    TemplateReader(const BYTE* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool Read(Template* t)
    {
        // Bytes 2 and 3 are the signature 0xFFFF of an extended template; in a plain one they are
        // the high half of the style.
        t->extended = m_size >= 4 && m_bytes[2] == 0xFF && m_bytes[3] == 0xFF;
        if (t->extended) {
            t->dlgVer = Word();
            t->signature = Word();
            t->helpId = Dword();
            t->exStyle = Dword();
            t->style = Dword();
        } else {
            // The plain form stores the style first, the extended form the extended style first;
            // the items below differ in the same way.
            t->style = Dword();
            t->exStyle = Dword();
        }
        t->itemCount = Word();
        t->x = Short();
        t->y = Short();
        t->cx = Short();
        t->cy = Short();
        t->menu = NameOrOrd();
        t->windowClass = NameOrOrd();
        t->title = String();
        if (t->style & (DS_SETFONT | DS_SHELLFONT)) {
            t->pointSize = Word();
            if (t->extended) {
                t->weight = Word();
                t->italic = Byte();
                t->charset = Byte();
            }
            t->typeface = String();
        }
        for (WORD i = 0; i < t->itemCount && m_ok; ++i) {
            // Items start on 4-byte boundaries counted from the template's start: an offset of 30
            // moves to 32, and 32 stays.
            Align4();
            TemplateItem item;
            if (t->extended) {
                item.helpId = Dword();
                item.exStyle = Dword();
                item.style = Dword();
            } else {
                item.style = Dword();
                item.exStyle = Dword();
            }
            item.x = Short();
            item.y = Short();
            item.cx = Short();
            item.cy = Short();
            item.id = t->extended ? Dword() : Word();
            item.windowClass = NameOrOrd();
            item.title = NameOrOrd();
            m_at += Word();  // creation data
            t->items.push_back(item);
        }
        // Skipping creation data moves m_at without a check, so a count in the last item that runs
        // past the end shows only in this comparison.
        return m_ok && m_at <= m_size;
    }

private:
    bool Has(size_t n)
    {
        // Nothing sets m_ok back to true, so one short read spoils the whole parse.
        if (m_at + n > m_size)
            m_ok = false;
        return m_ok;
    }
    BYTE Byte() { return Has(1) ? m_bytes[m_at++] : 0; }
    WORD Word()
    {
        if (!Has(2))
            return 0;
        WORD w = static_cast<WORD>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
        m_at += 2;
        return w;
    }
    short Short() { return static_cast<short>(Word()); }
    DWORD Dword()
    {
        // The low half is read in a statement of its own, because the order of two calls within
        // one expression is not fixed.
        DWORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    std::wstring String()
    {
        std::wstring s;
        while (m_ok) {
            WORD c = Word();
            if (c == 0)
                break;
            s += static_cast<wchar_t>(c);
        }
        return s;
    }
    NameOrOrdinal NameOrOrd()
    {
        NameOrOrdinal field;
        // 0xFFFF announces an ordinal in the next word; anything else is the first character of a
        // name, and a zero word is an empty name.
        if (Has(2) && m_bytes[m_at] == 0xFF && m_bytes[m_at + 1] == 0xFF) {
            Word();
            field.ordinal = Word();
        } else {
            field.name = String();
        }
        return field;
    }
    void Align4() { m_at = (m_at + 3) & ~static_cast<size_t>(3); }

    const BYTE* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

}  // namespace

bool ReadDialogTemplate(int id, Template* t)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
    if (found == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (bytes == nullptr)
        return false;
    // The reader points straight into the resource, which stays in memory with its module, so
    // there is nothing to free.
    return TemplateReader(bytes, SizeofResource(module, found)).Read(t);
}

std::string ItemClass(const NameOrOrdinal& c)
{
    switch (c.ordinal) {
    case 0x0080: return "Button";
    case 0x0081: return "Edit";
    case 0x0082: return "Static";
    case 0x0083: return "ListBox";
    case 0x0084: return "ScrollBar";
    case 0x0085: return "ComboBox";
    case 0:
        break;
    default:
        return "#" + std::to_string(c.ordinal);
    }
    char name[256] = "";
    WideCharToMultiByte(CP_ACP, 0, c.name.c_str(), -1, name, sizeof name, nullptr, nullptr);
    return name;
}

INT_PTR CALLBACK DoNothing(HWND, UINT, WPARAM, LPARAM)
{
    // FALSE leaves each message to the dialog manager's default handling.
    return FALSE;
}

std::string AnsiText(HWND wnd)
{
    // An ANSI reader of the control gets code page 950 bytes; read back as
    // text they must be the template's characters.
    char bytes[512] = "";
    GetWindowTextA(wnd, bytes, sizeof bytes);
    std::string text;
    if (!DecodeCodePage(950, bytes, &text))
        return std::string("(not code page 950) ") + bytes;
    return text;
}

std::string ClassName(HWND wnd)
{
    char name[256] = "";
    GetClassNameA(wnd, name, sizeof name);
    return name;
}



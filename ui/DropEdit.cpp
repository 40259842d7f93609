#include "ui/DropEdit.h"

#include <shellapi.h>

#include <string>

#include "framework/MessageMap.h"
#include "framework/Utf8.h"

const CMessageMap* CDropEdit::GetMessageMap() const
{
    static const CMessageEntry kEntries[] = {
        OnMessage(WM_DROPFILES, &HandleDropFiles<CDropEdit, &CDropEdit::OnDropFiles>),
    };
    static const CMessageMap kMap(kEntries, CEdit::GetMessageMap());
    return &kMap;
}

void CDropEdit::OnDropFiles(HDROP drop)
{
    // The whole name, however long: a field refuses a path that is too long
    // when it is used, never by cutting it short here.
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    length = DragQueryFileW(drop, 0, &name[0], length + 1);
    name.resize(length);
    // Setting the text tells the parent (EN_CHANGE), as typing does.
    SetWindowText(Utf8(name).c_str());
    Default(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    DragFinish(drop);  // the receiver of a drop releases it
}

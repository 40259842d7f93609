#include "ui/DropEdit.h"

#include <shellapi.h>

const CMessageEntry<CDropEdit> CDropEdit::kMessageMap[] = {
    OnMessage(WM_DROPFILES, &HandleDropFiles<CDropEdit, &CDropEdit::OnDropFiles>),
};

bool CDropEdit::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return DispatchMessageMap(*this, kMessageMap, message, wParam, lParam, result);
}

void CDropEdit::OnDropFiles(HDROP drop)
{
    char name[512] = "";
    DragQueryFileA(drop, 0, name, sizeof name);
    // Setting the text tells the parent (EN_CHANGE), as typing does.
    SetWindowText(name);
    Default(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    DragFinish(drop);  // the receiver of a drop releases it
}

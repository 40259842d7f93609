#pragma once
#include "framework/Edit.h"
#include "framework/MessageMap.h"

// An edit field that takes the path of a file dropped on it (the first of
// several). Its template gives it WS_EX_ACCEPTFILES.
class CDropEdit : public CEdit {
public:
    ~CDropEdit() override {}
    void OnDropFiles(HDROP drop);

protected:
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    static const CMessageEntry<CDropEdit> kMessageMap[];
};

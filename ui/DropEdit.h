#pragma once
#include "framework/Edit.h"

// An edit field that takes the path of a file dropped on it (the first of
// several). Its template gives it WS_EX_ACCEPTFILES.
class CDropEdit : public CEdit {
public:
    ~CDropEdit() override {}
    void OnDropFiles(HDROP drop);

protected:
    const CMessageMap* GetMessageMap() const override;
};

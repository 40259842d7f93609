#include "engine/TransferBuffer.h"

#include <new>

const char kNoBufferText[] = "記憶體不足, 無法配置 10 MB 的傳輸緩衝區.";

bool CTransferBuffer::Acquire(IJobHost& host)
{
    m_data.reset(new (std::nothrow) char[kSize]);
    if (m_data)
        return true;
    host.ShowMessageBox(kNoBufferText, IJobHost::MessageKind::report);
    return false;
}

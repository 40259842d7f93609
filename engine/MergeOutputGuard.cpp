#include "engine/MergeOutputGuard.h"

#include <windows.h>

#include "framework/FileException.h"
#include "framework/Utf8.h"

CMergeOutputGuard::~CMergeOutputGuard()
{
    if (m_complete || !m_opened)
        return;
    try {
        if (m_created && !m_anyPiece) {
            m_output.Close();
            DeleteFileW(Wide(m_path).c_str());
            m_removed = true;
        } else if (m_output.IsOpen()) {
            // Only what this merge wrote is touched.
            if (m_output.GetLength() > m_wholeEnd)
                m_output.SetLength(m_wholeEnd);
            m_output.Close();
        }
    } catch (const CFileException&) {
        // The ending has been reported; what cannot be tidied stays.
    }
}

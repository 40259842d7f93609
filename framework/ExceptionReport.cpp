// Kept apart from the exceptions themselves: a program that only writes
// their texts (the console) links no message box, and with it no user32.
#include "framework/FileException.h"
#include "framework/MessageBox.h"

int CException::ReportError(UINT type, UINT /*messageId*/) const
{
    // Room for the longest report: 511 units of at most 3 bytes each (a
    // pair of units takes 4).
    char text[4 * kFileErrorReportMax + 1];
    GetErrorMessage(text, sizeof text);
    return AfxMessageBox(text, type);
}

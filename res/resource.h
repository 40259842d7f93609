// Resource ids of Tarvell.exe, shared by the .rc files and the C++ sources.
// The numbers are kept stable: code, tests and templates refer to them.
#pragma once

// The "About" item that the main dialog adds to its system menu. System
// commands keep their low four bits clear, hence 0x0010.
#define IDM_ABOUTBOX        0x0010
#define IDS_ABOUTBOX        101

#define IDD_ABOUTBOX        100
#define IDD_MAIN            102
#define IDR_MAINFRAME       128
#define IDB_ABOUT           130
#define IDD_FILE_EXIST      134
#define IDD_NEXT_PIECE      135
#define IDD_MERGE_PROGRESS  136

// Controls of the main dialog.
#define IDC_SOURCE          1000
#define IDC_DEST            1001
// Not IDC_SIZE: <winuser.h> already names a cursor so.
#define IDC_PIECE_SIZE      1002
#define IDC_FILE_SIZE       1009
#define IDC_COUNT           1010
#define IDC_UNIT_MB         1011
#define IDC_UNIT_KB         1012
#define IDC_UNIT_BYTES      1013
#define IDC_PROGRESS        1015
#define IDC_INFO            1017
#define IDC_SPIN            1019
#define IDC_BROWSE_SOURCE   1020
#define IDC_BROWSE_DEST     1021
#define IDC_START           1022
#define IDC_STATUS          1023
#define IDC_MODE_SPLIT      1028
#define IDC_MODE_MERGE      1030
#define IDC_PIECES          1031
#define IDC_DEST_LABEL      1032
#define IDC_MD5_CHECK       1036

// Controls of the merge's dialogs: the "file exists" question, the prompt for
// the next piece and the merge progress window.
#define IDC_OVERWRITE       1033
#define IDC_APPEND          3
#define IDC_EXIST_TEXT      1034
#define IDC_NEXT_PATH       1035
#define IDC_LOG             1037

#ifndef IDC_STATIC
#define IDC_STATIC          (-1)
#endif

# The console program loads none of the windowing libraries: each of them
# costs Wine (and Windows) time at every start, and a script that runs tarv
# for each of many files pays it each time. The window's program needs them.
. "$(dirname "$0")/common.inc"

i686-w64-mingw32-objdump -p "$tarv_exe" > imports.txt
grep 'DLL Name:' imports.txt | awk '{ print tolower($3) }' > dlls.txt
grep -qx 'kernel32.dll' dlls.txt || fail "the import list of $tarv_exe was not read right"
for dll in user32.dll gdi32.dll ole32.dll oleaut32.dll shell32.dll comctl32.dll comdlg32.dll version.dll; do
    if grep -qx "$dll" dlls.txt; then
        fail "tarv.exe imports $dll"
    fi
done
i686-w64-mingw32-objdump -p "$build/app/Tarvell.exe" | grep -qi 'DLL Name: user32.dll' ||
    fail "the window's program does not import user32.dll: the list was not read right"

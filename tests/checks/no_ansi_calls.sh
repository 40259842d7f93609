# Neither program calls a function of Win32 or of the C runtime that takes
# or gives a name in the ANSI code page: every name stays UTF-16 on its way
# to the system, and none is converted by best fit. Read from the imports
# of the built programs.
. "$(dirname "$0")/common.inc"

# ANSI functions that the toolchain's own start-up, threads and unwinder
# import; none of them sees a name of the user's.
runtime='CreateEventA CreateSemaphoreA FormatMessageA GetModuleHandleA GetStartupInfoA LoadLibraryA OutputDebugStringA'
# Narrow names of the C runtime that would reach the file system or the
# command line through the ANSI code page.
narrow_crt='fopen _fsopen freopen _open _sopen _findfirst _findfirst64 _findnext _mkdir _rmdir _chdir _getcwd _getdcwd _stat _stat64 _access remove rename _unlink __getmainargs _acmdln __p__acmdln system _spawnv _execv'

for exe in "$tarv_exe" "$build/app/Tarvell.exe"; do
    [ -f "$exe" ] || fail "no program at $exe"
    i686-w64-mingw32-objdump -p "$exe" > imports.txt
    # The import tables list "address hint name" rows under each "DLL Name:" line.
    awk '/DLL Name:/ { dll = $3; next } dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3 }' \
        imports.txt > names.txt
    [ -s names.txt ] || fail "$exe: no imports read"
    grep -q '^KERNEL32.dll CreateFileW$' names.txt || fail "$exe: the import list was not read right"
    for name in $(awk '$1 != "msvcrt.dll" && $2 ~ /A$/ { print $2 }' names.txt); do
        case " $runtime " in
        *" $name "*) ;;
        *) fail "$(basename "$exe") imports the ANSI function $name" ;;
        esac
    done
    for name in $narrow_crt; do
        if grep -q "^msvcrt.dll $name\$" names.txt; then
            fail "$(basename "$exe") imports the narrow C runtime function $name"
        fi
    done
done

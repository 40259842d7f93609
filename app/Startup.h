#pragma once
// The decisions that start-up takes before the main dialog runs, apart from
// the application object so that they can be tested one by one.
#include <cstddef>
#include <string>

// What the command line's argument text gives as a descriptor.
enum class DescriptorArgument {
    None,     // empty or one character: look in the current directory
    Path,     // a path, taken without the quotes around it
    TooLong,  // longer than a path (32,767 units): no descriptor
};

// Takes the argument text as it follows the program's name. One pair of
// double quotes around the whole text is removed (with blanks after the
// closing one); anything else stays as it stands. `path` is empty unless
// the result is Path. Characters are counted as Windows counts them, in
// UTF-16 units.
DescriptorArgument TakeDescriptorArgument(const char* argumentText, std::string* path);

// True when the current directory is on a fixed disk. Any other drive type,
// and a current directory without a drive letter, means false.
bool CurrentDriveIsFixed();

// True when both name the same directory: compared without regard to
// letter case, after both have been given their long form where it exists.
bool SameDirectory(const std::string& dirA, const std::string& dirB);

// "<cwd>\\<name>", with no second separator when the directory ends in one.
// False, with `out` empty, when the result would be longer than a path.
bool JoinCurrentDirectory(std::string* out, const std::string& cwd, const std::string& name);

// The relaunch command line: the program's path in quotes, then, when
// `argument` is not empty, a blank and the argument in quotes. False, with
// `out` empty, when it takes `size` UTF-16 units or more.
bool FormRelaunchCommand(std::string* out, size_t size, const std::string& program,
                         const std::string& argument);

// Copies the running program to "<tempDir><exeName>.EXE" and starts the
// copy with `argument` (empty for none). True when the copy was started;
// false, with nothing started, when the program already runs from the
// temporary directory or any step fails.
bool RelaunchFromTemp(const std::string& modulePath, const std::string& programDir,
                      const std::string& exeName, const std::string& argument);

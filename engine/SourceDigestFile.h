#pragma once
// The check file of the whole source that a split writes beside its
// pieces when asked: "<name>.sha256", one line "<64 hex digits> *<name>"
// and a line feed, as sha256sum -b writes it. Run in the folder of the
// joined file, `sha256sum -c <name>.sha256` checks it, and the set reader
// takes the line for the joined file's digest. The binary mark '*' says
// that the file is read without any text translation, which is what every
// checker does with it on every system; a Windows file name needs none of
// the tools' escapes (it holds no backslash and no line end).
#include <string>

// "<prefix>.sha256" of the set that PrefixIn(`dir`, `base`) names.
std::string SourceDigestPathOf(const std::string& dir, const std::string& base);

// Removes the file at `path` left by an earlier split, so that no digest
// of another source lies beside a set that did not get its own; nothing
// there is no error. Throws the error of a file that stays.
void RemoveSourceDigestFile(const std::string& path);

// Writes the line of `hex` for the file `name` under the marked name of
// `path`, then gives it its own name, replacing what was there: the name
// never holds a part of the line. Every write is checked; on a failure the
// marked file is removed and the error is thrown, named by `path`.
void WriteSourceDigestFile(const std::string& path, const std::string& hex, const std::string& name);

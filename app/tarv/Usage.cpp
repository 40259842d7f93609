#include "app/tarv/Usage.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/tarv/SizeArgument.h"

namespace {

struct CommandText {
    const char* commands;  // the commands it tells of, blank-separated
    const char* text;
};

// The lines after "usage: " (or its blanks) of each command.
const CommandText kCommandTexts[] = {
    {"split",
     "tarv split SOURCE DESTDIR SIZE [--resume] [--sha256] [--recovery AMOUNT]\n"
     "       tarv split SOURCE DESTDIR --parts N [--resume] [--sha256] [--recovery AMOUNT]\n"
     "           cuts SOURCE into pieces of SIZE bytes (see SIZE below), or into\n"
     "           exactly N pieces, none empty, all but the last of one size, in\n"
     "           DESTDIR, with the descriptor SOURCE.tarv.ini; --resume keeps\n"
     "           each piece already there that holds its bytes of SOURCE; --sha256\n"
     "           writes SOURCE.sha256 beside them, for sha256sum -c and the merge;\n"
     "           --recovery AMOUNT writes the PAR2 files of protect (below)\n"
     "           beside them in the same read of SOURCE (not with --resume)\n"},
    {"merge",
     "tarv merge SET DESTDIR [--overwrite | --append | --resume] [--no-check]\n"
     "                  [--delete-pieces]\n"
     "           joins the pieces of SET into DESTDIR, checking every digest; an\n"
     "           output that holds data needs --overwrite, --append or --resume.\n"
     "           Until it is whole the output is NAME.tarv-part. --resume goes on\n"
     "           with a merge that did not finish: each piece the output holds is\n"
     "           checked against its digests and kept, only the rest is written.\n"
     "           --delete-pieces removes the set's pieces, descriptor and check\n"
     "           files once every digest passed\n"},
    {"verify",
     "tarv verify SET\n"
     "           checks every piece against its digests, writing nothing; with\n"
     "           recovery files (NAME.par2, NAME.vol*.par2) beside the set, says\n"
     "           whether they can rebuild what is damaged or missing\n"},
    {"repair",
     "tarv repair SET\n"
     "           rebuilds the damaged or missing pieces from the recovery files,\n"
     "           each proved by every digest before it takes its name; a\n"
     "           damaged piece is kept as NAME.damaged\n"},
    {"protect",
     "tarv protect SET --recovery AMOUNT\n"
     "           writes NAME.par2 and its volumes NAME.volFIRST+COUNT.par2 beside\n"
     "           the pieces; AMOUNT is N% (to rebuild N% of the set's slices) or\n"
     "           Kpieces (to rebuild any K whole pieces). The slice size is chosen\n"
     "           for the set: about its size / 512, 4 bytes to 4 MiB (more when\n"
     "           the set would pass 32768 slices), cutting the largest piece into\n"
     "           whole slices where a size near that does. The recovery data\n"
     "           takes at most 512 MiB of memory, more passes over the pieces\n"
     "           when it needs more\n"},
    {"merge verify repair protect",
     "       SET is a descriptor (movie.avi.tarv.ini), any piece (movie.avi.003)\n"
     "       or a check file beside the pieces (movie.avi.md5, SHA256SUMS, ...):\n"
     "       the set is what its descriptor or its check files name\n"},
    {"md5 sha1 sha256 sha512",
     "tarv md5|sha1|sha256|sha512 FILE...\n"
     "           prints each FILE's digest as md5sum, sha1sum, ... do\n"},
    {"help",
     "tarv help [COMMAND]   (or tarv --help, -h, /?, or COMMAND --help)\n"
     "           prints this text, or COMMAND's part of it, on standard output\n"
     "       tarv --version\n"
     "           prints the program's name and version\n"},
};

const char kOptionsText[] =
    "options may stand before, between or after the other arguments; -- ends\n"
    "them, so that a name after it may begin with -\n";

const char kExitText[] =
    "exit status:\n"
    "    0  done; merge, verify and repair: and the set proved whole\n"
    "    1  a check failed, or the set is not whole (repair: and could not be\n"
    "       rebuilt); split and the digest commands: any failure, or a stop\n"
    "    2  a usage error; merge and verify: a stop, a missing piece, no\n"
    "       digests to check, or another failure; repair: a file error;\n"
    "       protect: a refusal, a stop or a failure\n"
    "    3  merge: joined, but nothing could check it (with --no-check: 0)\n";

// Whether `command` is one of the blank-separated `commands`.
bool TellsOf(const char* commands, const std::string& command)
{
    size_t length = command.size();
    for (const char* p = commands; *p != '\0';) {
        const char* end = std::strchr(p, ' ');
        size_t word = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        if (word == length && command.compare(0, length, p, word) == 0)
            return true;
        p += word + (end != nullptr ? 1 : 0);
    }
    return false;
}

// The sizes a split takes, with the media from the parser's own table.
std::string SizeText()
{
    std::string text =
        "SIZE is a number of bytes, or of K, M or G (KiB, MiB, GiB: 1M is 1048576\n"
        "bytes), with or without B or iB, in any case (4095M, 1GiB, 700mb); or a\n"
        "medium, the most that one file of it holds:\n";
    for (size_t i = 0; i < kMediumSizeCount; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "    %-8s %12" PRIu64 "  %s\n", kMediumSizes[i].name,
                      kMediumSizes[i].bytes, kMediumSizes[i].what);
        text += line;
    }
    text += "from 1 byte on; a SIZE beyond SOURCE's length gives one piece\n";
    return text;
}

// The command texts for `command` (all of them when it is empty), the
// first behind "usage: ", each following one behind blanks as long.
std::string Entries(const std::string& command)
{
    std::string text;
    for (const CommandText& entry : kCommandTexts) {
        if (!command.empty() && !TellsOf(entry.commands, command))
            continue;
        // A text that begins with blanks goes on from the one before.
        bool continues = entry.text[0] == ' ';
        if (!continues)
            text += text.empty() ? "usage: " : "       ";
        text += entry.text;
    }
    return text;
}

}  // namespace

std::string UsageText()
{
    return Entries(std::string()) + kOptionsText + SizeText() + kExitText;
}

std::string CommandUsageText(const std::string& command)
{
    std::string entries = Entries(command);
    if (entries.empty())
        return entries;
    return entries + kOptionsText + (command == "split" ? SizeText() : std::string()) + kExitText;
}

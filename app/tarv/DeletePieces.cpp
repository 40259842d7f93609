#include "app/tarv/DeletePieces.h"

#include "app/tarv/ConsoleText.h"
#include "engine/SetRemoval.h"
#include "framework/FileException.h"

bool DeleteProvedSet(const MergeResult& result, const PieceSet& set, const std::string& output)
{
    std::string why = WhyPiecesStay(result, set, output);
    SetFiles files = FilesOfSet(set);
    SetRemoval removal;
    if (why.empty()) {
        removal = RemoveSetFiles(files.InRemovalOrder(), output);
        why = removal.refusal;
    }
    if (!why.empty()) {
        WriteErr("tarv: --delete-pieces: nothing was removed: " + why + "\n");
        return true;
    }
    if (!removal.failedFile.empty()) {
        // The file and the cause in the words of every file error, with the
        // system's number for a cause that they have no words for.
        CFileException error(CFileException::OsErrorToException(removal.osError), removal.osError,
                             removal.failedFile.c_str());
        WriteErr("tarv: --delete-pieces: " + error.ReportText() + FormatText(" (error %ld)\n", removal.osError) +
                 (removal.removed == 0 ? std::string("tarv: nothing was removed before it\n")
                                       : "tarv: removed before it: " + files.Describe(removal.removed) + "\n"));
        return false;
    }
    WriteOut("Removed the set's " + files.Describe(removal.removed) + ".\n");
    return true;
}

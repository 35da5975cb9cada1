#pragma once

#include "interface/InterfaceExport.h"

#include <string>
#include <vector>

class MCOpusDoc;
class MCOpusTemplate;

// Recovery copies of documents: what auto-save writes of a modified document, and what is left
// when the program ends without closing its documents (its display lost, a crash). A titled
// document's copy is its "~" backup beside its file; an untitled one's (or one without a
// backup) goes to a folder of its own in the settings folder. Each copy written is recorded in
// the settings with the document's title and file and the process that wrote it; the record
// goes with the copy when the document is saved or closed. At the next start the copies whose
// writer has ended are offered back.
//
// Only copies the program wrote itself are ever moved, offered or deleted: a "~" file with the
// native document's signature, beside the document it was made for or in the folder. A copy
// counts as in use while a running instance of the program holds it (see MCFileHold) or while
// the process its record names is such an instance; nothing else is taken for one.
class INTERFACE_API MCRecovery {
public:
    struct Copy {
        std::string path;
        // The document's title when the copy was written.
        std::string title;
        // The document's own file; empty for an untitled document.
        std::string original;
    };
    enum class Saved { nothing, written, failed };

    // The folder of the copies of untitled documents.
    static std::string Folder();
    // Writes doc's copy as it stands when it is modified: into its backup, or, with
    // withoutBackup set, into a new file of the folder when it has none. On failure error
    // (when given) gets the reason in words for the user.
    static Saved SaveCopy(MCOpusDoc& doc, bool withoutBackup, std::string* error = nullptr);
    // Forgets the record of the copy at path (the copy is gone or holds nothing unsaved).
    static void Forget(const std::string& path);
    // Before a document opened from original makes its backup at backup: whether backup may
    // be written. A file there that holds what original holds may; one in use, or one that is
    // not a copy the program wrote, is left alone and may not. A copy with work that was
    // never saved is set aside into the folder (left where it lies when it cannot be moved),
    // recorded for the offer at the next start, and the user is told where it is.
    static bool MakeWayForBackup(const std::string& backup, const std::string& original);
    // The copies that programs which have ended left behind, this process's now: those its
    // records name, the "~" copies beside the recentFiles, and those in the folder. A copy
    // beside its document moves into the folder first where it can, out of the way of the
    // document's next backup; one that holds what its document holds is removed instead.
    static std::vector<Copy> Left(const std::vector<std::string>& recentFiles = {});
    // Deletes a copy and its record.
    static void Discard(const Copy& copy);
    // Lists the copies left behind and asks what to do: Yes opens each into templ as a modified
    // document (see MCOpusTemplate::OpenRecoveryCopy; it keeps the copy as its backup, so the
    // copy goes once the document is saved or closed, and a copy that cannot be opened is set
    // aside), No deletes them, Cancel keeps them for the next start. The documents opened,
    // their frames shown.
    static std::vector<MCOpusDoc*> Offer(MCOpusTemplate& templ, const std::vector<std::string>& recentFiles = {});
    // The format (MCOpusHeader's) a document's file is in, from its first bytes: a Standard
    // MIDI File's type, in a RIFF MIDI file or not; the native format for anything else.
    static int FormatOf(const std::string& path);
};

#pragma once

#include "interface/InterfaceExport.h"

#include "interface/document/MCCopyDescription.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MCOpusDoc;
class MCOpusTemplate;

// Recovery copies of documents: what auto-save writes of a modified document, and what is kept
// when the program is told to end or loses its display. A titled document's copy is its "~"
// backup beside its file; an untitled one's, one without a backup, and one whose folder is full
// or cannot be written go to a folder of their own in the settings folder, under a name bounded
// in length whatever the document's.
//
// Every copy describes itself (see MCCopyDescription, a stream beside the document's
// "Contents"): its document's title, file and that file's identity, the process that wrote it
// and when. Only a file that carries a description, where the program puts copies (its folder,
// or beside the document the description names as its "~" file), is ever moved, offered or
// deleted; anything else, a "~" file of the user's, a plain backup identical to its file or a
// described file from elsewhere, stays where it is.
// The settings value Settings\Recovery\Copies is an index of where copies lie, for the copies
// outside the folder: a copy is found without it (in the folder, beside the files opened
// lately), and nothing it says is acted on but the paths it names.
//
// A copy counts as in use while a running instance of the program holds it (see MCFileHold)
// or while the process its description names runs: on the same boot, alive (a process that
// ended but was not reaped is not), started when the description says. Copies that are not in
// use are offered at the next start; a described copy opened by hand opens as the recovery it
// is. A copy is compared with its document's file only when they are two files, and one that
// holds what its file holds goes without a question.
class INTERFACE_API MCRecovery {
public:
    struct Copy {
        std::string path;
        MCCopyDescription description;
    };
    enum class Saved { nothing, written, failed };

    // The folder of the copies that do not lie beside their documents.
    static std::string Folder();
    // Whether the file at path lies where the program puts the copies it writes: in the folder,
    // or beside the file description names, as its "~" file. A description found anywhere else
    // was not written there by the program, whatever it says.
    static bool IsWhereCopiesGo(const std::string& path, const MCCopyDescription& description);
    // Writes doc's copy as it stands when it is modified: into its backup, or, with
    // withoutBackup set, into a new file of the folder when it has none. A backup that cannot
    // be written gives way to a new file of the folder. On failure error (when given) gets
    // every reason in words for the user.
    static Saved SaveCopy(MCOpusDoc& doc, bool withoutBackup, std::string* error = nullptr);
    // Forgets the index entry of the copy at path (the copy is gone or holds nothing unsaved).
    static void Forget(const std::string& path);
    // Before a document opened from original makes its backup at backup: whether backup may
    // be written. A file there that holds what original holds may; one in use, one that is
    // original itself, or any other file that is no described copy is left alone and may not.
    // A described copy with work that was never saved is set aside into the folder (left where
    // it lies when it cannot be moved), and the user is told where it is.
    static bool MakeWayForBackup(const std::string& backup, const std::string& original);
    // The copies that programs which have ended left behind: those the index names, the "~"
    // copies beside the recentFiles, and those in the folder. A copy beside its document moves
    // into the folder first where it can, out of the way of the document's next backup; one
    // that holds what its document's file holds is removed instead. Nothing elsewhere is
    // touched, whatever the index names.
    // A move from another file system copies into a recorded temporary beside the new name,
    // which the copy takes once it is whole and on the disk, and then removes the source; a move
    // cut short at any point leaves the source or the whole copy. What such a move left is
    // finished here first: a source whose whole copy took its name goes, and so does an empty
    // file of the folder that nobody holds (a name a move or a save took and never filled).
    static std::vector<Copy> Left(const std::vector<std::string>& recentFiles = {});
    // Deletes a copy and its index entry.
    static void Discard(const Copy& copy);
    // Lists the copies left behind, newest first, each with the time it was written, and asks
    // what to do (the message names the newest few and counts the others; the whole list
    // unfolds below it, so the question fits the screen however many there are):
    // Yes opens each into templ as a modified document (see MCOpusTemplate::OpenRecoveryCopy;
    // it keeps the copy as its backup, so the copy goes once the document is saved or closed,
    // and a copy that cannot be opened is set aside), No deletes them, Cancel keeps them for
    // the next start. The copies are held meanwhile, so no other instance takes them. The
    // documents opened, their frames shown.
    static std::vector<MCOpusDoc*> Offer(MCOpusTemplate& templ, const std::vector<std::string>& recentFiles = {});
    // The steps of a move into the folder by copying, for tests that stop the process at one:
    // before each block of the copy (with the bytes copied before it), before the whole copy
    // takes its name, before the source goes.
    enum class MoveStep { copy, name, removeSource };
    struct MoveProbe {
        // Whether a move tries a rename first; without, it copies as across file systems.
        bool rename = true;
        std::function<void(MoveStep step, uint64_t copied)> before;
    };
    // Installs probe for the moves that follow; the one it replaces.
    static MoveProbe SetMoveProbe(MoveProbe probe);

    // The format (MCOpusHeader's) a document's file is in, from its first bytes: a Standard
    // MIDI File's type, in a RIFF MIDI file or not; the native format for anything else.
    static int FormatOf(const std::string& path);
};

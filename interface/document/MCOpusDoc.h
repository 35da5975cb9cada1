#pragma once

#include "interface/InterfaceExport.h"

#include "interface/document/MCFileHold.h"
#include "interface/document/MCOpusHeader.h"
#include "notabase/model/MCEventList.h"
#include "platform/core/CallbackList.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/command/CommandTarget.h"
#include "platform/storage/Storage.h"
#include "sequencer/states/SCPerform.h"
#include "sequencer/transport/CSequence.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ECBase;
class ECPerformance;
class LCBase;
class SCBase;
namespace plat {
class Archive;
class ByteStream;
class MemoryStream;
}

// The document of one piece of music, whether it came from a native document, a template, a
// Standard MIDI File or a RIFF MIDI file. It owns the piece's element graph (its performance),
// its sequence, its header, the selection and the last transport state; it keeps the file it
// was opened from held open (a compound file, or any other file as its own bytes) together
// with a "~" backup beside it; it reads and writes the file in the format the header names;
// and it passes every state applied to its performance on to its sequence and its views.
//
// This is the document's core: no windows. The program's frames, dialogs and menus call it,
// and reach the user through plat::UserPrompt and the hooks below.
//
// Threads: everything runs on the main thread, except the freeing of a closed performance,
// which runs on a worker thread of its own.
class INTERFACE_API MCOpusDoc : public plat::Object, public plat::ui::CommandTarget {
    PLAT_DECLARE_DYNCREATE(MCOpusDoc)
public:
    // The readers and the writer of MIDI files, which live above the document. A reader gets
    // the file's bytes (at their start) and answers 1 when it took the file; the writer
    // stores the document as a Standard MIDI File of a type (0 or 1) and resolution.
    struct MidiFormats {
        std::function<int(plat::MemoryStream& contents, MCOpusDoc& doc)> readRmi;
        std::function<int(plat::MemoryStream& contents, MCOpusDoc& doc)> readMidi;
        std::function<void(plat::ByteStream& out, MCOpusDoc& doc, int type, int ppq)> writeMidi;
    };
    static MidiFormats SetMidiFormats(MidiFormats formats);

    // The save dialog: gets the proposed name, the header's format and whether the name
    // replaces the document's; sets the name and the format chosen, or answers false when the
    // user cancelled.
    using SaveDialog = std::function<bool(std::string& name, int& format, int replace)>;
    static SaveDialog SetSaveDialog(SaveDialog dialog);

    // Called before each block of a file being saved reaches the disk (see plat::Storage).
    static plat::Storage::WriteProbe SetWriteProbe(plat::Storage::WriteProbe probe);

    MCOpusDoc();
    ~MCOpusDoc() override;
    MCOpusDoc(const MCOpusDoc&) = delete;
    MCOpusDoc& operator=(const MCOpusDoc&) = delete;

    // The active document of the process and its performance.
    static MCOpusDoc* GetActiveDoc();
    static MCOpusDoc* SetActiveDoc(MCOpusDoc* doc);
    // Waits (at most 30 s) until no worker frees a performance any more; 1 when none does.
    // With close set, later performances are freed on the thread that lets them go: the
    // program calls it once at exit, after which nothing would wait for a worker.
    static int WaitThreadsFinished(int close);
    // The worker: takes the graph below the performance apart and releases it.
    static unsigned ThreadDestroyProc(void* performance);
    // The state handler registered with the performance: OnUpdate(code, state) for phase 0.
    static int OnUpdate(ECBase* performance, int phase, void* state, void* doc);
    // The command handler registered with the performance: counts each list of commands that
    // changes the piece as it is processed (phase 1).
    static int OnCommand(ECBase* performance, int phase, void* commands, void* doc);

    MCOpusHeader* GetHeader() { return &m_header; }
    CSequence* GetSequence() { return &m_sequence; }
    ECPerformance* GetBaseEvent() const { return m_performance; }
    MCEventList& GetSelection() { return m_selection; }
    SCPerform& GetPerformState() { return m_performState; }

    // The views: each gets every state as an update hint (the state's code) beside the state.
    [[nodiscard]] plat::Connection AddView(std::function<void(long hint, SCBase* state)> view);
    void UpdateAllViews(long hint, SCBase* state);

    ECPerformance* CreatePerformance(int withConductor);
    void DestroyPerformance();

    // Framework operations.
    const std::string& GetPathName() const { return m_pathName; }
    // With a path: the file's status goes into the header. An empty path makes the document
    // untitled. With addToRecent the path goes to the recent-file hook. Either way the name
    // listeners hear of it.
    void SetPathName(const std::string& path, int addToRecent = 1);
    // What a document's new path is told to: the program's recent-file list.
    using RecentFileHook = std::function<void(const std::string& path)>;
    static RecentFileHook SetRecentFileHook(RecentFileHook hook);
    // Called when the document's path and title change (a frame's title follows them).
    [[nodiscard]] plat::Connection AddNameListener(std::function<void()> listener);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    // The folder the save dialog of a document without a file starts in (a recovered copy's:
    // its original's folder); empty: the dialog's own choice.
    const std::string& GetSaveFolder() const { return m_saveFolder; }
    void SetSaveFolder(const std::string& folder) { m_saveFolder = folder; }
    int IsModified() const { return m_modified ? 1 : 0; }
    // Marking the document modified counts a change, even when it was modified already.
    void SetModifiedFlag(int modified = 1)
    {
        m_modified = modified != 0;
        if (m_modified)
            ++m_changeCount;
    }
    // How many changes the document has had: each command run on its piece (but for the
    // clipboard's, which change nothing), each mark of it as modified, and each write of the
    // transport's options it stores. While the count stays, what a copy took of it is what it
    // holds, so a copy needs no writing to learn whether anything changed.
    uint64_t GetChangeCount() const { return m_changeCount.load(); }
    void DeleteContents();
    int OnNewDocument();
    // Opens the file as the document's own, after removing what saves of it and of its backup
    // that did not end left beside them.
    int OnOpenDocument(const std::string& path);
    // Reads the file into the document as new contents (a template opened as a new piece):
    // the document neither holds the file nor writes anything beside it, and keeps its name.
    int OnOpenDocumentCopy(const std::string& path);
    // Writes the document into the file at path. When that is the document's own file and
    // another program changed or replaced it since it was opened or last saved, the user is
    // asked first; on No nothing is written and the document stays as it was, modified.
    int OnSaveDocument(const std::string& path);
    // Stop, state 1303, then the contents go; whoever holds the document deletes it.
    void OnCloseDocument();
    // Saves under a name (asking for one when path is empty); with replace, the document takes
    // the name. 1 when saved. A document without a file proposes its whole title, in its save
    // folder when it has one.
    int DoSave(const std::string& path, int replace);
    // The auto-save: writes the document as it stands into its backup file, with the copy's
    // description (see MCCopyDescription) beside it. When it fails, error (when given) gets the
    // reason in words for the user. A backup another instance saved over since is left to it:
    // the document lets go of that path (it has no backup then) and writes nothing.
    int SaveBackupFile(std::string* error = nullptr);
    // Writes the document as it stands, natively, into the file at path as a copy of it (a
    // template): the file is replaced only once the copy is whole, and nothing the document
    // holds changes (its file, name, backup, recovery copy and modified flag). The document's
    // own file, its backup and the file of another open document are refused. When it fails,
    // error (when given) gets the reason in words for the user.
    int WriteCopy(const std::string& path, std::string* error = nullptr);
    // Tells the user why a load or save failed.
    void ReportSaveLoadException(const std::string& path, const std::exception& error, int saving);
    // The message for a file that cannot be read as a document: its name and the reason.
    static std::string CannotOpenText(const std::string& path, const std::exception& error);
    // The message for a file that could not be saved: its name and, where the system says, why.
    static std::string CannotSaveText(const std::string& path, const std::exception& error);

    // Storage.
    void CreateRootStorage(const std::string& path);
    void ReleaseRootStorage();
    const plat::Storage* GetRootStorage() const { return m_rootStorage.get(); }
    int LoadOLE(const std::string& path);
    void LoadFromStorage();
    void CreateBackupFile(const std::string& path);
    void DeleteBackupFile();
    const std::string& GetBackupPath() const { return m_backupPath; }
    // Where the auto-save of a document without a file of its own goes; the document holds
    // the file there (see MCFileHold) while it is its backup.
    void SetBackupPath(const std::string& path);
    // Whether the file at the backup path is still the copy the document made or last wrote
    // there. Another instance may save a document over it: that file is then its, and the
    // document neither deletes nor replaces it (see DeleteBackupFile, SaveBackupFile).
    int HoldsBackup() const;
    // Takes the file at path, as identity says it was when the work was last loaded or saved
    // (a recovered document's original, as its copy says): a save then asks before replacing
    // what another program wrote into it since. The file is held as an opened document holds
    // its file, where it can, but nothing is written beside it: the backup of a recovered
    // document is the copy it came from.
    void TakeOwnFile(const std::string& path, const std::optional<plat::FileIdentity>& identity);
    // Whether the user was told that the auto-save of the document failed, since it last
    // succeeded.
    int GetBackupFailureTold() const { return m_backupFailureTold ? 1 : 0; }
    void SetBackupFailureTold(int told) { m_backupFailureTold = told != 0; }

    // The archive.
    void Serialize(plat::Archive& archive) override;
    virtual void Read(plat::Archive& archive);
    virtual void ReadHeader(plat::Archive& archive);
    virtual void Write(plat::Archive& archive);
    virtual void WriteHeader(plat::Archive& archive);
    virtual void OnUpdate(long hint, SCBase* state);

    // File menu: each stops the transport first.
    void OnFileClose();
    int OnFileSave();
    int OnFileSaveAs();
    // Asks whether to save a modified document; 0 when the user cancelled or the save failed.
    int SaveModified();

    // Edit menu.
    void OnEditCopy();
    int OnUpdateEditCopy() const;
    void OnEditPaste();
    int OnUpdateEditPaste() const;
    void OnEditUndo();
    void OnEditRedo();
    // Whether there is something to undo (redo), and the menu text naming it.
    int OnUpdateEditUndo(std::string& text) const;
    int OnUpdateEditRedo(std::string& text) const;
    // Delete takes the selection out of the piece as one undo step; Cut copies it first.
    void OnEditClear();
    int OnUpdateEditClear() const;
    void OnEditCut();
    int OnUpdateEditCut() const;

    // The Edit commands (undo, redo, cut, copy, paste, delete) as the command router brings
    // them to the active document.
    static constexpr uint32_t kEditClear = 57632, kEditCopy = 57634, kEditCut = 57635, kEditPaste = 57637,
                              kEditUndo = 57643, kEditRedo = 57644;
    bool onCommand(uint32_t id) override;
    bool onUpdateCommand(uint32_t id, plat::ui::CommandState& state) override;

private:
    // The sequence's record in the archive.
    void SerializeSequence(plat::Archive& archive);
    // Whether the file at path may be replaced: 0 when it is the document's own file, changed
    // by another program, and the user says No.
    int MayReplaceOwnFile(const std::string& path);
    // The document's own file is now the one at path, as identity says.
    void SetOwnFile(const std::string& path, const std::optional<plat::FileIdentity>& identity);
    // Writes the document in the format of its header into the stream.
    void WriteContents(plat::ByteStream& stream);
    // The same bytes, gathered.
    std::vector<uint8_t> WriteContents();
    void ApplyStop();
    static plat::UserPrompt::Answer Message(const std::string& text, plat::UserPrompt::Icon icon,
                                            plat::UserPrompt::Buttons buttons = plat::UserPrompt::Buttons::ok);
    void ClearLoadedFilters();

    MCOpusHeader m_header;
    CSequence m_sequence;
    ECPerformance* m_performance = nullptr;
    MCEventList m_selection{10};
    MCEventList m_toggleBase{10};
    SCPerform m_performState{3300};
    std::string m_backupPath;
    MCFileHold m_backupHold;
    bool m_backupFailureTold = false;
    std::unique_ptr<plat::Storage> m_rootStorage;
    std::string m_pathName;
    std::string m_title;
    std::string m_saveFolder;
    // Where the last OnSaveDocument wrote (its name may differ from the one asked for), and what
    // the file written was.
    std::string m_savedPath;
    std::optional<plat::FileIdentity> m_savedIdentity;
    // The document's own file (links followed) as it was opened or last saved: another program's
    // change to it is noticed before a save replaces it.
    std::string m_ownFile;
    std::optional<plat::FileIdentity> m_ownIdentity;
    bool m_modified = false;
    // Commands may run on the thread of the performance's command window.
    std::atomic<uint64_t> m_changeCount{0};
    // Set while a file is read as the contents of a new document: no backup beside it.
    bool m_readingCopy = false;
    // How many objects the last load or save of the archive held: the next save sizes its
    // tables for as many.
    size_t m_archiveObjects = 0;
    // The filters read with the sequence (which owns them), taken out of its lists when the
    // contents go.
    std::vector<LCBase*> m_loadedFilters;
    plat::CallbackList<void(long, SCBase*)> m_views;
    plat::CallbackList<void()> m_nameListeners;
};

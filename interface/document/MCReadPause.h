#pragma once

#include "interface/InterfaceExport.h"

#include <cstddef>
#include <functional>

class MCOpusDoc;
namespace plat {
class Archive;
}

// The pause a document's read calls now and then on this thread, whichever reader reads the
// file: the MIDI readers every few events, the document's own format every kPauseObjects
// objects. The program installs one that lets the event loop turn; an answer of false stops
// the read, which then ends in MCUserAbort, silent.
//
// An object of the class holds the pause on one read of the document's own format from an
// archive. While the pause runs, the piece half read is neither the active piece (the one
// active before the read is again) nor a change of the user's that an auto-save would keep,
// and its lock is given up.
class INTERFACE_API MCReadPause {
public:
    using Pause = std::function<bool()>;
    static constexpr size_t kPauseObjects = 256;

    // Answers the pause it replaces.
    static Pause Set(Pause pause);
    static const Pause& Current();

    // `outside` is the document active before the read made doc active.
    MCReadPause(plat::Archive& archive, MCOpusDoc& doc, MCOpusDoc* outside);
    ~MCReadPause();
    MCReadPause(const MCReadPause&) = delete;
    MCReadPause& operator=(const MCReadPause&) = delete;

private:
    void Turn();

    plat::Archive& m_archive;
    MCOpusDoc& m_doc;
    MCOpusDoc* m_outside;
    Pause m_pause;
};

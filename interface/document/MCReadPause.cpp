#include "interface/document/MCReadPause.h"

#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCUserAbort.h"
#include "notabase/performance/ECPerformance.h"
#include "platform/core/Archive.h"

#include <utility>

namespace {

MCReadPause::Pause& current()
{
    thread_local MCReadPause::Pause pause;
    return pause;
}

}  // namespace

MCReadPause::Pause MCReadPause::Set(Pause pause)
{
    return std::exchange(current(), std::move(pause));
}

const MCReadPause::Pause& MCReadPause::Current()
{
    return current();
}

MCReadPause::MCReadPause(plat::Archive& archive, MCOpusDoc& doc, MCOpusDoc* outside)
    : m_archive(archive), m_doc(doc), m_outside(outside), m_pause(Current())
{
    if (m_pause)
        m_archive.setPause([this] { Turn(); }, kPauseObjects);
}

MCReadPause::~MCReadPause()
{
    if (m_pause)
        m_archive.setPause({}, kPauseObjects);
}

void MCReadPause::Turn()
{
    const int modified = m_doc.IsModified();
    m_doc.SetModifiedFlag(0);
    MCOpusDoc* const reading = MCOpusDoc::SetActiveDoc(m_outside);
    // What runs in the pause (an auto-save, the device layer's timers) takes its own locks
    // before a piece's, as everywhere else: the read gives the piece's lock up meanwhile.
    ECPerformance* const performance = m_doc.GetBaseEvent();
    int held = 0;
    for (; performance && performance->GetLock().heldByThisThread(); ++held)
        performance->Unlock();
    const bool go = m_pause();
    for (int n = 0; n < held; ++n)
        performance->Lock();
    MCOpusDoc::SetActiveDoc(reading);
    m_doc.SetModifiedFlag(modified);
    if (!go)
        throw MCUserAbort("the reading of the document was stopped");
}

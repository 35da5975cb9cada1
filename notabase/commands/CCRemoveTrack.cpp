/*
 * A command that cannot be undone, gathering staves and wave tracks and then removing them
 * together. Remove passes over null, other element types and elements already gathered. Once base
 * processing succeeds, Process hands every gathered element to the conductor's RemoveTracks in one
 * call.
 */
#include "notabase/commands/CCRemoveTrack.h"

#include "notabase/commands/CCRemoveItem.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/model/EventTypes.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECTrack.h"

#include <vector>

PLAT_IMPLEMENT_DYNCREATE(CCRemoveTrack, CCRemove)

CCRemoveTrack::CCRemoveTrack()
{
    SetCanUndo(0);
}

CCRemoveTrack::CCRemoveTrack(ECTrack* track) : CCRemoveTrack()
{
    CCRemoveTrack::Remove(track);
}

int CCRemoveTrack::GetCommandId()
{
    return CommandIds::CCRemoveTrack;
}

CCRemoveItem* CCRemoveTrack::Remove(ECBase* element)
{
    if (!element || IsRemoving(element))
        return nullptr;
    const int id = element->GetEventId();
    if (id != EventId::Staff && id != EventId::WaveTrack)
        return nullptr;
    return AddItem(std::make_unique<CCRemoveItem>(element));
}

int CCRemoveTrack::Process()
{
    if (!CCBase::Process())
        return 0;
    std::vector<ECTrack*> tracks;
    for (const auto& item : GetItems())
        tracks.push_back(plat::dynamicDowncast<ECTrack>(item->GetChild()));
    GetConductor()->RemoveTracks(tracks);
    return 1;
}

/*
 * Shared logic for the file list of one deck kind, driven by a DeckFiles table of RackState member
 * pointers and store functions, so each deck supplies its own fields and calls. Each method reads
 * or writes the deck's count and current fields through those pointers, and count is taken again
 * from storeCount after any load, removal or edit. Decks pass their window so the loaded state can
 * be shown again.
 */
#include "rack/rackplayer/DeckFiles.h"

#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/plinthui/ControlIds.h"
#include "rack/rackplayer/DeckControls.h"
#include "rack/rackplayer/PlaylistDialog.h"
#include "rack/rackplayer/RackState.h"

#include "platform/ui/rackwindow/Window.h"

#include <algorithm>

namespace rack {

void DeckFiles::attach(plat::ui::Window* deck) const
{
    deck->acceptFiles(true);
    obj_RegisterUser(deck, kind);
    // The count comes from the store at attach time, so files loaded before the deck existed
    // appear at once.
    rackState().*count = storeCount();
    showLoaded(deck, true);
}

bool DeckFiles::loadIfNone(plat::ui::Window* deck) const
{
    RackState& state = rackState();
    if (state.*count != 0)
        return true;
    // Only an idle deck prompts; a successful load appends, so the new file is the last one: with
    // an empty store, storeCount becomes 1 and current becomes 0.
    if (state.*deckState == kDeckIdle && load(deck, nullptr) >= 0) {
        state.*current = storeCount() - 1;
        state.*count = storeCount();
        // The store posts its notice of the new file, and the notice stops a busy deck: the
        // play is posted behind it, so the notice finds the deck idle and the play then starts.
        if (!deck)
            return true;
        deck->post(plat::ui::kCommandMessage, kSlotPlay, kNotifyClick);
        return false;
    }
    // The load failed or the deck was busy; the count is still taken again in case the store
    // changed.
    state.*count = storeCount();
    return state.*count != 0;
}

bool DeckFiles::take(plat::ui::Window* deck, const std::string& path) const
{
    const int index = load(deck, path.c_str());
    // A negative index from load means the file was not loaded.
    if (index < 0)
        return false;
    loaded(index);
    showLoaded(deck, true);
    return true;
}

void DeckFiles::drop(plat::ui::Window* deck, const std::vector<std::string>& files, int otherKind,
                     bool (*otherTake)(const std::string&)) const
{
    const DeckControls::Dropped dropped = DeckControls::loadDropped(deck, files, kind, load, otherKind, otherTake);
    loaded(dropped.last);
    if (dropped.loaded > 0)
        showLoaded(deck, true);
}

void DeckFiles::refresh(plat::ui::Window* deck) const
{
    // A busy deck is stopped for good before the list changes under it.
    if (rackState().*deckState != kDeckIdle)
        stop(deck, true);
    recount();
    showLoaded(deck, true);
}

void DeckFiles::recount() const
{
    RackState& state = rackState();
    state.*count = storeCount();
    // Pulls current back inside the list: with count 3 and current 4, current becomes 2; with
    // count 0, current becomes 0.
    if (state.*current >= state.*count)
        state.*current = std::max(state.*count - 1, 0);
}

void DeckFiles::closeCurrent(plat::ui::Window* deck) const
{
    RackState& state = rackState();
    // Removes the current file by index, with 0 passed for byKey.
    empty(0, state.*current);
    state.*count = storeCount();
    if (state.*current >= state.*count)
        state.*current = 0;
    showLoaded(deck, true);
}

void DeckFiles::editList(plat::ui::Window* deck) const
{
    // The deck's state is only refreshed when the editor returns 1.
    if (rackState().*deckState == kDeckIdle && PlaylistDialog::run(deck, kind) == 1)
        refresh(deck);
}

void DeckFiles::loaded(int index) const
{
    RackState& state = rackState();
    state.*count = storeCount();
    if (index >= 0 && state.*deckState == kDeckIdle)
        state.*current = index;
}

}  // namespace rack

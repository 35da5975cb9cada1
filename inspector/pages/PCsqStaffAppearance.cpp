/*
 * Builds and runs the appearance page for staves, which has a line edit for the name of the
 * staff's track and a combo box offering four kinds of staff. MergeStaves gathers the selected
 * staves' track names and staff types into m_strName and m_nType, leaving a field empty or at -1
 * when the staves disagree. DoDataExchange carries these values to and from the controls. User
 * edits mark a field changed, and UpdateEvent turns the changed fields into commands: the name
 * through an edited copy of the name text, and the type through an edited copy of the staff and,
 * for a drum staff, of the track data.
 */
#include "inspector/pages/PCsqStaffAppearance.h"

#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCEditData.h"
#include "notabase/commands/CCEditDataItem.h"
#include "inspector/pages/PCsqPageCommand.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECText.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/score/ECStaff.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/data/DCsqTrack.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>

PLAT_IMPLEMENT_DYNCREATE(PCsqStaffAppearance, MCInspectorPage)

namespace {

// Pairs each item of the type box with the staff type it stands for; the order of the table is the
// order of the box's items.
struct StaffKind {
    const char* item;
    int type;
};
// Some type numbers are absent from the table, so an index and its type differ: index 2 is type 3,
// and index 3 is type 6.
constexpr std::array<StaffKind, 4> kKinds{{
    {"Normal Staff", 0},
    {"Grand Staff (Piano)", 1},
    {"Drum Staff", 3},
    {"Vocal Staff", 6},
}};

// Gives null for a null element, for an element that is not a staff, and for a staff whose data is
// not a DCsqTrack; callers skip the element on null.
DCsqTrack* TrackData(ECBase* element)
{
    if (!element || element->GetEventId() != EventId::Staff)
        return nullptr;
    return plat::dynamicDowncast<DCsqTrack>(element->GetData(0, 0));
}

}  // namespace

PCsqStaffAppearance::PCsqStaffAppearance()
{
    setWindowTitle("&Appearance");
    auto* layout = new QVBoxLayout(this);
    auto* nameGroup = new QGroupBox("Staff Name", this);
    auto* nameLayout = new QVBoxLayout(nameGroup);
    auto* name = new QLineEdit(nameGroup);
    plat::ui::setItemId(name, IDC_NAME);
    name->setToolTip("Name for the track");
    nameLayout->addWidget(name);
    auto* typeGroup = new QGroupBox("Staff Type", this);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    auto* type = new QComboBox(typeGroup);
    plat::ui::setItemId(type, IDC_TYPE);
    type->setToolTip("Select type of staff");
    for (const StaffKind& kind : kKinds)
        type->addItem(kind.item);
    typeLayout->addWidget(type);
    layout->addWidget(nameGroup);
    layout->addWidget(typeGroup);
    layout->addStretch(1);
    // Only what the user does marks a field changed, never what the page loads.
    connect(name, &QLineEdit::textEdited, this, [this] { OnNameEdited(); });
    connect(type, &QComboBox::activated, this, [this] { OnTypeChosen(); });
}

// A linear search of kKinds: type 6 gives 3, and a type not in the table, such as 2, gives -1.
int PCsqStaffAppearance::IndexOfStaffType(int staffType)
{
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].type == staffType)
            return int(i);
    return -1;
}

int PCsqStaffAppearance::StaffTypeOfIndex(int index)
{
    // Indices outside 0..3, -1 among them, give -1, which UpdateEvent takes as no type to write.
    return index >= 0 && index < int(kKinds.size()) ? kKinds[size_t(index)].type : -1;
}

void PCsqStaffAppearance::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // The states are cleared before merging, so nothing seen on the previous selection makes the
    // new one look mixed.
    m_fields.Reset();
    MergeStaves();
}

void PCsqStaffAppearance::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the staves while the page holds a change
    // not yet applied: a field the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    m_fields.ResetUnchanged(fieldCount);
    MergeStaves();
    // A field the user left alone is reloaded from the staves; a name that did not merge shows
    // empty, and a type index of -1 leaves the combo box with no current item.
    if (!m_fields.IsChanged(fieldName))
        plat::ui::item<QLineEdit>(this, IDC_NAME)->setText(QString::fromStdString(m_strName));
    if (!m_fields.IsChanged(fieldType))
        plat::ui::item<QComboBox>(this, IDC_TYPE)->setCurrentIndex(m_nType);
}

void PCsqStaffAppearance::MergeStaves()
{
    // Only unchanged fields start empty, so a changed field keeps the user's entry through the
    // merge.
    if (!m_fields.IsChanged(fieldName))
        m_strName.clear();
    if (!m_fields.IsChanged(fieldType))
        m_nType = -1;
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        DCsqTrack* data = TrackData(element);
        if (!data)
            continue;
        // A staff without a name text has no name to show or change.
        if (const ECText* name = data->GetTrackName()) {
            // When names differ, for example one staff named Flute and another Oboe, the field
            // goes mixed and the shown name is emptied.
            if (m_fields.Merge(fieldName, m_strName, name->GetText()))
                m_strName.clear();
        }
        // A staff type that the list does not offer merges as index -1, which is the same as no
        // choice.
        const int index = IndexOfStaffType(static_cast<ECStaff*>(element)->GetStaffType());
        if (m_fields.Merge(fieldType, m_nType, index))
            m_nType = -1;
        // Once both fields are mixed, later staves cannot change what is shown, so the loop stops.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqStaffAppearance::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    exchange.text(IDC_NAME, m_strName);
    exchange.comboIndex(IDC_TYPE, m_nType);
}

void PCsqStaffAppearance::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    // Only staves with track data are edited; every other element in the selection returns before
    // the base class acts.
    DCsqTrack* data = TrackData(event);
    if (!data)
        return;
    MCInspectorPage::UpdateEvent(event, commands);
    // The lambda fetches the CCEdit command from the list only when a field is actually written.
    const auto edit = [&commands] {
        return PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
    };
    if (m_fields.IsChanged(fieldName)) {
        // A changed name is written only to a staff that already has a name text; a staff without
        // one gets none.
        if (ECText* name = data->GetTrackName())
            if (auto* copy = PCsqEditedCopy<ECText>(*edit(), name))
                copy->SetText(m_strName);
    }
    // A changed type is written only when its index maps to a staff type, so a box left with no
    // choice (-1) writes nothing.
    const int type = StaffTypeOfIndex(m_nType);
    if (m_fields.IsChanged(fieldType) && type >= 0) {
        if (auto* copy = PCsqEditedCopy<ECStaff>(*edit(), event))
            copy->SetStaffType(static_cast<unsigned char>(type));
        // Type 3 is the drum staff in kKinds; choosing it also sets the voice map of each of the
        // eight voices in an edited copy of the track data to kDrumChannel, skipping any voice
        // without a map.
        if (type == 3) {
            auto* editData = PCsqPageCommand<CCEditData>(commands, CommandIds::CCEditData);
            if (auto* copy = PCsqEditedData<DCsqTrack>(*editData, data))
                for (int voice = 0; voice < 8; ++voice)
                    if (MCVoiceMap* map = copy->GetVoiceMap(voice))
                        map->SetChannel(kDrumChannel);
        }
    }
}

void PCsqStaffAppearance::OnNameEdited()
{
    // Marking the page modified lets it apply, and the field state limits what is written to the
    // name alone.
    m_fields.Set(fieldName, stateChanged);
    SetModifiedFlag(true);
}

void PCsqStaffAppearance::OnTypeChosen()
{
    m_fields.Set(fieldType, stateChanged);
    SetModifiedFlag(true);
}

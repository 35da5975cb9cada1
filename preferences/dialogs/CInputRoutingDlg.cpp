/*
 * A dialog for how MIDI recording is routed. It shows a radio button per configuration with its
 * description, a split-point note edit, a low-channel list and a check box for keeping devices
 * apart. The constructor builds the widgets, initDialog loads the clamped preferences and attaches
 * the note edit, and updateData(false) then fills the controls. doDataExchange moves the values
 * both ways but does nothing until initialised. Clicking a radio reads the controls back so the
 * enabling follows the chosen configuration. SaveRouting writes the four values, and accept closes
 * only when the exchange succeeds.
 */
#include "preferences/dialogs/CInputRoutingDlg.h"

#include "preferences/core/CPrefsControls.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCNoteEdit.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"
#include "platform/ui/dialog/ItemId.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kRecord = "Sequencer\\Midi\\Record";

struct ConfigurationText {
    const char* caption;
    const char* description;
};

// The loop reads kLastConfiguration - kFirstConfiguration + 1 entries, so the rows must be at
// least that many, in the order of the configuration ids.
constexpr ConfigurationText kConfigurations[] = {
    {"Omni Mode:", "Every channel records into the record track."},
    {"Poly mode:", "Channel 1 records into the record track, the others into tracks of their own."},
    {"Pitch Split (A):", "Notes below the split point record into a second track."},
    {"Pitch Split (B):", "Notes below the split point record into a second voice of the record track."},
    {"Guitar (A):", "Each string's channel records into a track of its own, from the low channel up."},
    {"Guitar (B):", "Each string's channel records into a new track when it first plays."},
    {"Guitar (C):", "Every string records into the record track."},
};

}  // namespace

CInputRoutingDlg::CInputRoutingDlg(QWidget* parent) : plat::ui::ExchangeDialog(parent)
{
    setWindowTitle("Input Routing");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i <= kLastConfiguration - kFirstConfiguration; ++i) {
        QRadioButton* radio = CPrefsControls::Radio(this, kConfigurations[i].caption, kFirstConfiguration + i);
        // Only the first radio starts the group.
        plat::ui::setGroupStart(radio, i == 0);
        // The button id is the configuration's offset from kFirstConfiguration, the same value
        // m_configuration holds.
        group->addButton(radio, i);
        auto* description = new QLabel(QString::fromUtf8(kConfigurations[i].description), this);
        description->setWordWrap(true);
        grid->addWidget(radio, i, 0);
        grid->addWidget(description, i, 1);
        connect(radio, &QRadioButton::clicked, this, [this] { OnConfiguration(); });
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* values = new QGridLayout;
    values->addWidget(CPrefsControls::Label(this, "&Split point:", kSplitLabel, kSplitPitch), 0, 0);
    values->addWidget(CPrefsControls::Placeholder(this, kSplitPitch), 0, 1);
    values->addWidget(CPrefsControls::Label(this, "&Low channel:", kLowChannelLabel, kLowChannel), 1, 0);
    auto* combo = new QComboBox(this);
    plat::ui::setItemId(combo, kLowChannel);
    // Index 0 is channel 1, so the list index is the 0-based channel kept in m_lowChannel.
    for (int channel = 1; channel <= 16; ++channel)
        combo->addItem(QString::number(channel));
    values->addWidget(combo, 1, 1);
    values->setColumnStretch(2, 1);
    layout->addLayout(values);
    layout->addWidget(CPrefsControls::Check(this, "&Keep the notes of each input device apart", kUseDevice));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    plat::ui::setItemId(ok, kOk);
    auto* cancel = new QPushButton("Cancel", this);
    plat::ui::setItemId(cancel, kCancel);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CInputRoutingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CInputRoutingDlg::reject);
    // initDialog must run first: until it does, doDataExchange does nothing and the note edit does
    // not exist.
    initDialog();
    updateData(false);
}

void CInputRoutingDlg::initDialog()
{
    // A second call would make another note edit.
    if (m_initialised)
        return;
    // Out-of-range values are clamped; a stored 9 becomes 6, the last of the seven offsets.
    m_configuration = std::clamp(LoadIntPreference(kRecord, "Recording Configuration", 0), 0,
                                 kLastConfiguration - kFirstConfiguration);
    m_splitPitch = std::clamp(LoadIntPreference(kRecord, "Split Pitch", 60), 0, 127);
    // The preference holds a 1-based channel: the default 2 becomes index 1, and a stored 0
    // becomes -1, then 0.
    m_lowChannel = std::clamp(LoadIntPreference(kRecord, "Low Channel", 2) - 1, 0, 15);
    // Any nonzero stored value counts as 1.
    m_ignoreDevice = LoadIntPreference(kRecord, "Ignore Device", 1) ? 1 : 0;
    m_note = new MCNoteEdit(this);
    // Attaches the note edit to the control that holds the kSplitPitch placeholder.
    m_note->SubclassNoteEdit(kSplitPitch, this, 0);
    m_note->SetRange(0, 127);
    m_combo = plat::ui::item<QComboBox>(this, kLowChannel);
    CPrefsControls::AttachBuddies(this);
    m_initialised = true;
}

void CInputRoutingDlg::doDataExchange(plat::ui::DataExchange& dx)
{
    if (!m_initialised)
        return;
    dx.radio(kFirstConfiguration, m_configuration);
    // Outside the pitch splits the split point is disabled: a note it holds is kept, text it
    // cannot take is not refused, as the user could not mend it there.
    if (!dx.saving() || UsesSplitPitch() || (m_note && m_note->IsTextValid()))
        DDX_MCNoteEdit(dx, kSplitPitch, m_splitPitch);
    // The list index goes straight to and from m_lowChannel.
    dx.comboIndex(kLowChannel, m_lowChannel);
    // The box shows the inverse of m_ignoreDevice: ticked means the devices are kept apart, so
    // they are not ignored.
    int useDevice = m_ignoreDevice ? 0 : 1;
    dx.check(kUseDevice, useDevice);
    // After loading, the enabling is updated so it matches the configuration just shown.
    if (dx.saving())
        m_ignoreDevice = useDevice ? 0 : 1;
    else
        UpdateEnabling();
}

bool CInputRoutingDlg::UsesSplitPitch() const
{
    // The configuration constants are offsets, like m_configuration.
    return m_configuration == pitchSplitA || m_configuration == pitchSplitB;
}

void CInputRoutingDlg::UpdateEnabling()
{
    const bool split = UsesSplitPitch();
    // Guitar (C) records every string into one track and has no use for the low channel.
    const bool guitar = m_configuration == guitarA || m_configuration == guitarB;
    CPrefsControls::Enable(this, {kSplitPitch, kSplitLabel}, split);
    if (m_note)
        m_note->EnableWindow(split);
    CPrefsControls::Enable(this, {kLowChannel, kLowChannelLabel}, guitar);
}

void CInputRoutingDlg::OnConfiguration()
{
    // Reads every control, including the radio just clicked, before the enabling is worked out.
    updateData(true);
    UpdateEnabling();
}

void CInputRoutingDlg::SaveRouting() const
{
    // The four writes are made while one Batch object lives.
    const plat::Profile::Batch batch;
    SaveIntPreference(kRecord, "Recording Configuration", m_configuration);
    SaveIntPreference(kRecord, "Split Pitch", m_splitPitch);
    // Stored 1-based again: index 1 is saved as 2.
    SaveIntPreference(kRecord, "Low Channel", m_lowChannel + 1);
    SaveIntPreference(kRecord, "Ignore Device", m_ignoreDevice);
}

void CInputRoutingDlg::accept()
{
    // A failed exchange keeps the dialog open.
    if (!updateData(true))
        return;
    QDialog::accept();
}

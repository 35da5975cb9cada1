/*
 * Builds the "Save" preferences page: backup and KVD-prompt options, timed automatic saving with
 * its period in minutes, and three MIDI-export switches. Each MIDI switch is stored inverted as an
 * "Ignore" value. LoadPrefs reads the members and pushes them to the controls. SavePrefs reads
 * them back and writes them. doDataExchange checks the period strictly only while automatic saving
 * is on. It also enables or disables the period and new-document fields to match.
 */
#include "preferences/pages/CPrefsPgSave.h"

#include "preferences/core/CPrefsControls.h"

#include "notabase/prefs/Preferences.h"
#include "platform/ui/dialog/ItemId.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PLAT_IMPLEMENT_DYNCREATE(CPrefsPgSave, CPrefsPageBase)

namespace {

constexpr const char* kSave = "Settings\\Save";
constexpr const char* kMidiSave = "Sequencer\\Midi\\Save";

QCheckBox* check(QWidget* parent, const char* text, int id)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    plat::ui::setItemId(box, id);
    return box;
}

}  // namespace

CPrefsPgSave::CPrefsPgSave() : CPrefsPageBase("Save")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(check(this, "Always create &backup copy", kBackup));
    layout->addWidget(check(this, "Prompt to save as KVD file", kPromptKvd));
    auto* autoRow = new QGridLayout;
    QCheckBox* autoSave = check(this, "&Automatic save every", kAutoSave);
    auto* period = new QLineEdit(this);
    plat::ui::setItemId(period, kPeriod);
    // Four digits at most, in a field about five digits wide.
    period->setMaxLength(4);
    period->setMaximumWidth(period->fontMetrics().horizontalAdvance("00000") + 12);
    autoRow->addWidget(autoSave, 0, 0);
    autoRow->addWidget(period, 0, 1);
    autoRow->addWidget(CPrefsControls::Label(this, "minutes"), 0, 2);
    autoRow->addWidget(check(this, "Apply to &new documents", kAutoSaveNew), 1, 0, 1, 3);
    autoRow->setColumnStretch(3, 1);
    layout->addLayout(autoRow);
    auto* midi = new QGroupBox("When saving MIDI files", this);
    auto* midiLayout = new QVBoxLayout(midi);
    midiLayout->addWidget(check(midi, "Obey &mute/solo for each track", kObeyTrackState));
    midiLayout->addWidget(check(midi, "Obey &filters (accents, dynamics, etc.)", kObeyFilters));
    midiLayout->addWidget(check(midi, "Obey &repeat signs", kObeyRepeats));
    layout->addWidget(midi);
    layout->addStretch(1);
    connect(autoSave, &QCheckBox::clicked, this, [this] { OnAutoSave(); });
}

void CPrefsPgSave::OnInitDialog()
{
    m_initialised = true;
    LoadPrefs();
}

void CPrefsPgSave::LoadPrefs()
{
    m_backup = LoadIntPreference(kSave, "CreateBackup", 1);
    m_promptKvd = LoadIntPreference(kSave, "PromptKVD", 1);
    m_autoSave = LoadIntPreference(kSave, "AutoSave", 1);
    m_period = LoadIntPreference(kSave, "AutoSavePeriod", 10);
    m_autoSaveNew = LoadIntPreference(kSave, "AutoSaveNew", 0);
    // Stored as "Ignore": a stored 1 shows unchecked. The track-state default of 1 leaves that box
    // unchecked, while the other two start checked.
    m_obeyTrackState = LoadIntPreference(kMidiSave, "Ignore Track State", 1) ? 0 : 1;
    m_obeyFilters = LoadIntPreference(kMidiSave, "Ignore Filters", 0) ? 0 : 1;
    m_obeyRepeats = LoadIntPreference(kMidiSave, "Ignore Repeats", 0) ? 0 : 1;
    updateData(false);
}

void CPrefsPgSave::doDataExchange(plat::ui::DataExchange& dx)
{
    if (!m_initialised)
        return;
    dx.check(kBackup, m_backup);
    dx.check(kPromptKvd, m_promptKvd);
    // Read before the period, so the branch below sees the box's new state while saving.
    dx.check(kAutoSave, m_autoSave);
    // Loading always fills the field; saving checks it strictly only while automatic saving is on.
    if (m_autoSave || !dx.saving()) {
        dx.integer(kPeriod, m_period);
        // A period the auto-save timer cannot hold is refused.
        dx.range(m_period, kMinPeriod, kMaxPeriod);
    } else if (const auto* period = dx.control<QLineEdit>(kPeriod)) {
        // Without automatic saving the field is disabled and the user could not mend it: a
        // period it holds is taken, anything else leaves the period as it was, unrefused.
        bool read = false;
        const int minutes = period->text().trimmed().toInt(&read);
        if (read && minutes >= kMinPeriod && minutes <= kMaxPeriod)
            m_period = minutes;
    }
    dx.check(kAutoSaveNew, m_autoSaveNew);
    dx.check(kObeyTrackState, m_obeyTrackState);
    dx.check(kObeyFilters, m_obeyFilters);
    dx.check(kObeyRepeats, m_obeyRepeats);
    if (!dx.saving()) {
        // Only on load: both fields follow the automatic-save box.
        for (int id : {kPeriod, kAutoSaveNew}) {
            if (QWidget* control = plat::ui::itemWidget(this, id))
                control->setEnabled(m_autoSave != 0);
        }
    }
}

void CPrefsPgSave::OnAutoSave()
{
    // Reads the new box state into m_autoSave, then the loading pass enables or disables the
    // period and new-document fields to match.
    updateData(true);
    updateData(false);
}

void CPrefsPgSave::SavePrefs()
{
    if (!m_initialised || !updateData(true))
        return;
    SaveIntPreference(kSave, "CreateBackup", m_backup);
    SaveIntPreference(kSave, "PromptKVD", m_promptKvd);
    SaveIntPreference(kSave, "AutoSave", m_autoSave);
    SaveIntPreference(kSave, "AutoSavePeriod", m_period);
    SaveIntPreference(kSave, "AutoSaveNew", m_autoSaveNew);
    // Inverted back to the stored "Ignore" form: a checked box writes 0.
    SaveIntPreference(kMidiSave, "Ignore Track State", m_obeyTrackState ? 0 : 1);
    SaveIntPreference(kMidiSave, "Ignore Filters", m_obeyFilters ? 0 : 1);
    SaveIntPreference(kMidiSave, "Ignore Repeats", m_obeyRepeats ? 0 : 1);
}

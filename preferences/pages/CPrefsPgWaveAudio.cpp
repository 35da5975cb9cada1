/*
 * Builds the WAV Audio preferences page, loads its values from the Sequencer\\WaveAudio section
 * and moves them between the controls and the members through doDataExchange. The constructor lays
 * out the widgets. OnInitDialog attaches the device lists, the test button and the track-count
 * spin edit, then loads the preferences, filters the input formats and pushes the values to the
 * controls, in that order, because doDataExchange does nothing until m_initialised is set. Each
 * control handler reads the controls back with updateData(true), adjusts the members and writes
 * them out again. SavePrefs stores the keys and sets both formats on the devices, and onReset puts
 * back the output format remembered at load or at the last save.
 */
#include "preferences/pages/CPrefsPgWaveAudio.h"

#include "preferences/core/CPrefsControls.h"
#include "preferences/core/CPrefsDevices.h"
#include "preferences/core/CWaveFormats.h"
#include "preferences/core/PrefsModule.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/pickers/MCDeviceList.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ItemId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <tuple>

PLAT_IMPLEMENT_DYNCREATE(CPrefsPgWaveAudio, CPrefsPageBase)

namespace {

// Every key this page loads and saves sits in this one section.
constexpr const char* kWave = "Sequencer\\WaveAudio";

}  // namespace

// Only lays out widgets. No value is loaded here, and the handlers connected below go through
// updateData, which doDataExchange ignores until OnInitDialog has run.
CPrefsPgWaveAudio::CPrefsPgWaveAudio() : CPrefsPageBase("WAV Audio")
{
    auto* layout = new QGridLayout(this);
    auto* output = new QGroupBox("Playback", this);
    auto* outputLayout = new QGridLayout(output);
    // The cell is held under kOutputDevice; OnInitDialog attaches the device list to that same id.
    outputLayout->addWidget(CPrefsControls::Placeholder(output, kOutputDevice), 0, 0, 1, 2);
    outputLayout->addWidget(CPrefsControls::NoDevicesLine(output, kNoOutputs), 1, 0, 1, 2);
    outputLayout->addWidget(CPrefsControls::Label(output, "Format:"), 2, 0);
    auto* outputFormat = new QComboBox(output);
    plat::ui::setItemId(outputFormat, kOutputFormat);
    // Each item's data is its format number, which equals its row. ExchangeFormat uses findData
    // and currentData to turn between stored formats and rows, and FilterInputFormats copies items
    // from here into the input box.
    for (int format = 0; format < CWaveFormats::kCount; ++format)
        outputFormat->addItem(QString::fromStdString(CWaveFormats::PageText(format)), format);
    outputLayout->addWidget(outputFormat, 2, 1);
    outputLayout->addWidget(CPrefsControls::Placeholder(output, kTest, "TESTWAVE"), 3, 0, Qt::AlignLeft);
    outputLayout->setColumnStretch(1, 1);
    auto* input = new QGroupBox("Recording", this);
    auto* inputLayout = new QGridLayout(input);
    inputLayout->addWidget(CPrefsControls::Placeholder(input, kInputDevice), 0, 0, 1, 2);
    inputLayout->addWidget(CPrefsControls::NoDevicesLine(input, kNoInputs), 1, 0, 1, 2);
    inputLayout->addWidget(CPrefsControls::Label(input, "Format:"), 2, 0);
    auto* inputFormat = new QComboBox(input);
    plat::ui::setItemId(inputFormat, kInputFormat);
    // Left empty here; FilterInputFormats fills it with the output items of the same rate group.
    inputLayout->addWidget(inputFormat, 2, 1);
    inputLayout->addWidget(CPrefsControls::Check(input, "Match playback format", kMatch), 3, 0, 1, 2);
    inputLayout->setColumnStretch(1, 1);
    // The input formats, filled in once the page is made, are some of the output's: the recording
    // half of the page, the narrower, keeps room for the widest of them.
    inputFormat->setMinimumWidth(outputFormat->minimumSizeHint().width());
    layout->addWidget(output, 0, 0);
    layout->addWidget(input, 0, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    auto* tracks = new QHBoxLayout;
    tracks->addWidget(CPrefsControls::Label(this, "Audio tracks:"));
    tracks->addWidget(CPrefsControls::Placeholder(this, kTrackCount));
    tracks->addWidget(CPrefsControls::Check(this, "&Automatic", kAutomatic));
    tracks->addStretch(1);
    layout->addLayout(tracks, 1, 0, 1, 2);
    layout->setRowStretch(2, 1);

    // A change of output format or of the match box can force the input to take the output's
    // format, so both refilter. activated is emitted only for a user's choice, so
    // updateData(false) setting the index does not loop back here.
    connect(outputFormat, &QComboBox::activated, this, [this] { OnOutputFormat(); });
    connect(plat::ui::item<QCheckBox>(this, kMatch), &QCheckBox::clicked, this, [this] { OnOutputFormat(); });
    // Only marks the page modified; the chosen input format is read on the next updateData(true).
    connect(inputFormat, &QComboBox::activated, this, [this] { setModified(true); });
    connect(plat::ui::item<QCheckBox>(this, kAutomatic), &QCheckBox::clicked, this, [this] { OnAutomatic(); });
}

void CPrefsPgWaveAudio::OnInitDialog()
{
    // One pass per device list: its id, the line shown when it is empty, and the device type given
    // to both the list and ShowNoDevices.
    for (auto [id, line, type] :
         {std::tuple{kOutputDevice, kNoOutputs, 4}, std::tuple{kInputDevice, kNoInputs, 3}}) {
        auto* list = new MCDeviceList(this);
        list->SubclassDeviceList(id, this, type, 0);
        // doDataExchange sets m_loading while it puts the stored device rows into the lists, so a
        // row change made by loading is not taken for the user's change.
        connect(list, &QListWidget::currentRowChanged, this, [this] {
            if (!m_loading)
                setModified(true);
        });
        // An empty list says why there is nothing to choose.
        CPrefsControls::ShowNoDevices(this, line, id, type);
    }
    CPrefsControls::AttachTestButton(this, kTest, 0xFF0000);
    auto* count = new MCSpinEdit(this);
    count->SubclassSpinEdit(kTrackCount, this, MCSpinEdit::kVisibleSpin);
    // The same 1 to 256 bounds that doDataExchange checks with dx.range.
    count->SetRange(1, 256);
    // Kept to about five digits wide so the field does not stretch along the track row.
    count->setMaximumWidth(count->fontMetrics().horizontalAdvance("00000") + 40);
    // Members are loaded first. m_initialised then opens doDataExchange. FilterInputFormats needs
    // m_outputFormat and must fill the input box before updateData(false) selects m_inputFormat in
    // it.
    LoadPrefs();
    m_initialised = true;
    FilterInputFormats();
    updateData(false);
}

void CPrefsPgWaveAudio::LoadPrefs()
{
    m_outputDevice = LoadIntPreference(kWave, "Default Output Device", 0);
    m_outputFormat = LoadIntPreference(kWave, "Default Output Format", kDefaultFormat);
    m_inputDevice = LoadIntPreference(kWave, "Default Input Device", 0);
    // The default 8 gives way to the output's format while matching, which is on by default, so a
    // fresh store ends up saving 9 for both formats.
    m_inputFormat = LoadIntPreference(kWave, "Default Input Format", 8);
    m_match = LoadIntPreference(kWave, "Match Formats", 1);
    m_recommended = LoadIntPreference(kWave, "Recommended Track Count", 8);
    // Any count of 0 or less means automatic (start-up stores -1, this page 0): one value, so
    // that saving an unchanged page does not take it for a new count.
    m_savedTrackCount = std::max(0, LoadIntPreference(kWave, "Track Count", 0));
    m_trackCount = m_savedTrackCount;
    // Example: a stored -1 becomes a saved 0, automatic is on, and the shown count becomes
    // m_recommended, which is 8 unless stored.
    m_automatic = m_trackCount == 0 ? 1 : 0;
    if (m_automatic)
        m_trackCount = m_recommended;
    // onReset restores this after a test has set another format on the device.
    m_savedOutputFormat = m_outputFormat;
}

// When saving, reads the selected item's format number, or kDefaultFormat when nothing is
// selected. When loading, selects the item whose data equals format. findData gives -1 for a
// format the box lacks, which leaves no selection, so such a stored output format is loaded as
// nothing chosen and saved back as 9.
void CPrefsPgWaveAudio::ExchangeFormat(plat::ui::DataExchange& dx, int id, int& format)
{
    auto* combo = dx.control<QComboBox>(id);
    // Without the control, format is left untouched.
    if (!combo)
        return;
    if (dx.saving()) {
        format = combo->currentIndex() < 0 ? kDefaultFormat : combo->currentData().toInt();
        return;
    }
    combo->setCurrentIndex(combo->findData(format));
}

void CPrefsPgWaveAudio::doDataExchange(plat::ui::DataExchange& dx)
{
    // Before OnInitDialog the device lists and the spin edit are not attached and the members are
    // not loaded.
    if (!m_initialised)
        return;
    m_loading = !dx.saving();
    CPrefsControls::ExchangeDevice(dx, kOutputDevice, m_outputDevice);
    CPrefsControls::ExchangeDevice(dx, kInputDevice, m_inputDevice);
    m_loading = false;
    ExchangeFormat(dx, kOutputFormat, m_outputFormat);
    ExchangeFormat(dx, kInputFormat, m_inputFormat);
    dx.check(kMatch, m_match);
    dx.check(kAutomatic, m_automatic);
    // An automatic count disables the field: what it holds is neither taken nor refused, as the
    // user gives it up (and could not mend it there).
    if (!dx.saving() || !m_automatic) {
        DDX_MCSpinEdit(dx, kTrackCount, m_trackCount);
        // When saving, an out-of-range count fails the exchange and so updateData(true): 257 makes
        // apply fail with the 1 to 256 message and nothing is written.
        dx.range(m_trackCount, 1, 256);
    }
    // The enabled state follows the members just loaded: the count can be edited only when it is
    // not automatic, and the input format only when it is not matching.
    if (!dx.saving()) {
        CPrefsControls::Enable(this, {kTrackCount}, !m_automatic);
        CPrefsControls::Enable(this, {kInputFormat}, !m_match);
    }
}

// Rebuilds the input box from the output box's items whose RateGroup equals that of
// m_outputFormat, keeping their text and format numbers. It reads the member and not the combo, so
// callers read the controls first. Example: output 13 with a stored input 8 from another group
// offers 4 items and takes 13, while a stored 11 from the same group is kept.
void CPrefsPgWaveAudio::FilterInputFormats()
{
    auto* output = plat::ui::item<QComboBox>(this, kOutputFormat);
    auto* input = plat::ui::item<QComboBox>(this, kInputFormat);
    if (!output || !input)
        return;
    const int group = CWaveFormats::RateGroup(m_outputFormat);
    // Clearing drops the current selection; the next updateData(false) selects m_inputFormat
    // again.
    input->clear();
    for (int i = 0; i < output->count(); ++i) {
        const int format = output->itemData(i).toInt();
        if (CWaveFormats::RateGroup(format) == group)
            input->addItem(output->itemText(i), format);
    }
    // This also covers an input format the rebuilt box does not hold, which could not be selected
    // otherwise.
    if (m_match || CWaveFormats::RateGroup(m_inputFormat) != group)
        m_inputFormat = m_outputFormat;
}

// Stops if any field is refused. Otherwise it refilters for the new output rate and writes back,
// so the input box shows the format that may have changed and its enabled state follows the match
// box.
void CPrefsPgWaveAudio::OnOutputFormat()
{
    if (!updateData(true))
        return;
    FilterInputFormats();
    updateData(false);
    setModified(true);
}

void CPrefsPgWaveAudio::OnAutomatic()
{
    if (!updateData(true))
        return;
    // Turning automatic on shows the recommended count; turning it off leaves the count as it
    // stands.
    if (m_automatic)
        m_trackCount = m_recommended;
    updateData(false);
    setModified(true);
}

void CPrefsPgWaveAudio::onNotice(int id, int code, QWidget*)
{
    // Code 0 from the test button plays the test sound; the spin edit's kNotice only marks the
    // page modified.
    if (id == kTest && code == 0)
        OnTest();
    else if (id == kTrackCount && code == MCSpinEdit::kNotice)
        setModified(true);
}

void CPrefsPgWaveAudio::OnTest()
{
    if (!updateData(true))
        return;
    // Sets the chosen format on the output side (false; SavePrefs passes true for the input)
    // before anything is saved; on Cancel, onReset puts m_savedOutputFormat back.
    CWaveFormats::SetDeviceFormat(false, m_outputFormat);
    CPrefsDevices::PlayTestSound(m_outputDevice);
}

void CPrefsPgWaveAudio::SavePrefs()
{
    // A refused field stops the save with nothing written.
    if (!m_initialised || !updateData(true))
        return;
    // Automatic is stored as 0, which LoadPrefs reads back as automatic.
    const int trackCount = m_automatic ? 0 : m_trackCount;
    SaveIntPreference(kWave, "Default Output Device", m_outputDevice);
    SaveIntPreference(kWave, "Default Output Format", m_outputFormat);
    SaveIntPreference(kWave, "Default Input Device", m_inputDevice);
    SaveIntPreference(kWave, "Default Input Format", m_inputFormat);
    SaveIntPreference(kWave, "Match Formats", m_match);
    SaveIntPreference(kWave, "Track Count", trackCount);
    // Only a real change of count with documents open prompts. A stored -1 loads as 0 and saves as
    // 0, so nothing is said; 12 changed to 13 prompts.
    if (trackCount != m_savedTrackCount && !CPrefsDevices::OpenDocuments().empty()) {
        plat::UserPrompt::Message message;
        message.text = PrefsModule::String(PrefsModule::kWaveTrackCount);
        message.icon = plat::UserPrompt::Icon::information;
        plat::UserPrompt::ask(message);
    }
    // A second apply with the same count then says nothing.
    m_savedTrackCount = trackCount;
    // The formats are set on the devices only after every key is written, the input side first.
    CWaveFormats::SetDeviceFormat(true, m_inputFormat);
    CWaveFormats::SetDeviceFormat(false, m_outputFormat);
    // Saved: Cancel from here on keeps this format.
    m_savedOutputFormat = m_outputFormat;
}

void CPrefsPgWaveAudio::onReset()
{
    // A test may have set another format on the outputs.
    if (m_initialised)
        CWaveFormats::SetDeviceFormat(false, m_savedOutputFormat);
}

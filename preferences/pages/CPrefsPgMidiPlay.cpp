/*
 * Builds the "MIDI Out" preferences page: the filter of played event kinds, thinning and mute
 * options, and the default output device with test and properties buttons. The constructor leaves
 * placeholders that OnInitDialog replaces with the filter list and the device list through
 * CPrefsMidiLists. LoadPrefs fills the members and pushes them to the controls; SavePrefs reads
 * them back and writes them. m_loading is raised only while values are written into the controls.
 * m_shownDevice lets OnSelectDevice tell a real change of device from a refresh.
 */
#include "preferences/pages/CPrefsPgMidiPlay.h"

#include "preferences/core/CPrefsControls.h"
#include "preferences/core/CPrefsDevices.h"
#include "preferences/core/PrefsModule.h"
#include "preferences/pages/CPrefsMidiLists.h"

#include "interface/controls/MCButton.h"
#include "interface/controls/MCCheckList.h"
#include "interface/dialogs/MCDeviceProperties.h"
#include "interface/dialogs/MCWarnDialog.h"
#include "interface/pickers/MCDeviceList.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Resources.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "sequencer/prefs/MCSeqPreferences.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PLAT_IMPLEMENT_DYNCREATE(CPrefsPgMidiPlay, CPrefsPageBase)

namespace {

constexpr const char* kPlay = "Sequencer\\Midi\\Play";
constexpr const char* kPlayFilter = "Sequencer\\Midi\\Play\\Filter";

}  // namespace

CPrefsPgMidiPlay::CPrefsPgMidiPlay() : CPrefsPageBase("MIDI Out")
{
    auto* layout = new QGridLayout(this);
    // The filter list spans rows 1 to 6 of column 0, beside the five check boxes. Rows 6 and 8
    // take the spare height.
    layout->addWidget(CPrefsControls::Label(this, "&Play these events:", 0, kFilter), 0, 0);
    layout->addWidget(CPrefsControls::Placeholder(this, kFilter), 1, 0, 6, 1);
    layout->addWidget(CPrefsControls::Check(this, "Thin &Controllers", kThinControllers), 1, 1);
    layout->addWidget(CPrefsControls::Check(this, "Thin Pitch &Bend", kThinPitchBend), 2, 1);
    layout->addWidget(CPrefsControls::Check(this, "Thin &Aftertouch", kThinAftertouch), 3, 1);
    layout->addWidget(CPrefsControls::Check(this, "&Mute Tracks w/o Notes", kAutoMute), 4, 1);
    layout->addWidget(CPrefsControls::Check(this, "Always use &default device", kPlayDefault), 5, 1);
    layout->addWidget(CPrefsControls::Label(this, "Default &output device:", 0, kDevice), 7, 0, 1, 2);
    layout->addWidget(CPrefsControls::Placeholder(this, kDevice), 8, 0, 1, 2);
    layout->addWidget(CPrefsControls::NoDevicesLine(this, kNoDevices), 9, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CPrefsControls::Placeholder(this, kTest, "TESTMIDI"));
    auto* properties = new QPushButton("P&roperties...", this);
    plat::ui::setItemId(properties, kProperties);
    buttons->addWidget(properties);
    buttons->addStretch(1);
    layout->addLayout(buttons, 10, 0, 1, 2);
    layout->setRowStretch(6, 1);
    layout->setRowStretch(8, 1);
    // Only these boxes are wired here; the lists report their own changes through the handlers
    // given in OnInitDialog.
    for (int id : {kThinControllers, kThinPitchBend, kThinAftertouch, kAutoMute, kPlayDefault})
        connect(plat::ui::item<QCheckBox>(this, id), &QCheckBox::clicked, this, [this] { setModified(true); });
    connect(properties, &QPushButton::clicked, this, [this] { OnProperties(); });
}

void CPrefsPgMidiPlay::OnInitDialog()
{
    m_filter = CPrefsMidiLists::AttachFilter(*this, kFilter, m_loading);
    // Device selections go to OnSelectDevice, which decides whether the page counts as modified.
    m_devices = CPrefsMidiLists::AttachDevices(*this, kDevice, 1, m_loading, [this] { OnSelectDevice(); });
    // An empty list says why there is nothing to choose.
    CPrefsControls::ShowNoDevices(this, kNoDevices, kDevice, 1);
    CPrefsControls::AttachBuddies(this);
    // Raised before LoadPrefs so its updateData(false) is not skipped by doDataExchange.
    m_initialised = true;
    LoadPrefs();
}

void CPrefsPgMidiPlay::LoadPrefs()
{
    if (m_filter)
        CPrefsMidiLists::LoadFilter(*m_filter, m_loading, kPlayFilter, &MCSeqPreferences::GetPlaybackEntry);
    // Every flag defaults to 0 except track auto-mute, which defaults to 1.
    m_thinControllers = LoadIntPreference(kPlay, "Thin Controllers", 0);
    m_thinPitchBend = LoadIntPreference(kPlay, "Thin Pitch Bend", 0);
    m_thinAftertouch = LoadIntPreference(kPlay, "Thin Aftertouch", 0);
    m_autoMute = LoadIntPreference(kPlay, "AutoMute Tracks", 1);
    m_playDefault = LoadIntPreference(kPlay, "Play Default Device", 0);
    m_device = LoadIntPreference(kPlay, "Default Device", 0);
    updateData(false);
}

void CPrefsPgMidiPlay::doDataExchange(plat::ui::DataExchange& dx)
{
    if (!m_initialised)
        return;
    // The test button is attached once, on the first exchange after initialisation.
    if (!m_buttonLoaded) {
        CPrefsControls::AttachTestButton(this, kTest, 0xFF0000);
        m_buttonLoaded = true;
    }
    dx.check(kThinControllers, m_thinControllers);
    dx.check(kThinPitchBend, m_thinPitchBend);
    dx.check(kThinAftertouch, m_thinAftertouch);
    dx.check(kAutoMute, m_autoMute);
    dx.check(kPlayDefault, m_playDefault);
    // Raised only for the loading direction, so putting the stored device into the list is marked
    // as a load.
    m_loading = !dx.saving();
    CPrefsControls::ExchangeDevice(dx, kDevice, m_device);
    m_loading = false;
    // Records what the list now shows. If the load just selected device 2, a later notice for
    // device 2 returns early in OnSelectDevice.
    if (m_devices)
        m_shownDevice = m_devices->GetSelectedDevice();
}

void CPrefsPgMidiPlay::onNotice(int id, int code, QWidget*)
{
    // Only code 0 from the test control sends a note; other notices are ignored.
    if (id == kTest && code == 0)
        OnTest();
}

void CPrefsPgMidiPlay::OnSelectDevice()
{
    const int selected = m_devices ? m_devices->GetSelectedDevice() : -1;
    // A negative value means nothing is selected. Reselecting the device already shown is not a
    // change.
    if (selected < 0 || selected == m_shownDevice)
        return;
    m_shownDevice = selected;
    setModified(true);
    // The warning appears only while documents are open; otherwise marking the page modified is
    // all.
    if (CPrefsDevices::OpenDocuments().empty())
        return;
    // The answer changes nothing: the choice stands either way.
    const plat::Resources::ModuleSwitch own(PrefsModule::kName);
    MCWarnDialog warning(PrefsModule::kChangeDeviceTitle, PrefsModule::kChangeDevice, this);
    warning.OkToProceed();
}

void CPrefsPgMidiPlay::OnTest()
{
    // Sends the test note-on, then note-off, to the selected device, kTestDurationMs (250 ms)
    // apart.
    if (m_devices)
        CPrefsDevices::SendTestNote(m_devices->GetSelectedDevice(), CPrefsDevices::kTestNoteOn,
                                    CPrefsDevices::kTestNoteOff, kTestDurationMs);
}

void CPrefsPgMidiPlay::OnProperties()
{
    if (!m_devices || m_devices->GetSelectedDevice() < 0)
        return;
    MCDeviceProperties properties(this);
    // Only an accepted dialog marks the page modified; a cancel leaves it as it was.
    if (properties.DoDevice(m_devices->GetSelectedDevice()) == QDialog::Accepted)
        setModified(true);
}

void CPrefsPgMidiPlay::SavePrefs()
{
    // A failed exchange writes nothing, not even the filter.
    if (!m_initialised || !updateData(true))
        return;
    if (m_filter)
        CPrefsMidiLists::SaveFilter(*m_filter, kPlayFilter);
    SaveIntPreference(kPlay, "Thin Controllers", m_thinControllers);
    SaveIntPreference(kPlay, "Thin Pitch Bend", m_thinPitchBend);
    SaveIntPreference(kPlay, "Thin Aftertouch", m_thinAftertouch);
    SaveIntPreference(kPlay, "AutoMute Tracks", m_autoMute);
    SaveIntPreference(kPlay, "Play Default Device", m_playDefault);
    SaveIntPreference(kPlay, "Default Device", m_device);
}

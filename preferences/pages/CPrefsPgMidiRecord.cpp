/*
 * Builds the "MIDI In" preferences page: the recorded-event filter, a line showing whether
 * quantization is on, buttons for the quantization and input-routing dialogs, and the input
 * device. LoadPrefs reads the filter, the quantization state and the device. Unlike the other
 * pages it selects the device itself, and OnInitDialog runs one exchange afterwards. SavePrefs
 * writes only the filter and the device; quantization and routing are stored by their dialogs.
 */
#include "preferences/pages/CPrefsPgMidiRecord.h"

#include "preferences/core/CPrefsControls.h"
#include "preferences/dialogs/CInputRoutingDlg.h"
#include "preferences/pages/CPrefsMidiLists.h"

#include "interface/controls/MCCheckList.h"
#include "interface/dialogs/MCQuantizationDlg.h"
#include "interface/pickers/MCDeviceList.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/states/MCStateMgr.h"
#include "notabase/states/SCPrefs.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "sequencer/prefs/MCSeqPreferences.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <string>

PLAT_IMPLEMENT_DYNCREATE(CPrefsPgMidiRecord, CPrefsPageBase)

namespace {

constexpr const char* kRecord = "Sequencer\\Midi\\Record";
constexpr const char* kRecordFilter = "Sequencer\\Midi\\Record\\Filter";
// The record filter never offers system exclusive, and leaves its stored value alone.
constexpr const char* kSysEx = "SysEx";
constexpr const char* kQuantizationOn = "Currently Enabled";
constexpr const char* kQuantizationOff = "Currently Disabled";

}  // namespace

CPrefsPgMidiRecord::CPrefsPgMidiRecord() : CPrefsPageBase("MIDI In")
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(CPrefsControls::Label(this, "&Record these events:", 0, kFilter), 0, 0);
    layout->addWidget(CPrefsControls::Placeholder(this, kFilter), 1, 0, 4, 1);
    auto* quantization = new QPushButton("&Quantization...", this);
    plat::ui::setItemId(quantization, kQuantization);
    layout->addWidget(quantization, 1, 1);
    // The label starts with the "on" text so that text's width can be measured before it is
    // replaced.
    QLabel* state = CPrefsControls::Label(this, kQuantizationOn, kQuantizationState);
    // Wide enough for either text, so the buttons above and below it keep their place.
    const int onWidth = state->sizeHint().width();
    state->setText(kQuantizationOff);
    state->setMinimumWidth(std::max(onWidth, state->sizeHint().width()));
    layout->addWidget(state, 2, 1);
    auto* routing = new QPushButton("Input R&outing...", this);
    plat::ui::setItemId(routing, kRouting);
    layout->addWidget(routing, 3, 1);
    layout->addWidget(CPrefsControls::Label(this, "&Input device:", 0, kDevice), 5, 0, 1, 2);
    layout->addWidget(CPrefsControls::Placeholder(this, kDevice), 6, 0, 1, 2);
    layout->addWidget(CPrefsControls::NoDevicesLine(this, kNoDevices), 7, 0, 1, 2);
    layout->setRowStretch(4, 1);
    layout->setRowStretch(6, 1);
    connect(quantization, &QPushButton::clicked, this, [this] { OnQuantization(); });
    connect(routing, &QPushButton::clicked, this, [this] { OnRouting(); });
}

void CPrefsPgMidiRecord::OnInitDialog()
{
    m_filter = CPrefsMidiLists::AttachFilter(*this, kFilter, m_loading);
    // Any device pick by the user marks the page modified; picks made while m_loading is raised
    // are marked as loads.
    m_devices = CPrefsMidiLists::AttachDevices(*this, kDevice, 0, m_loading, [this] { setModified(true); });
    // An empty list says why there is nothing to choose.
    CPrefsControls::ShowNoDevices(this, kNoDevices, kDevice, 0);
    CPrefsControls::AttachBuddies(this);
    // LoadPrefs runs while m_initialised is still false and does not exchange data itself. The
    // updateData(false) after the flag is raised fills the device and quantization line once.
    LoadPrefs();
    m_initialised = true;
    updateData(false);
}

void CPrefsPgMidiRecord::LoadPrefs()
{
    if (m_filter)
        CPrefsMidiLists::LoadFilter(*m_filter, m_loading, kRecordFilter, &MCSeqPreferences::GetRecordEntry, kSysEx);
    // Quantization counts as on only when its mode is nonzero and its percent is above 0. For
    // example, mode 1 with percent 0 shows as off.
    m_quantization = LoadIntPreference(kRecord, "Quantization Mode", 0) != 0 &&
                     LoadIntPreference(kRecord, "Quantization Percent", 100) > 0;
    m_device = LoadIntPreference(kRecord, "Default Device", 0);
    m_loading = true;
    // The device is selected directly, since LoadPrefs runs no exchange of its own.
    if (m_devices)
        m_devices->SetSelectedDevice(m_device);
    m_loading = false;
}

void CPrefsPgMidiRecord::doDataExchange(plat::ui::DataExchange& dx)
{
    if (!m_initialised)
        return;
    m_loading = !dx.saving();
    CPrefsControls::ExchangeDevice(dx, kDevice, m_device);
    m_loading = false;
    // The quantization line only follows m_quantization; nothing is read back from it when saving.
    if (!dx.saving()) {
        if (auto* label = dx.control<QLabel>(kQuantizationState))
            label->setText(m_quantization ? kQuantizationOn : kQuantizationOff);
    }
}

void CPrefsPgMidiRecord::OnQuantization()
{
    MCQuantizationDlg dialog(this);
    if (plat::ui::ModalHooks::runDialog(dialog) != QDialog::Accepted)
        return;
    // Only the on/off state is kept here. The loading exchange then relabels the line and
    // reselects the device as a load.
    m_quantization = dialog.QuantizationEnabled();
    updateData(false);
}

void CPrefsPgMidiRecord::OnRouting()
{
    CInputRoutingDlg dialog(this);
    if (plat::ui::ModalHooks::runDialog(dialog) != QDialog::Accepted)
        return;
    // Routing is stored only on OK; a cancelled dialog changes nothing.
    dialog.SaveRouting();
    // The recorder reads its routing when the preferences change.
    auto* changed = new SCPrefs(SCPrefs::kPrefsChanged);
    changed->SetSynchronous(1);
    MCStateMgr::ApplyState(changed, nullptr);
}

void CPrefsPgMidiRecord::SavePrefs()
{
    if (!m_initialised || !updateData(true))
        return;
    if (m_filter)
        CPrefsMidiLists::SaveFilter(*m_filter, kRecordFilter);
    // Quantization is not written here; its dialog stores it.
    SaveIntPreference(kRecord, "Default Device", m_device);
}

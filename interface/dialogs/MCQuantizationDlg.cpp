/*
 * A dialog for the settings of quantizing recorded MIDI input: which aspects are quantized,
 * primary and secondary grid divisions, and a strength percentage. initDialog loads them once from
 * the record section of the preferences, doDataExchange moves them between members and controls,
 * and accept saves them and applies the preferences state before closing. The three aspect check
 * boxes are packed into one mode value: bit 0 for note starts, bit 1 for durations and bit 2 for
 * other data.
 */
#include "interface/dialogs/MCQuantizationDlg.h"

#include "notabase/prefs/Preferences.h"
#include "notabase/states/MCStateMgr.h"
#include "notabase/states/SCPrefs.h"
#include "platform/core/Profile.h"
#include "platform/ui/dialog/ItemId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kSection = "Sequencer\\Midi\\Record";
// Indexed by division number; entry 0 is offered only by the secondary grid, so the primary
// combo's index is the division minus one while the secondary's is the division itself.
constexpr const char* kDivisions[] = {"(0) None",
                                      "(1) Quarter Note",
                                      "(2) 8th Note",
                                      "(3) 8th Note Triplet",
                                      "(4) 16th Note",
                                      "(5) 16th Note Quintuplet",
                                      "(6) 16th Note Sextuplet",
                                      "(7) 16th Note Septuplet",
                                      "(8) 32nd Note"};

}  // namespace

MCQuantizationDlg::MCQuantizationDlg(QWidget* parent) : plat::ui::ExchangeDialog(parent)
{
    setWindowTitle("Input Quantization Settings");
    auto* layout = new QVBoxLayout(this);
    auto* aspects = new QGroupBox("Quantize", this);
    auto* aspectLayout = new QVBoxLayout(aspects);
    const std::pair<int, const char*> boxes[] = {
        {kStarts, "Note starting &times"}, {kDurations, "Note d&urations"}, {kOther, "Other data t&ypes"}};
    for (const auto& [id, text] : boxes) {
        auto* box = new QCheckBox(text, aspects);
        plat::ui::setItemId(box, id);
        aspectLayout->addWidget(box);
    }
    auto* grid = new QFormLayout;
    auto* primary = new QComboBox(this);
    auto* secondary = new QComboBox(this);
    for (int division = 0; division <= 8; ++division) {
        if (division > 0)
            primary->addItem(kDivisions[division]);
        secondary->addItem(kDivisions[division]);
    }
    plat::ui::setItemId(primary, kPrimary);
    plat::ui::setItemId(secondary, kSecondary);
    auto* percent = new QSlider(Qt::Horizontal, this);
    percent->setRange(0, 100);
    percent->setTickInterval(10);
    percent->setTickPosition(QSlider::TicksBelow);
    plat::ui::setItemId(percent, kPercent);
    grid->addRow("&Primary grid:", primary);
    grid->addRow("&Secondary grid:", secondary);
    grid->addRow("St&rength:", percent);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &MCQuantizationDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MCQuantizationDlg::reject);
    layout->addWidget(aspects);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    initDialog();
    updateData(false);
}

void MCQuantizationDlg::initDialog()
{
    if (m_initialised)
        return;
    m_primary = LoadIntPreference(kSection, "Quantization Division 1", 4);
    m_secondary = LoadIntPreference(kSection, "Quantization Division 2", 3);
    m_mode = LoadIntPreference(kSection, "Quantization Mode", 0);
    m_percent = LoadIntPreference(kSection, "Quantization Percent", 100);
    // Unpacking the mode: for example mode 5 gives starts 1, durations 0, other 1.
    m_starts = m_mode & 1;
    m_durations = (m_mode >> 1) & 1;
    m_other = (m_mode >> 2) & 1;
    m_initialised = true;
}

void MCQuantizationDlg::doDataExchange(plat::ui::DataExchange& dx)
{
    // Nothing is exchanged before initDialog has loaded the values.
    if (!m_initialised)
        return;
    dx.check(kStarts, m_starts);
    dx.check(kDurations, m_durations);
    dx.check(kOther, m_other);
    // For example primary division 4 is combo index 3, which shows "(4) 16th Note"; on saving, the
    // chosen index is turned back into a division below.
    int primaryIndex = m_primary - 1;
    dx.comboIndex(kPrimary, primaryIndex);
    dx.comboIndex(kSecondary, m_secondary);
    if (auto* slider = dx.control<QSlider>(kPercent)) {
        if (dx.saving())
            m_percent = slider->value();
        else
            slider->setValue(m_percent);
    }
    if (dx.saving()) {
        m_primary = primaryIndex + 1;
        // A strength below 1 becomes 0 and one above 100 becomes 100.
        m_percent = m_percent < 1 ? 0 : std::min(m_percent, 100);
        // Repacks the check boxes into the mode bits that initDialog unpacks.
        m_mode = m_starts + 2 * m_durations + 4 * m_other;
        // Quantization counts as on only when at least one aspect is checked and the strength is
        // above zero.
        m_enabled = m_mode != 0 && m_percent > 0;
    }
}

void MCQuantizationDlg::accept()
{
    // If the exchange fails the dialog stays open and nothing is saved.
    if (!updateData(true))
        return;
    const plat::Profile::Batch batch;
    SaveIntPreference(kSection, "Quantization Division 1", m_primary);
    SaveIntPreference(kSection, "Quantization Division 2", m_secondary);
    SaveIntPreference(kSection, "Quantization Mode", m_mode);
    SaveIntPreference(kSection, "Quantization Percent", m_percent);
    // After saving, an SCPrefs state is applied through the state manager, then the dialog closes
    // as accepted.
    MCStateMgr::ApplyState(new SCPrefs(), nullptr);
    QDialog::accept();
}

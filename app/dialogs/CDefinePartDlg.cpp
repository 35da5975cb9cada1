/*
 * Collects the settings of a new part (label, staff type, General MIDI program, clef, key and
 * mode) and, on OK, hands them to MCPartBox::AddPart. Each combo box handler copies the user's
 * choice into a member (m_staffType, m_clef, m_sharps, m_flats, m_mode). ShowData then writes all
 * of those members back to the boxes, so the members decide what is shown. The four key controls
 * share one key count: the major and minor lists are indexed by it, and the sharps and flats lists
 * by its sharps or flats. Run builds the dialog, runs it modally and returns the label, or an
 * empty string when cancelled.
 */
#include "app/dialogs/CDefinePartDlg.h"

#include "app/core/AppStrings.h"
#include "app/core/CDialogToolTips.h"
#include "interface/core/MCPaths.h"
#include "interface/document/DocumentStrings.h"
#include "interface/pickers/MCPartBox.h"
#include "interface/pickers/MCProgramTree.h"
#include "platform/core/Strings.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ItemId.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace {

// Each entry pairs the shown name with the value stored as the item's data. ShowData and the
// handlers find entries by that value, not by row, so the rows can be in any order (Alto 7 comes
// before Tenor 6).
const std::pair<const char*, int> kStaffTypes[] = {{"Normal", 0}, {"Grand Staff", 1}, {"Drum", 3}, {"Vocal", 6}};
const std::pair<const char*, int> kClefs[] = {{"Treble", 0}, {"Treble (+1 octave)", 1}, {"Treble (-1 octave)", 2},
                                              {"Alto (Viola)", 7}, {"Tenor", 6},  {"Bass", 3},
                                              {"Bass (+1 octave)", 4}, {"Bass (-1 octave)", 5}, {"Drum", 8},
                                              {"None", 9}};
// Both lists are laid out so that a row index is a key count: rows 0 to 7 have 0 to 7 sharps and
// rows 8 to 14 have 1 to 7 flats, so row i in both lists has the same key signature.
const char* const kMajorKeys[] = {"C", "G", "D", "A", "E", "B", "F-Sharp", "C-Sharp",
                                  "F", "B-Flat", "E-Flat", "A-Flat", "D-Flat", "G-Flat", "C-Flat"};
const char* const kMinorKeys[] = {"a", "e", "b", "f-sharp", "c-sharp", "g-sharp", "d-sharp", "a-sharp",
                                  "d", "g", "c", "f", "b-flat", "e-flat", "a-flat"};

template <size_t N>
void fillValues(QComboBox* box, const std::pair<const char*, int> (&items)[N])
{
    for (const auto& [text, value] : items)
        box->addItem(text, value);
}

// Returns -1 when no item carries the value, which setCurrentIndex takes as clearing the
// selection.
int indexOfValue(const QComboBox* box, int value)
{
    return box->findData(value);
}

}  // namespace

CDefinePartDlg::CDefinePartDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Define Part");
    CDialogToolTips::Install(this);
    auto* layout = new QGridLayout(this);
    // Gives the control its dialog item id and a buddy label, so the label's & mnemonic moves
    // focus to the control; the label goes in the given column and the control in the next.
    const auto add = [&](QWidget* control, int id, const char* text, int row, int column) {
        plat::ui::setItemId(control, id);
        auto* label = new QLabel(text, this);
        label->setBuddy(control);
        layout->addWidget(label, row, column);
        layout->addWidget(control, row, column + 1);
    };
    m_label = new QLineEdit("New Part", this);
    add(m_label, kLabel, "&Label:", 0, 0);
    m_staffTypes = new QComboBox(this);
    fillValues(m_staffTypes, kStaffTypes);
    add(m_staffTypes, kStaffType, "&Staff type:", 1, 0);
    m_instruments = new QComboBox(this);
    // The General MIDI names of bank 0; a program without a name is listed by its number.
    const std::string file = MCGetAppPath("Instruments/General Midi.INI");
    // The item data is the 0-based program number, which GetProgram returns.
    for (int program = 0; program < 128; ++program) {
        std::string container, name;
        if (!MCProgramTree::GetPatchName(file, 0, program, container, name, 2, false, false))
            name = std::to_string(program + 1);
        m_instruments->addItem(QString::fromStdString(name), program);
    }
    add(m_instruments, kInstrument, "&Instrument:", 2, 0);
    m_clefs = new QComboBox(this);
    fillValues(m_clefs, kClefs);
    add(m_clefs, kClef, "&Clef:", 3, 0);
    m_majors = new QComboBox(this);
    for (const char* key : kMajorKeys)
        m_majors->addItem(key);
    add(m_majors, kMajor, "&Major key:", 4, 0);
    m_minors = new QComboBox(this);
    for (const char* key : kMinorKeys)
        m_minors->addItem(key);
    add(m_minors, kMinor, "M&inor key:", 5, 0);
    m_sharpCounts = new QComboBox(this);
    m_flatCounts = new QComboBox(this);
    for (int count = 0; count <= 7; ++count) {
        m_sharpCounts->addItem(QString::number(count));
        m_flatCounts->addItem(QString::number(count));
    }
    add(m_sharpCounts, kSharps, "S&harps:", 6, 0);
    add(m_flatCounts, kFlats, "&Flats:", 7, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDefinePartDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDefinePartDlg::reject);
    layout->addWidget(buttons, 8, 0, 1, 2);

    // activated fires only on a user's choice, not on setCurrentIndex, so ShowData writing the
    // boxes back does not call these handlers again.
    connect(m_staffTypes, &QComboBox::activated, this, [this] { OnStaffType(); });
    connect(m_clefs, &QComboBox::activated, this, [this] { OnClef(); });
    // The major list passes mode 0 and the minor list mode 1; both give the row index, which OnKey
    // turns into a key count.
    connect(m_majors, &QComboBox::activated, this, [this](int index) { OnKey(index, 0); });
    connect(m_minors, &QComboBox::activated, this, [this](int index) { OnKey(index, 1); });
    connect(m_sharpCounts, &QComboBox::activated, this, [this] { OnSharps(); });
    connect(m_flatCounts, &QComboBox::activated, this, [this] { OnFlats(); });
    UpdateEnabling();
    ShowData();
    // The label has the focus first: a name typed at once replaces the default one.
    m_label->selectAll();
}

std::string CDefinePartDlg::Run(QWidget* parent)
{
    CDefinePartDlg dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.GetLabel() : std::string();
}

int CDefinePartDlg::GetProgram() const
{
    return m_instruments->currentData().toInt();
}

std::string CDefinePartDlg::GetLabel() const
{
    return m_label->text().toStdString();
}

void CDefinePartDlg::OnStaffType()
{
    m_staffType = m_staffTypes->currentData().toInt();
    UpdateEnabling();
    ShowData();
    // The label has the focus first: a name typed at once replaces the default one.
    m_label->selectAll();
}

void CDefinePartDlg::OnClef()
{
    m_clef = m_clefs->currentData().toInt();
    ShowData();
}

void CDefinePartDlg::OnKey(int index, int mode)
{
    // index is -1 when the box has no current item; nothing changes then.
    if (index < 0)
        return;
    // Rows above 7 are flat keys: row 9 (B-Flat / g) gives 0 sharps and 9 - 7 = 2 flats, while row
    // 3 (A / f-sharp) gives 3 sharps and no flats.
    m_sharps = index > 7 ? 0 : index;
    m_flats = index > 7 ? index - 7 : 0;
    m_mode = mode;
    ShowData();
}

void CDefinePartDlg::OnSharps()
{
    // The sharps list's rows are its counts, so the row index is the count; flats are cleared
    // because a key holds only one kind, and m_mode is left as it was.
    m_sharps = m_sharpCounts->currentIndex();
    m_flats = 0;
    ShowData();
}

void CDefinePartDlg::OnFlats()
{
    m_flats = m_flatCounts->currentIndex();
    m_sharps = 0;
    ShowData();
}

// A grand staff takes its clefs from its hands and a drum staff plays no key or instrument
// and reads the drum clef.
void CDefinePartDlg::UpdateEnabling()
{
    const bool drum = m_staffType == 3;
    if (drum)
        m_clef = 8;
    // The clef box is off for the grand staff (value 1) and for the drum staff; for a drum staff
    // m_clef has just been set to the Drum clef's value 8, which ShowData then selects.
    m_clefs->setEnabled(m_staffType != 1 && !drum);
    for (QWidget* control : {static_cast<QWidget*>(m_majors), static_cast<QWidget*>(m_minors),
                             static_cast<QWidget*>(m_sharpCounts), static_cast<QWidget*>(m_flatCounts),
                             static_cast<QWidget*>(m_instruments)})
        control->setEnabled(!drum);
}

void CDefinePartDlg::ShowData()
{
    m_staffTypes->setCurrentIndex(indexOfValue(m_staffTypes, m_staffType));
    m_clefs->setCurrentIndex(indexOfValue(m_clefs, m_clef));
    // Sharps win when both counts are set, and the flats box then shows 0. The shared key row is
    // the sharp count, otherwise the flat count plus 7, so 2 flats gives row 9, the reverse of
    // OnKey.
    m_sharpCounts->setCurrentIndex(m_sharps > 0 ? m_sharps : 0);
    m_flatCounts->setCurrentIndex(m_sharps > 0 ? 0 : m_flats);
    const int key = m_sharps > 0 ? m_sharps : m_flats > 0 ? m_flats + 7 : 0;
    m_majors->setCurrentIndex(key);
    m_minors->setCurrentIndex(key);
}

void CDefinePartDlg::accept()
{
    const std::string label = GetLabel();
    // The part is stored under a key of its label, where a separator would file it under another name.
    const bool separated = label.find_first_of("/\\") != std::string::npos;
    // An empty or separated label shows a warning and puts the focus back in the label; the dialog
    // stays open and no part is added.
    if (label.empty() || separated) {
        const std::string text =
            AppStrings::text(separated ? AppStrings::partLabelSeparator : AppStrings::partLabelMissing);
        plat::UserPrompt::ask({DocumentStrings::applicationName(), text, plat::UserPrompt::Buttons::ok,
                               plat::UserPrompt::Icon::warning, std::nullopt});
        m_label->setFocus();
        return;
    }
    MCPartBox parts;
    // The part is added before the dialog closes, so Run returns a label only after AddPart has
    // been called with it.
    parts.AddPart(label, m_staffType, m_clef, m_sharps, m_flats, m_mode, GetProgram());
    QDialog::accept();
}

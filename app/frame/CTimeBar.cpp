/*
 * Shows the playing position of the document in front in a toolbar holding one CTimeDisplay.
 * InitBar builds the panel and the read-out. Update takes state notices and either resets the
 * read-out at once or stores a new position as pending. ShowPending then registers one DisplayTick
 * listener that moves the pending time into the display, so many notices between two ticks draw
 * only the last. The context menu changes the display's units, colour and fonts, and ResizeBar
 * then refits the bar to the read-out's new size.
 */
#include "app/frame/CTimeBar.h"

#include "app/core/CommandButton.h"
#include "app/dialogs/CFontColorDlg.h"
#include "app/frame/CTimeDisplay.h"
#include "interface/views/MCDialogBar.h"
#include "notabase/states/SCTime.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QMenu>

namespace {

// The font dialog lists the families of this machine: a stored name that stands for another
// family here (the default "Arial") is offered as the family that draws it.
QFont asListed(const QFont& font)
{
    // Example: a stored family that this machine draws with family F comes back as a font naming
    // F, so the dialog can select it in its list.
    QFont listed = font;
    listed.setFamily(QFontInfo(font).family());
    return listed;
}

// A family chosen as it was offered keeps the stored name, which may be a family of its own on
// another machine.
QFont keepStoredName(const QFont& chosen, const QFont& stored)
{
    // Only an unchanged choice keeps the stored name: picking F again gives back the stored
    // "Arial", while picking any other family gives that family.
    if (chosen.family() != QFontInfo(stored).family())
        return chosen;
    QFont kept = chosen;
    kept.setFamily(stored.family());
    return kept;
}

}  // namespace

// When no tick is given, the bar makes its own DisplayTick, so m_tick is never null afterwards.
CTimeBar::CTimeBar(std::function<bool(SCBase*)> fromActive, std::function<bool()> hasActive,
                   std::function<void(uint32_t)> command, std::shared_ptr<plat::ui::DisplayTick> tick,
                   QWidget* parent)
    : QToolBar(tr("Time"), parent), m_fromActive(std::move(fromActive)), m_hasActive(std::move(hasActive)),
      m_command(std::move(command)), m_tick(tick ? std::move(tick) : std::make_shared<plat::ui::DisplayTick>())
{
    setObjectName("Time");
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
}

CTimeBar::~CTimeBar()
{
    // A listener still registered captures this bar; removing it keeps the tick from calling into
    // a destroyed bar.
    if (m_tickListener)
        m_tick->Remove(m_tickListener);
}

void CTimeBar::InitBar()
{
    // InitBar must run before ResizeBar or the menu commands touch m_display; until then Update
    // returns at once.
    m_panel = MakeBarPanel(this, kTemplateId);
    m_display = new CTimeDisplay(m_panel);
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addWidget(m_display);
    m_display->SetClickHandler([this] {
        // A click asks for the go-to command only while a document is active and a command sink
        // was given.
        if (m_hasActive && m_hasActive() && m_command)
            m_command(kGotoCommand);
    });
    addWidget(m_panel);
    ResizeBar();
}

void CTimeBar::ResizeBar()
{
    // The read-out measures itself from its fonts; the bar's layout keeps 5 pixels around it.
    m_display->setMinimumSize(0, 0);
    m_display->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // With the old limits lifted, CalcLayout can resize the read-out freely; its result is then
    // fixed so the bar's layout cannot stretch or squeeze it.
    m_display->CalcLayout();
    m_display->setFixedSize(m_display->size());
    // The new size counts at once, not after the next turn of the event loop.
    FitBarPanel(m_panel);
    layout()->invalidate();
    m_panel->update();
    updateGeometry();
}

MCTime CTimeBar::GetTime() const
{
    // A position stored by ShowPending but not yet drawn is the newer one, so it wins over the
    // display's.
    return m_hasPending ? m_pending : m_display->GetTime();
}

void CTimeBar::Update(int code, SCBase* state)
{
    if (!m_display)
        return;
    auto* time = dynamic_cast<SCTime*>(state);
    switch (code) {
    // Codes 1300, 1301 and 1705 drop any pending position and show time zero at once.
    case 1300:
    case 1301:
    case 1705:
        m_hasPending = false;
        m_display->SetTime(MCTime::TimeZero(), true);
        break;
    case 1303:
        // Another document than the one in front closed: its position stays shown.
        if (m_hasActive && m_hasActive())
            break;
        m_hasPending = false;
        m_display->SetTime(MCTime::TimeNull(), true);
        break;
    case 1900:
        // Positions come only from an SCTime state of the active document; other states and other
        // documents' notices are ignored.
        if (time && m_fromActive && m_fromActive(state)) {
            m_pending = time->GetTime();
            ShowPending();
        }
        break;
    case 1902:
        if (time && m_fromActive && m_fromActive(state)) {
            // The time is built from the state's lead-in measure and pulse at MCTime::GlobalPPQ.
            m_pending = MCTime(time->GetLeadInMeasure(), time->GetLeadInPulse(), 0, int(MCTime::GlobalPPQ));
            ShowPending();
        }
        break;
    default:
        break;
    }
}

void CTimeBar::ShowPending()
{
    m_hasPending = true;
    // A nonzero m_tickListener means a listener already waits, and it will show whatever m_pending
    // holds then, so no second one is added.
    if (m_tickListener)
        return;
    m_tickListener = m_tick->Add([this] {
        // The listener removes itself first, so each registration fires once.
        m_tick->Remove(m_tickListener);
        m_tickListener = 0;
        // Drawn with the window's next painting, together with whatever else changed in it.
        if (m_hasPending) {
            m_hasPending = false;
            m_display->SetTime(m_pending, false);
        }
    });
}

void CTimeBar::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* units = menu.addAction(tr("Display Units"));
    units->setCheckable(true);
    units->setChecked(m_display->UnitsVisible());
    menu.addSeparator();
    QAction* background = menu.addAction(tr("Background..."));
    QAction* timeFont = menu.addAction(tr("Time Font..."));
    QAction* unitsFont = menu.addAction(tr("Units Font..."));
    QAction* chosen = plat::ui::ModalHooks::popupMenu(menu, event->globalPos());
    if (chosen == units)
        ToggleUnits();
    else if (chosen == background)
        ChooseBackground();
    else if (chosen == timeFont)
        ChooseTimeFont();
    else if (chosen == unitsFont)
        ChooseUnitsFont();
    // Once accepted, the event does not go on to the parent widgets.
    event->accept();
}

void CTimeBar::ToggleUnits()
{
    m_display->SetUnitsVisible(!m_display->UnitsVisible());
    ResizeBar();
}

void CTimeBar::ChooseBackground()
{
    // A cancelled colour dialog gives no value and changes nothing; a new colour leaves the
    // read-out's size alone, so only a repaint follows.
    if (const auto color = plat::ui::ModalHooks::chooseColor(m_display->BackgroundColor(), this)) {
        m_display->SetBackgroundColor(*color);
        m_display->update();
    }
}

void CTimeBar::ChooseTimeFont()
{
    // When the read-out has no time font of its own, the bar's font stands for it.
    const QFont current = m_display->TimeFont().value_or(font());
    CFontColorDlg dialog(asListed(current), m_display->TimeColor(), this);
    dialog.setWindowTitle(tr("Time Font"));
    // A cancelled dialog leaves font and colour as they were.
    if (plat::ui::ModalHooks::runDialog(dialog) != QDialog::Accepted)
        return;
    m_display->SetTimeFont(keepStoredName(dialog.SelectedFont(), current));
    m_display->SetTimeColor(dialog.SelectedColor());
    // A new font changes the read-out's measurements, so the bar refits.
    ResizeBar();
}

void CTimeBar::ChooseUnitsFont()
{
    // The same steps as ChooseTimeFont, for the font and colour of the unit labels.
    const QFont current = m_display->UnitsFont().value_or(font());
    CFontColorDlg dialog(asListed(current), m_display->UnitsColor(), this);
    dialog.setWindowTitle(tr("Units Font"));
    if (plat::ui::ModalHooks::runDialog(dialog) != QDialog::Accepted)
        return;
    m_display->SetUnitsFont(keepStoredName(dialog.SelectedFont(), current));
    m_display->SetUnitsColor(dialog.SelectedColor());
    ResizeBar();
}

/*
 * Keeps the document windows of a QMdiArea within reach. Fill lists them at the end of the
 * attached menu as command actions with ids from FirstWindowEntry, and Activate and Step bring a
 * window to the front. The main window's title follows the window in front. The area's activation
 * signal drives all this: each activation checks whether the window just left was maximised and
 * closed, follows the new window's state and title signals, and refills the menu. Activate, Update
 * and Step each compute Windows afresh and index into it.
 */
#include "app/frame/CWindowMenu.h"

#include "app/core/AppCommandIds.h"
#include "interface/document/DocumentStrings.h"
#include "platform/ui/command/CommandActions.h"
#include "platform/ui/command/CommandTarget.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>
#include <cstddef>

namespace {

using namespace AppCommandIds;

// "&1 name" for the first nine, "10 name" after them; an "&" of the name shows as itself.
QString entryText(size_t index, QString name)
{
    // Example: index 0 with the name "A&B" gives "&1 A&&B", shown as "1 A&B" with 1 as the
    // mnemonic; index 9 gives "10 A&&B" with no mnemonic.
    name.replace('&', "&&");
    const QString number = QString::number(index + 1);
    return (index < 9 ? "&" + number : number) + " " + name;
}

}  // namespace

CWindowMenu::CWindowMenu(QMainWindow& frame, QMdiArea& area, plat::ui::CommandActions& actions)
    : m_frame(frame), m_area(area), m_actions(actions)
{
    connect(&m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        // The window that filled the area was closed: the one that comes to the front fills
        // it in its place.
        const bool closed = !m_followed || m_followed->isHidden();
        if (active && m_filling && closed && !active->isMaximized())
            active->showMaximized();
        Follow(active);
        Fill();
    });
}

CWindowMenu::~CWindowMenu()
{
    disconnect(m_stateChanged);
    disconnect(m_titleChanged);
}

void CWindowMenu::Attach(QMenu& menu)
{
    m_menu = &menu;
    // After the command actions' own update of the menu, which knows nothing of the list.
    connect(&menu, &QMenu::aboutToShow, this, [this] { Fill(); });
    Fill();
}

std::vector<QMdiSubWindow*> CWindowMenu::Windows() const
{
    // A document's other views that were closed are only hidden: they are not offered.
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_area.subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isHidden())
            windows.push_back(window);
    }
    // There is one id for each entry from FirstWindowEntry to LastWindowEntry, so windows past
    // that count are not listed.
    const size_t most = LastWindowEntry - FirstWindowEntry + 1;
    if (windows.size() > most)
        windows.resize(most);
    return windows;
}

void CWindowMenu::Fill()
{
    if (!m_menu)
        return;
    for (const QPointer<QAction>& action : m_listed) {
        // An action already destroyed leaves a null pointer and is skipped.
        if (!action)
            continue;
        m_menu->removeAction(action);
        // The separators were made for this list and are deleted here; the entries come from
        // m_actions, so they are only taken off the menu.
        if (action->isSeparator())
            delete action.data();
    }
    m_listed.clear();
    const std::vector<QMdiSubWindow*> windows = Windows();
    if (windows.empty())
        return;
    m_listed.emplace_back(m_menu->addSeparator());
    QList<QAction*> entries;
    for (size_t i = 0; i < windows.size(); ++i) {
        const uint32_t id = FirstWindowEntry + static_cast<uint32_t>(i);
        // Re-adding the id refreshes the entry's text, since titles and order may have changed
        // since the last Fill.
        m_actions.add({id, entryText(i, windows[i]->windowTitle()).toStdString(), {}, {}, true});
        QAction* entry = m_actions.action(id);
        m_menu->addAction(entry);
        m_listed.emplace_back(entry);
        entries.push_back(entry);
    }
    // The new entries get their states now rather than at the next update.
    m_actions.updateActions(entries);
}

void CWindowMenu::Activate(uint32_t id)
{
    const std::vector<QMdiSubWindow*> windows = Windows();
    // Because the arithmetic is unsigned, an id below FirstWindowEntry wraps to a huge index, and
    // the explicit test rejects it too; with 2 windows, FirstWindowEntry + 2 is out of range and
    // ignored.
    const size_t index = id - FirstWindowEntry;
    if (id < FirstWindowEntry || index >= windows.size())
        return;
    Bring(windows[index]);
}

void CWindowMenu::Update(uint32_t id, plat::ui::CommandState& state) const
{
    const std::vector<QMdiSubWindow*> windows = Windows();
    const size_t index = id - FirstWindowEntry;
    state.enabled = id >= FirstWindowEntry && index < windows.size();
    // windows[index] is read only once enabled is true, so the index is in range.
    state.checked = state.enabled && windows[index] == m_area.activeSubWindow();
}

void CWindowMenu::Step(int step)
{
    const std::vector<QMdiSubWindow*> windows = Windows();
    if (windows.empty())
        return;
    QMdiSubWindow* active = m_area.activeSubWindow();
    const auto found = std::find(windows.begin(), windows.end(), active);
    const auto count = static_cast<std::ptrdiff_t>(windows.size());
    // When the window in front is not listed, stepping forward starts at -1 and lands on the first
    // window, and stepping backward starts at 0 and lands on the last.
    std::ptrdiff_t index = found == windows.end() ? (step > 0 ? -1 : 0) : found - windows.begin();
    // Adding count keeps the result non-negative: with 3 windows, index 0 and step -1 give (-1 % 3
    // + 3) % 3 = 2.
    index = ((index + step) % count + count) % count;
    Bring(windows[static_cast<size_t>(index)]);
}

bool CWindowMenu::IsStepKey(const QKeyEvent& key) const
{
    // Shift+Tab comes as Backtab.
    const Qt::Key pressed = key.key() == Qt::Key_Backtab ? Qt::Key_Tab : Qt::Key(key.key());
    // Dropping the keypad flag lets a shortcut match its keypad key too; Backtab was mapped to
    // Tab, while Shift stays in the modifiers.
    const QKeyCombination combination(key.modifiers() & ~Qt::KeypadModifier, pressed);
    for (const uint32_t id : {NextWindow, PreviousWindow}) {
        const QAction* action = m_actions.find(id);
        for (const QKeySequence& keys : action ? action->shortcuts() : QList<QKeySequence>()) {
            // Only single-chord shortcuts can match one key press.
            if (keys.count() == 1 && keys[0] == combination)
                return true;
        }
    }
    return false;
}

void CWindowMenu::Bring(QMdiSubWindow* window)
{
    // A minimised window comes back; the area shows it as large as the one in front was.
    if (window->isMinimized())
        window->showNormal();
    m_area.setActiveSubWindow(window);
    // Focus goes to the view inside, so keys reach the document rather than the window frame.
    if (QWidget* view = window->widget())
        view->setFocus();
    else
        window->setFocus();
}

void CWindowMenu::Follow(QMdiSubWindow* active)
{
    // Signals are rewired only for a new window, but the title is refreshed either way.
    if (active != m_followed) {
        disconnect(m_stateChanged);
        disconnect(m_titleChanged);
        m_followed = active;
        m_filling = active && active->isMaximized();
        if (active) {
            m_stateChanged = connect(active, &QMdiSubWindow::windowStateChanged, this, [this] {
                // This is read again on each state change, so the activation handler knows later
                // whether a closed window was maximised.
                m_filling = m_followed && m_followed->isMaximized();
                UpdateTitle();
            });
            m_titleChanged = connect(active, &QWidget::windowTitleChanged, this, [this] { UpdateTitle(); });
        }
    }
    UpdateTitle();
}

QString CWindowMenu::Title() const
{
    const QString application = QString::fromStdString(DocumentStrings::applicationName());
    const QMdiSubWindow* active = m_area.activeSubWindow();
    if (!active || !active->isMaximized() || active->windowTitle().isEmpty())
        return application;
    // Example: the application "App" and the window "Song" give "App - [Song]".
    return QString("%1 - [%2]").arg(application, active->windowTitle());
}

void CWindowMenu::UpdateTitle()
{
    const QString title = Title();
    // The title is set only when it differs, so repeated calls do not set the same title again.
    if (m_frame.windowTitle() != title)
        m_frame.setWindowTitle(title);
}

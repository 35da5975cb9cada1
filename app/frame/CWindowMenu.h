#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QKeyEvent;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
namespace plat::ui {
class CommandActions;
struct CommandState;
}

// The document windows as the main window's user reaches them: listed at the end of the
// "&Window" menu ("&1 name", the one in front checked; choosing one brings it to the front),
// stepped through by Next and Previous Window whether they fill the area or not, and named in
// the main window's title ("Quavix - [name]") while the one in front fills the area.
class CWindowMenu : public QObject {
public:
    CWindowMenu(QMainWindow& frame, QMdiArea& area, plat::ui::CommandActions& actions);
    ~CWindowMenu() override;
    CWindowMenu(const CWindowMenu&) = delete;
    CWindowMenu& operator=(const CWindowMenu&) = delete;

    // The menu the list goes at the end of, filled again each time it opens.
    void Attach(QMenu& menu);
    // The document windows the user can bring forward, in the order they opened.
    std::vector<QMdiSubWindow*> Windows() const;
    // Lists the windows at the end of the menu, replacing the last list.
    void Fill();
    // Brings the window of a list entry to the front.
    void Activate(uint32_t id);
    // The entry's check mark: whether its window is the one in front.
    void Update(uint32_t id, plat::ui::CommandState& state) const;
    // Brings the window after (step 1) or before (step -1) the one in front to the front, as
    // large as that one was.
    void Step(int step);
    // Whether the key is one that steps through the windows.
    bool IsStepKey(const QKeyEvent& key) const;
    // The main window's title: the application's, with the name of the window in front while
    // it fills the area.
    QString Title() const;
    void UpdateTitle();

private:
    void Bring(QMdiSubWindow* window);
    void Follow(QMdiSubWindow* active);

    QMainWindow& m_frame;
    QMdiArea& m_area;
    plat::ui::CommandActions& m_actions;
    QPointer<QMenu> m_menu;
    // What the last Fill put into the menu: the separator and the entries.
    std::vector<QPointer<QAction>> m_listed;
    // The window in front, whose state and title the main window's title follows.
    QPointer<QMdiSubWindow> m_followed;
    // Whether the window in front fills the area, as last seen: known still when it is closed.
    bool m_filling = false;
    QMetaObject::Connection m_stateChanged;
    QMetaObject::Connection m_titleChanged;
};

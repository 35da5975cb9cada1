#include "app/program/CTerminateSignal.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// A loop that never empties within this many turns keeps opening windows; the program is
// closed then all the same.
constexpr int kMaxRounds = 100;

}  // namespace

CTerminateSignal::CTerminateSignal(std::function<void()> close, int mainLoopLevel)
    : m_close(std::move(close)), m_mainLoopLevel(mainLoopLevel), m_signals([this] { OnSignal(); })
{
}

CTerminateSignal::~CTerminateSignal() = default;

void CTerminateSignal::OnSignal()
{
    // A second request while the first still unwinds changes nothing.
    if (std::exchange(m_pending, true))
        return;
    EndModalLoops();
    // The loops answered return only when this call is back in them.
    QTimer::singleShot(0, this, [this] { CloseWhenUnwound(0); });
}

bool CTerminateSignal::EndModalLoops()
{
    bool any = false;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        any = true;
        if (!popup->close())
            popup->hide();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isModal())
            continue;
        any = true;
        // Escape gives the answer that does nothing (a message box's Cancel or No).
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window, &escape);
        if (!window->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    }
    return any;
}

void CTerminateSignal::CloseWhenUnwound(int rounds)
{
    // Code that ran on after an answered window may have opened another; a loop whose window
    // was answered may not have returned yet.
    const bool nested = QThread::currentThread()->loopLevel() > m_mainLoopLevel;
    if ((EndModalLoops() || nested) && rounds < kMaxRounds) {
        QTimer::singleShot(0, this, [this, rounds] { CloseWhenUnwound(rounds + 1); });
        return;
    }
    m_pending = false;
    if (m_close)
        m_close();
}

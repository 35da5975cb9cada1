#include "app/program/COpenPause.h"

#include "interface/midifile/MCMidiFormats.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Set while a pause turns the event loop.
bool& turning()
{
    static bool inTurn = false;
    return inTurn;
}

}  // namespace

COpenPause::COpenPause()
{
    QCoreApplication* application = QCoreApplication::instance();
    m_turns = application && QThread::currentThread() == application->thread() && !turning();
    if (!m_turns)
        return;
    application->installEventFilter(this);
    m_sinceTurn.start();
    m_previous = MCMidiFormats::SetPause([this] { return Turn(); });
}

COpenPause::~COpenPause()
{
    if (!m_turns)
        return;
    MCMidiFormats::SetPause(std::move(m_previous));
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QWidget>& window : m_closing) {
        if (window)
            QTimer::singleShot(0, window, [window] { window->close(); });
    }
}

bool COpenPause::Turn()
{
    if (m_stopped)
        return false;
    if (turning() || m_sinceTurn.elapsed() < kTurnMs)
        return true;
    turning() = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    turning() = false;
    m_sinceTurn.restart();
    return !m_stopped;
}

bool COpenPause::eventFilter(QObject* watched, QEvent* event)
{
    // Only a main window's close waits: it would close the documents, this one among them.
    // Every other window closes at once, a message box above all, which closes by this event
    // whichever way it is answered and which the open itself waits on.
    auto* window = event->type() == QEvent::Close ? qobject_cast<QMainWindow*>(watched) : nullptr;
    if (!window || window->parentWidget())
        return false;
    m_stopped = true;
    if (std::find(m_closing.begin(), m_closing.end(), window) == m_closing.end())
        m_closing.emplace_back(window);
    event->ignore();
    return true;
}

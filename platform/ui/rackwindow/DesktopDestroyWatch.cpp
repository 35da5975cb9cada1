#include "platform/ui/rackwindow/DesktopDestroyWatch.h"

#include "platform/ui/rackwindow/Window.h"
#include "platform/ui/rackwindow/WindowWidget.h"
#include "platform/ui/timer/UiTimers.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xproto.h>

namespace plat::ui {

namespace {

constexpr const char* kWatchName = "plat::ui::DesktopDestroyWatch";
constexpr uint32_t kRetryMs = 50;

}  // namespace

DesktopDestroyWatch::DesktopDestroyWatch(QObject* application) : QObject(application)
{
    setObjectName(kWatchName);
}

DesktopDestroyWatch::~DesktopDestroyWatch()
{
    if (m_retryTimer != 0)
        UiTimers::kill(m_retryTimer);
}

void DesktopDestroyWatch::install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly))
        return;
    application->installNativeEventFilter(new DesktopDestroyWatch(application));
}

bool DesktopDestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    const WId destroyed = static_cast<const xcb_destroy_notify_event_t*>(message)->window;
    QWidget* widget = QWidget::find(destroyed);
    Window* window = Window::fromWidget(widget);
    if (!window || !widget->isWindow())
        return false;
    // A native window the toolkit replaced itself no longer belongs to the widget.
    const QWindow* shown = widget->windowHandle();
    if (!shown || !shown->handle() || shown->winId() != destroyed)
        return false;
    // The window's end may ask the user or stop devices: not from inside the display's events.
    m_ending.emplace_back(widget, window);
    QMetaObject::invokeMethod(this, [this] { endPending(); }, Qt::QueuedConnection);
    return false;
}

void DesktopDestroyWatch::endPending()
{
    // A message of a window's is being handled in the loop of a modal dialog it opened: the
    // dialog is cancelled, and the windows end once that message is done, not from under it.
    if (WindowWidget::dispatchDepth() > 0) {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        if (m_retryTimer == 0)
            m_retryTimer = UiTimers::set(kRetryMs, [this] { endPending(); });
        return;
    }
    if (m_retryTimer != 0) {
        UiTimers::kill(m_retryTimer);
        m_retryTimer = 0;
    }
    const auto ending = std::exchange(m_ending, {});
    for (const auto& [widget, window] : ending) {
        if (!widget || !Window::isWindow(window))
            continue;
        window->send(kCloseMessage);
        if (Window::isWindow(window))
            window->destroy();
    }
}

}  // namespace plat::ui

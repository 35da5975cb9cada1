#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <utility>
#include <vector>

class QWidget;

namespace plat::ui {

class Window;

// Ends a top-level window whose window on the display another program destroyed (a client
// that destroys it, a window manager's destroy): nothing shows it any more, and its program
// would run on unseen. The window hears kCloseMessage, as from its close button, once control
// is back in the event loop, and is destroyed afterwards if it stays. Only the X11 display
// reports such an end; elsewhere the watch sees nothing.
class DesktopDestroyWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    // Installs the watch on the running application once; the application owns it.
    static void install();
    ~DesktopDestroyWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit DesktopDestroyWatch(QObject* application);

    void endPending();

    std::vector<std::pair<QPointer<QWidget>, Window*>> m_ending;
    uint32_t m_retryTimer = 0;
};

}  // namespace plat::ui

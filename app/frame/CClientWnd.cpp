/*
 * The MDI area behind the document windows: it paints a background picture and offers the Tools
 * menu on a right-click. The picture is loaded on a paint that finds it not yet loaded, and again
 * through LoadBackground when the settings change. LoadPicture reads the module and image number
 * from the Background settings, creates the bitmap from that resource library, maps it onto the
 * shared palette when one is set, and installs it as the area's tiled brush. When there is no
 * picture, it installs the palette's dark brush instead.
 */
#include "app/frame/CClientWnd.h"

#include "interface/core/MCBitmap.h"
#include "interface/core/MCPalette.h"
#include "interface/core/MCResourceModule.h"
#include "interface/document/DocumentStrings.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "platform/ui/resource/ResourceLibrary.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cmath>

namespace {
constexpr const char* kSection = "Settings\\Background";
constexpr const char* kDefaultModule = "Backdrape";
constexpr int kDefaultImage = 0x6000;
}

CClientWnd::CClientWnd(QWidget* parent) : QMdiArea(parent)
{
    setObjectName("MdiClient");
}

CClientWnd::~CClientWnd() = default;

void CClientWnd::LoadBackground()
{
    LoadPicture();
    viewport()->repaint();
}

void CClientWnd::LoadPicture()
{
    m_bitmap.reset();
    // A negative image number turns the picture off and leaves the dark brush.
    m_imageId = LoadIntPreference(kSection, "Image", kDefaultImage);
    if (m_imageId >= 0) {
        std::string module = LoadStringPreference(kSection, "Module", kDefaultModule);
        // Only the default name is let through when fileFor finds no library for it.
        if (!plat::ui::ResourceLibrary::fileFor(module) && module != kDefaultModule) {
            // Only the program's own libraries are loaded: any other value (a path, a library
            // elsewhere) is refused, the user told, and the standard picture shown.
            plat::trace("CClientWnd::LoadPicture -- refused the background module %s", module.c_str());
            // The warning is deferred to the event loop with a zero timer, because LoadPicture can
            // run inside paintEvent. The lambda keeps its own copy of the refused name.
            QTimer::singleShot(0, this, [module] {
                plat::UserPrompt::Message message;
                message.caption = DocumentStrings::applicationName();
                message.text = plat::format(
                    "The settings name \"%s\" as the library of the background picture. It is not one of "
                    "Quavix's own libraries beside the program, so it was not loaded; the standard background "
                    "is shown.",
                    module.c_str());
                message.icon = plat::UserPrompt::Icon::warning;
                plat::UserPrompt::ask(message);
            });
            module = kDefaultModule;
            m_imageId = kDefaultImage;
        }
        // The module is selected only while the bitmap is created and is reset afterwards. A
        // module that cannot be set leaves no picture.
        if (SetResourceModule(module.c_str())) {
            auto bitmap = std::make_unique<MCBitmap>();
            // The device pixel ratio is rounded up, with a floor of 1, so a ratio of 1.25 loads
            // the picture at scale 2.
            const int scale = std::max(1, static_cast<int>(std::ceil(devicePixelRatioF())));
            // Only the low 16 bits of the stored number name the image.
            if (bitmap->Create(static_cast<uint32_t>(m_imageId & 0xFFFF), scale)) {
                // The colours are mapped onto the shared palette only when one exists; otherwise
                // the bitmap keeps its own.
                if (MCPalette::GetSharedPalette()) {
                    bitmap->SetPalette(MCPalette::GetSharedPalette());
                    bitmap->SetAutoDelete(0);
                    bitmap->MapColorsToPalette();
                }
                m_bitmap = std::move(bitmap);
            }
            ResetResourceModule();
        }
    }
    // The brush tiles from the area's origin, so exposed parts line up with the same grid.
    if (m_bitmap && !m_bitmap->IsEmpty())
        setBackground(QBrush(QPixmap::fromImage(m_bitmap->ToImage())));
    else
        setBackground(palette().brush(QPalette::Dark));
}

void CClientWnd::paintEvent(QPaintEvent* event)
{
    // The picture is loaded before the base class paints, so even the first paint uses the brush
    // LoadPicture sets.
    if (!IsLoaded()) {
        m_flags |= 1;
        LoadPicture();
    }
    QMdiArea::paintEvent(event);
}

QMenu* CClientWnd::ToolsMenu() const
{
    // The Tools menu is found by its title text among the main window's menu-bar entries. The
    // result is null when the area is not inside a QMainWindow or no entry has that title.
    auto* main = qobject_cast<QMainWindow*>(window());
    if (!main)
        return nullptr;
    const QString tools = QString::fromStdString(DocumentStrings::text(DocumentStrings::menuTools));
    for (QAction* action : main->menuBar()->actions()) {
        if (action->text() == tools)
            return action->menu();
    }
    return nullptr;
}

void CClientWnd::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* tools = ToolsMenu())
        plat::ui::ModalHooks::popupMenu(*tools, event->globalPos());
    // The event is accepted even when there is no Tools menu, so it goes no further up.
    event->accept();
}

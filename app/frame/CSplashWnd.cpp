/*
 * Keeps a single splash window, shown at start and reused for credits, that draws the splash
 * bitmap with the version text, a status message and an optional credits title. Create makes it on
 * the first call and reuses it afterwards, Destroy deletes it, and the destructor clears the
 * shared pointer when the window is deleted another way. SetMessage repaints only the message
 * area; ShowCredits places a scrolling marquee right after the credits title and takes the
 * keyboard. Any click or key press hides the window and clears the message and title.
 */
#include "app/frame/CSplashWnd.h"

#include "app/core/AppImages.h"
#include "app/core/AppStrings.h"
#include "interface/controls/MCMarquee.h"
#include "interface/core/MCBitmap.h"
#include "interface/core/MCPalette.h"
#include "notabase/prefs/Preferences.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

CSplashWnd*& instance()
{
    // The one window for the process: null before Create and after Destroy.
    static CSplashWnd* splash = nullptr;
    return splash;
}

QFont fontFrom(const plat::FontDescription& description)
{
    QFont font(QString::fromStdString(description.faceName));
    // A negative height is the character height in pixels.
    font.setPixelSize(std::max(1, std::abs(description.height)));
    font.setBold(description.weight >= 700);
    font.setItalic(description.italic);
    return font;
}

}  // namespace

CSplashWnd* CSplashWnd::Instance()
{
    return instance();
}

CSplashWnd* CSplashWnd::Create()
{
    // Later calls reuse the window and only reapply the palette and bring it to the front.
    if (!instance())
        instance() = new CSplashWnd;
    CSplashWnd* splash = instance();
    if (MCPalette::GetSharedPalette()) {
        splash->m_bitmap->SetPalette(MCPalette::GetSharedPalette());
        splash->m_bitmap->SetAutoDelete(0);
    }
    splash->show();
    splash->raise();
    return splash;
}

void CSplashWnd::Destroy()
{
    // Deleting null does nothing, so Destroy is harmless before Create.
    delete instance();
    instance() = nullptr;
}

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bitmap(std::make_unique<MCBitmap>()), m_marquee(new MCMarquee(this))
{
    setObjectName("Splash");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    // The device pixel ratio is rounded up and kept at least 1: 1.25 gives 2, so the bitmap is
    // made with enough pixels.
    const int scale = std::max(1, static_cast<int>(std::ceil(devicePixelRatioF())));
    m_bitmap->Create(AppImages::splash, scale);
    // Without an image the window still gets a fixed size, and paintEvent fills it black.
    const QSize size = m_bitmap->IsEmpty() ? QSize(kReferenceWidth, 460) : m_bitmap->GetLogicalSize();
    setFixedSize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    m_versionFont = fontFrom(LoadFontPreference("Splash", "VersionFont", "Times New Roman", -18, 1, 0, 0, 0));
    m_messageFont = fontFrom(LoadFontPreference("Splash", "MessageFont", "Arial", -12, 0, 0, 0, 0));
    m_version = AppStrings::text(AppStrings::splashVersion);
    // Until ShowCredits places it after the title, the strip spans the message width and stays
    // hidden.
    const QRect strip(kMessageRect.left(), kCreditsTop, kMessageRect.width(), kCreditsHeight);
    m_marquee->setGeometry(strip);
    m_marquee->SetBackground(m_bitmap.get(), strip);
    m_marquee->hide();
}

CSplashWnd::~CSplashWnd()
{
    // The pointer is cleared only when it names this window, so deleting another one leaves it
    // alone.
    if (instance() == this)
        instance() = nullptr;
}

void CSplashWnd::SetMessage(unsigned id)
{
    m_message = AppStrings::text(id);
    // Only a visible window repaints, and only the message rectangle.
    if (isVisible())
        repaint(kMessageRect);
}

void CSplashWnd::Hide()
{
    hide();
    // Stopping the marquee and clearing the texts means the next show starts with no old message
    // or title.
    m_marquee->StartScrolling(false);
    m_marquee->hide();
    m_message.clear();
    m_creditsTitle.clear();
}

QRect CSplashWnd::CreditsTitleRect() const
{
    // An empty rectangle when there is no title; paintEvent then draws none.
    if (m_creditsTitle.empty())
        return {};
    // The width is measured in the message font, the font the title is drawn in.
    const int width = QFontMetrics(m_messageFont).horizontalAdvance(QString::fromStdString(m_creditsTitle));
    return {kMessageRect.left(), kCreditsTop, width, kCreditsHeight};
}

void CSplashWnd::ShowCredits(unsigned id)
{
    // The version stands still and whole; only the credits beside it scroll.
    m_creditsTitle = AppStrings::text(AppStrings::creditsTitle);
    // QRect's right() is left + width - 1, hence the + 1: a title at x 20 with width 100 ends at
    // 119, so the strip starts at 120 plus the gap.
    const int left = CreditsTitleRect().right() + 1 + kCreditsGap;
    // The strip reaches the message area's right edge and has width 0 when the title already fills
    // it.
    const QRect strip(left, kCreditsTop, std::max(0, kMessageRect.right() + 1 - left), kCreditsHeight);
    m_marquee->setGeometry(strip);
    m_marquee->SetBackground(m_bitmap.get(), strip);
    update();
    m_marquee->SetText(AppStrings::text(id));
    m_marquee->SetColors(0x00FFFF00, 0);
    m_marquee->SetFont(m_messageFont);
    m_marquee->show();
    m_marquee->StartScrolling(true);
    // As the About box it takes the keyboard, so that a key press reaches it and hides it.
    activateWindow();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage image = m_bitmap->ToImage();
    if (!image.isNull())
        painter.drawImage(rect(), image);
    else
        painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(kTextColor));
    painter.setFont(m_versionFont);
    // The version is right-aligned in a band 40 pixels high, 10 pixels below the top.
    painter.drawText(QRect(0, 10, kReferenceWidth - 10, 40), Qt::AlignRight | Qt::AlignTop,
                     QString::fromStdString(m_version));
    painter.setFont(m_messageFont);
    painter.drawText(kMessageRect, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(m_message));
    if (!m_creditsTitle.empty())
        painter.drawText(CreditsTitleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(m_creditsTitle));
}

void CSplashWnd::mousePressEvent(QMouseEvent* event)
{
    Hide();
    event->accept();
}

void CSplashWnd::keyPressEvent(QKeyEvent* event)
{
    Hide();
    event->accept();
}

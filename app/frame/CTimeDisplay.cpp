/*
 * Draws a time as digits in a framed box, with optional unit labels beneath. Its colours, format,
 * fonts and units choice are kept in the preference section kSection between runs. Setters change
 * a field and mark the picture stale through bit 1 of m_flags, while bit 2 holds whether units
 * show. CalcLayout sizes the widget from the format's sample text. paintEvent rebuilds the cached
 * QImage through DrawPicture only while bit 1 is set, and otherwise just copies it to the screen.
 * SetTime skips all work when the new time formats to the text already drawn.
 */
#include "app/frame/CTimeDisplay.h"

#include "interface/controls/MCTimeEdit.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"
#include "platform/core/Trace.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

QFont toQFont(const plat::FontDescription& description)
{
    QFont font(QString::fromStdString(description.faceName));
    // A stored height of -21 gives a 21-pixel font; a height of zero gives 1 pixel rather than an
    // invalid size.
    font.setPixelSize(std::max(1, std::abs(description.height)));
    font.setBold(description.isBold());
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    return font;
}

plat::FontDescription toDescription(const QFont& font)
{
    plat::FontDescription description;
    description.faceName = font.family().toStdString();
    // The character height in pixels, also for a font sized in points (as the font dialog
    // gives it): the line height would make the font grow with every restart.
    description.height = -(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
    description.weight = font.bold() ? plat::FontDescription::kBoldWeight : plat::FontDescription::kNormalWeight;
    description.italic = font.italic();
    description.underline = font.underline();
    return description;
}

// The height of the digits: the ascent without the leading above them.
int digitHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    return std::max(1, metrics.ascent() - metrics.leading());
}

}  // namespace

CTimeDisplay::CTimeDisplay(QWidget* parent) : QWidget(parent)
{
    setObjectName("TimeDisplay");
    m_background = plat::ui::ColorRef(LoadIntPreference(kSection, "Background Color", 0));
    m_timeColor = plat::ui::ColorRef(LoadIntPreference(kSection, "Time Color", 255));
    m_unitsColor = plat::ui::ColorRef(LoadIntPreference(kSection, "Units Color", 0xFFFF));
    // When the display has no format of its own, it takes the time editor's format preference, and
    // 1 when that is missing too.
    m_format = LoadIntPreference(kSection, "Time Format", LoadIntPreference("Settings\\Interface\\TimeEdit", "Format", 1));
    if (LoadIntPreference(kSection, "Units Visible", 0))
        m_flags |= 2;
    m_timeFont = toQFont(LoadFontPreference(kSection, "Time Font", "Arial", -21, 0, 0, 0, 0));
    m_unitsFont = toQFont(LoadFontPreference(kSection, "Units Font", "Arial", -8, 0, 0, 0, 0));
    m_time = MCTime::TimeZero();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTimeDisplay::~CTimeDisplay()
{
    // All the preference writes below happen while this one batch lives.
    const plat::Profile::Batch batch;
    SaveIntPreference(kSection, "Background Color", int(m_background));
    SaveIntPreference(kSection, "Time Color", int(m_timeColor));
    SaveIntPreference(kSection, "Units Color", int(m_unitsColor));
    SaveIntPreference(kSection, "Time Format", m_format);
    SaveIntPreference(kSection, "Units Visible", UnitsVisible() ? 1 : 0);
    // Fonts are written only when set; an unset font leaves its stored value untouched.
    if (m_timeFont)
        SaveFontPreference(kSection, "Time Font", toDescription(*m_timeFont));
    if (m_unitsFont)
        SaveFontPreference(kSection, "Units Font", toDescription(*m_unitsFont));
}

const char* CTimeDisplay::SampleText(int format)
{
    // The sample of a format sets the read-out's width; formats other than 0, 1, 2 and 4 use six
    // digits and have no labels.
    switch (format) {
    case 0:
        return "000:00";
    case 1:
        return "000:00:000";
    case 2:
        return "000:00:0.00";
    case 4:
        return "0:00:00.00";
    default:
        return "000000";
    }
}

std::array<const char*, 3> CTimeDisplay::UnitLabels(int format)
{
    switch (format) {
    case 0:
        // The three entries are the left, middle and right labels, and a null entry is not drawn,
        // so format 0 shows Bar and Beat at the two ends only.
        return {"Bar", nullptr, "Beat"};
    case 1:
    case 2:
        return {"Bar", "Beat", "Tick"};
    case 4:
        return {"Hr", "Min", "Sec"};
    default:
        return {nullptr, nullptr, nullptr};
    }
}

void CTimeDisplay::Invalidate()
{
    // Along with marking the picture stale, the cached text is dropped, since it was formatted
    // under the old settings.
    m_flags |= 1;
    m_textToDraw.reset();
    update();
}

void CTimeDisplay::SetTime(const MCTime& time, bool redraw)
{
    m_time = time;
    m_textToDraw.reset();
    // The text is compared only when NeedsDrawing reports no redraw already due; otherwise
    // DrawPicture formats the text anyway.
    if (!NeedsDrawing()) {
        QString text = TimeText();
        // A time that reads as the one shown changes nothing on the screen.
        if (text == m_drawnText)
            return;
        // Formatting a time is not free: the picture takes this text rather than format it again.
        m_textToDraw = std::move(text);
    }
    m_flags |= 1;
    // repaint draws before returning; update waits for the event loop and merges with other
    // pending updates.
    if (redraw)
        repaint();
    else
        update();
}

void CTimeDisplay::SetFormat(int format)
{
    m_format = format;
    Invalidate();
}

void CTimeDisplay::SetUnitsVisible(bool visible)
{
    // Bit 2 of m_flags holds the units choice; the cast keeps the result within uint8_t.
    m_flags = uint8_t(visible ? (m_flags | 2) : (m_flags & ~2));
    Invalidate();
}

void CTimeDisplay::SetBackgroundColor(plat::ui::ColorRef color)
{
    m_background = color;
    Invalidate();
}

void CTimeDisplay::SetTimeColor(plat::ui::ColorRef color)
{
    m_timeColor = color;
    Invalidate();
}

void CTimeDisplay::SetUnitsColor(plat::ui::ColorRef color)
{
    m_unitsColor = color;
    Invalidate();
}

void CTimeDisplay::SetTimeFont(std::optional<QFont> font)
{
    m_timeFont = std::move(font);
    Invalidate();
}

void CTimeDisplay::SetUnitsFont(std::optional<QFont> font)
{
    m_unitsFont = std::move(font);
    Invalidate();
}

QString CTimeDisplay::TimeText() const
{
    std::string text;
    // The text comes from MCTimeEdit's formatting with the current m_format.
    MCTimeEdit::FormatTimeString(text, m_time, m_format, 0, 0);
    return QString::fromStdString(text);
}

void CTimeDisplay::CalcLayout()
{
    const QFont timeFont = m_timeFont.value_or(font());
    const QFontMetrics metrics(timeFont);
    // The width comes from the sample text, not from the current time, so the read-out keeps one
    // size while the time changes.
    m_timeRect = QRect(0, 0, metrics.horizontalAdvance(QString::fromLatin1(SampleText(m_format))), digitHeight(timeFont));
    m_unitsRect = QRect();
    QRect all = m_timeRect;
    if (UnitsVisible() && m_unitsFont) {
        const int inset = QFontMetrics(*m_unitsFont).horizontalAdvance(QStringLiteral("00"));
        // Worked example: a time rect of 100 by 17, a units digit height of 7 and a "00" inset of
        // 10 put the units at x 16 to 95 and y 29 to 35, 6 pixels under the time's bottom at 22.
        // With the 6-pixel margin, the widget becomes 112 by 42.
        m_unitsRect = QRect(m_timeRect.left(), m_timeRect.bottom() + 1, m_timeRect.width(), digitHeight(*m_unitsFont));
        m_unitsRect.translate(0, 6);
        m_unitsRect.adjust(inset, 0, -inset, 0);
        m_unitsRect.translate(6, 6);
    }
    m_timeRect.translate(6, 6);
    // Without units, the widget is just the time rectangle plus 6 pixels on each side.
    all = m_unitsRect.isValid() ? m_timeRect.united(m_unitsRect) : m_timeRect;
    resize(all.adjusted(-6, -6, 6, 6).size());
    Invalidate();
}

void CTimeDisplay::resizeEvent(QResizeEvent* event)
{
    // The cached picture has the old size; dropping it makes paintEvent build one at the new size.
    m_picture = QImage();
    m_flags |= 1;
    QWidget::resizeEvent(event);
}

void CTimeDisplay::DrawPicture()
{
    // The text SetTime already formatted is used when there is one; it is consumed here, so a
    // later redraw formats afresh.
    QString text = m_textToDraw ? *m_textToDraw : TimeText();
    m_textToDraw.reset();
    if (text != m_drawnText && plat::isTraceEnabled())
        plat::trace("CTimeDisplay -- shows %s", text.toUtf8().constData());
    m_drawnText = std::move(text);
    // The whole picture is rebuilt each time: the background, the sunken frame, then the text.
    m_picture.fill(plat::ui::toQColor(m_background));
    QPainter p(&m_picture);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = 2;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    // The time digits are drawn only when m_timeFont is set.
    if (m_timeFont) {
        p.setFont(*m_timeFont);
        p.setPen(plat::ui::toQColor(m_timeColor));
        // One shaping of the text both measures and draws it.
        QTextLayout layout(m_drawnText, *m_timeFont, &m_picture);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const int width = qRound(line.horizontalAdvance());
        // The text is centred on the time rectangle: with left 6 and right 105 the centre is 55,
        // so a 100-pixel text starts at 56 - 50 = 6. The baseline is the rectangle's bottom, and
        // draw takes the top-left corner, hence the ascent subtracted.
        const QPointF baseline(m_timeRect.center().x() + 1 - width / 2, m_timeRect.bottom());
        layout.draw(&p, baseline - QPointF(0, line.ascent()));
    }
    if (UnitsVisible() && m_unitsFont && m_unitsRect.isValid()) {
        p.setFont(*m_unitsFont);
        p.setPen(plat::ui::toQColor(m_unitsColor));
        const QFontMetrics metrics(*m_unitsFont);
        const auto labels = UnitLabels(m_format);
        // All labels share one baseline just under the units rectangle: the first is left-aligned,
        // the second centred, and the third ends at the right edge.
        const int baseline = m_unitsRect.bottom() + 1;
        if (labels[0])
            p.drawText(QPoint(m_unitsRect.left(), baseline), QString::fromLatin1(labels[0]));
        if (labels[1]) {
            const QString label = QString::fromLatin1(labels[1]);
            p.drawText(QPoint(m_unitsRect.center().x() + 1 - metrics.horizontalAdvance(label) / 2, baseline), label);
        }
        if (labels[2]) {
            const QString label = QString::fromLatin1(labels[2]);
            p.drawText(QPoint(m_unitsRect.right() + 1 - metrics.horizontalAdvance(label), baseline), label);
        }
    }
}

void CTimeDisplay::paintEvent(QPaintEvent* event)
{
    // An empty region has nothing to copy, so no picture work is started for it.
    if (event->rect().isEmpty())
        return;
    // The picture is made at the screen's pixel ratio; a window moved to a screen of another
    // ratio gets a new one.
    if (m_picture.isNull() || m_picture.devicePixelRatio() != devicePixelRatioF()) {
        const qreal ratio = devicePixelRatioF();
        m_picture = QImage(size() * ratio, QImage::Format_RGB32);
        m_picture.setDevicePixelRatio(ratio);
        m_flags |= 1;
    }
    // Drawing happens only while bit 1 is set; clearing it afterwards lets later paints just copy
    // the cached picture.
    if (m_flags & 1) {
        DrawPicture();
        m_flags &= ~1;
    }
    // Only the exposed part is copied, with its source rectangle scaled into the picture's device
    // pixels.
    QPainter(this).drawImage(event->rect(), m_picture, QRectF(event->rect().topLeft() * m_picture.devicePixelRatio(),
                                                              event->rect().size() * m_picture.devicePixelRatio()));
}

void CTimeDisplay::mousePressEvent(QMouseEvent* event)
{
    // A left press runs the owner's click handler, then the base handling continues.
    if (event->button() == Qt::LeftButton && m_onClick)
        m_onClick();
    QWidget::mousePressEvent(event);
}

/*
 * Shows one of up to ten cached bitmaps as a button face, chosen by the base class's current
 * state. AutoLoad takes an existing dialog button's caption and radio kind, then attaches in its
 * place and loads the bitmaps named after that caption. LoadBitmaps records the prefix, colours
 * and pixel scale it used. Each paint then reloads that set when the screen's ratio no longer
 * matches the recorded scale. A set built by hand with AddBitmap or ClearBitmaps zeroes the
 * recorded scale, so it is never reloaded.
 */
#include "interface/controls/MCButton2.h"

#include "interface/core/MCBitmap.h"
#include "interface/core/MCImageMgr.h"

#include "platform/core/Strings.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/draw/DrawContext.h"

#include <QPainter>
#include <QRadioButton>

#include <cmath>

MCButton2::MCButton2(QWidget* parent) : MCBitmapButtonBase(0, parent)
{
}

bool MCButton2::AutoLoad(int id, QWidget* parent, plat::ui::ColorRef face, plat::ui::ColorRef highlight,
                         plat::ui::ColorRef shadow)
{
    // The caption and whether the item is a radio button are read from the existing item first,
    // then copied onto this button once it is attached.
    auto* button = dynamic_cast<QAbstractButton*>(plat::ui::itemWidget(parent, id));
    const std::string caption = button ? button->text().toStdString() : std::string();
    const bool radio = dynamic_cast<QRadioButton*>(button) != nullptr;
    if (!button || !plat::ui::attachToItem(parent, id, this))
        return false;
    SetRadio(radio);
    setText(QString::fromStdString(caption));
    setAccessibleName(QString::fromStdString(caption));
    // Attached but with no caption there is no prefix to load by, so the call fails with no
    // bitmaps.
    if (caption.empty())
        return false;
    return LoadBitmaps(caption.c_str(), face, highlight, shadow);
}

bool MCButton2::LoadBitmaps(const char* prefix, plat::ui::ColorRef face, plat::ui::ColorRef highlight,
                            plat::ui::ColorRef shadow)
{
    ClearBitmaps();
    // Fractional ratios round up, and the result is at least 1: a ratio of 1.25 loads the 2x
    // pictures, and 0.8 loads 1x.
    const int scale = std::max(1, int(std::ceil(devicePixelRatioF())));
    // Names run prefix0 to prefix9, so a prefix of "Play" asks for "Play0", "Play1" and so on.
    // Loading stops at the first missing name, so a gap ends the set. Even when no name is found,
    // the call still answers true.
    for (int i = 0; i <= 9; ++i) {
        // The cache paints each picture once; a name the resources lack gives none.
        const std::string name = plat::format("%s%d", prefix ? prefix : "", i);
        MCBitmap* bitmap = MCImageMgr::GetImageMgr().AddImage(name.c_str(), face, highlight, shadow, scale);
        if (!bitmap)
            break;
        AddBitmap(bitmap, -1);
    }
    m_prefix = prefix ? prefix : "";
    m_colors[0] = face;
    m_colors[1] = highlight;
    m_colors[2] = shadow;
    // Set only after the AddBitmap calls, because each of them zeroes it.
    m_loadedScale = scale;
    SizeToContent();
    return true;
}

void MCButton2::followScreenRatio()
{
    const int scale = std::max(1, int(std::ceil(devicePixelRatioF())));
    if (m_loadedScale == 0 || scale == m_loadedScale)
        return;
    // A copy, because LoadBitmaps overwrites m_prefix from the pointer it is given.
    const std::string prefix = m_prefix;
    LoadBitmaps(prefix.c_str(), m_colors[0], m_colors[1], m_colors[2]);
}

void MCButton2::AddBitmap(MCBitmap* bitmap, int index)
{
    m_loadedScale = 0;
    // A negative index, or one past the end, appends.
    if (index < 0 || index > GetStateCount())
        index = GetStateCount();
    m_bitmaps.insert(m_bitmaps.begin() + index, bitmap);
    update();
}

void MCButton2::ClearBitmaps()
{
    m_loadedScale = 0;
    m_bitmaps.clear();
    update();
}

MCBitmap* MCButton2::GetBitmap(int index) const
{
    return index >= 0 && index < GetStateCount() ? m_bitmaps[size_t(index)] : nullptr;
}

void MCButton2::SizeToContent()
{
    const MCBitmap* first = GetBitmap(0);
    if (!first)
        return;
    m_depth = first->GetColorDepth();
    m_size = first->GetLogicalSize();
    resize(m_size);
}

QSize MCButton2::sizeHint() const
{
    // With no first bitmap the size stays empty, and the hint falls back to 16 by 16.
    return m_size.isEmpty() ? QSize(16, 16) : m_size;
}

void MCButton2::paintEvent(QPaintEvent*)
{
    followScreenRatio();
    m_shownState = CurrentShownState();
    MCBitmap* bitmap = GetBitmap(m_shownState);
    if (!bitmap)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    plat::ui::DrawContext dc(painter);
    // The whole bitmap is stretched over the widget's rectangle, smoothed when the sizes differ.
    bitmap->Draw(&dc, rect(), QRect(QPoint(0, 0), bitmap->GetLogicalSize()));
}

/*
 * Draws a fader from a track bitmap and a thumb bitmap and keeps its 0-to-1 value in m_value. The
 * inherited integer value mirrors it in steps of 1/1000, so keys and the wheel move it by 1% or
 * 10%. Images are set by SetImageInfo, or else the defaults are loaded lazily at the first paint
 * or press. Value2XY and XY2Value map between values and thumb positions within the travel
 * rectangle. place is the one point that moves the thumb, updates both values and marks the old
 * and new thumb areas for repaint.
 */
#include "interface/controls/MCSlider.h"

#include "interface/controls/MCSliderHelper.h"
#include "interface/core/InterfaceModule.h"
#include "interface/core/MCBitmap.h"

#include "platform/core/Resources.h"
#include "platform/ui/dialog/ControlNotice.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/draw/DrawContext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSteps = 1000;

}  // namespace

MCSlider::MCSlider(QWidget* parent) : QAbstractSlider(parent)
{
    // A value v from 0 to 1 is held here as round(v × 1000), so 0.25 is 250.
    setRange(0, kSteps);
    setSingleStep(kSteps / 100);
    setPageStep(kSteps / 10);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Slider");
    SetMode(vertical);
    // The callback it is given reads the integer value back as a fraction, for example 250 as
    // 0.25.
    MCSliderHelper::TellStepsToParent(*this, kMoving, kReleased, [this] { SetValue(double(value()) / kSteps); });
}

bool MCSlider::Create(QWidget* parent, int id)
{
    return MCSliderHelper::Create(*this, parent, id);
}

// This sets only the mode. The images still come later, from SetImageInfo or the first paint.
bool MCSlider::SubclassSlider(int id, QWidget* parent, int mode)
{
    if (!plat::ui::attachToItem(parent, id, this))
        return false;
    SetMode(mode);
    return true;
}

void MCSlider::SetMode(int mode)
{
    m_mode = mode;
    // A vertical fader counts from 0 at the top: the up keys and the wheel turned away from the
    // user lower the value, so the thumb goes the way they point.
    setInvertedControls(mode == vertical);
    update();
}

MCBitmap* MCSlider::track() const
{
    return MCSliderHelper::Image(*this, m_trackId);
}

MCBitmap* MCSlider::thumb() const
{
    return MCSliderHelper::Image(*this, m_thumbId);
}

bool MCSlider::SetImageInfo(uint32_t trackId, uint32_t thumbId, const QRect& trackRect, const QPoint& hotSpot)
{
    m_trackId = trackId;
    m_thumbId = thumbId;
    m_track = trackRect;
    m_hotSpot = hotSpot;
    // Marks the images as chosen, so ensureImages never replaces them with the defaults.
    m_imagesSet = true;
    update();
    return true;
}

void MCSlider::ensureImages()
{
    if (m_imagesSet)
        return;
    // The default pictures are looked up in the interface module's own resources while this switch
    // is alive.
    const plat::Resources::ModuleSwitch own(InterfaceModule::kName);
    for (const uint32_t id : {kDefaultTrack, kDefaultThumb})
        MCSliderHelper::AddDefaultImage(*this, id);
    // The travel from (4, 0) to (20, 63), the thumb's hot spot at (7, 7).
    SetImageInfo(kDefaultTrack, kDefaultThumb, QRect(4, 0, 16, 63), QPoint(7, 7));
    // The widget takes the track's size only when both defaults were found.
    if (track() && thumb())
        SizeToContent();
}

void MCSlider::SizeToContent()
{
    if (const MCBitmap* image = track())
        resize(image->GetLogicalSize());
}

QSize MCSlider::sizeHint() const
{
    return QSize(24, 63);
}

QPoint MCSlider::Value2XY(double v, bool raw) const
{
    const MCBitmap* image = thumb();
    if (!image)
        return QPoint();
    const QSize size = image->GetLogicalSize();
    QPoint at;
    if (m_mode == vertical)
        at = QPoint(m_track.left(), m_track.top() + int((m_track.height() - size.height()) * v + 0.5));
    else
        at = QPoint(m_track.left() + int((m_track.width() - size.width()) * v + 0.5), m_track.top());
    return raw ? at : at + m_hotSpot;
}

double MCSlider::XY2Value(const QPoint& point) const
{
    const MCBitmap* image = thumb();
    if (!image)
        return 0;
    const QSize size = image->GetLogicalSize();
    double v = 0;
    if (m_mode == vertical) {
        const int top = m_track.top() + m_hotSpot.y();
        // The hot spot's range is inset by the hot spot above and by the rest of the thumb below.
        // With the default travel (top 0, height 63), a 15-pixel thumb and a hot spot at 7, the
        // range is 7 to 55. A pointer at y 31 then gives 24/48 = 0.5, which is the inverse of
        // Value2XY.
        const int bottom = m_track.top() + m_track.height() - (size.height() - m_hotSpot.y());
        // A thumb that fills the travel leaves nowhere to move.
        if (bottom == top)
            return 0;
        v = double(point.y() - top) / double(bottom - top);
    } else {
        const int left = m_track.left() + m_hotSpot.x();
        const int right = m_track.left() + m_track.width() - (size.width() - m_hotSpot.x());
        if (right == left)
            return 0;
        v = double(point.x() - left) / double(right - left);
    }
    // Pointers beyond either end pin the value to 0 or 1.
    return std::clamp(v, 0.0, 1.0);
}

QRect MCSlider::ThumbRect() const
{
    const MCBitmap* image = thumb();
    return image ? QRect(m_thumbPosition, image->GetLogicalSize()) : QRect();
}

void MCSlider::SetValue(double v)
{
    place(v, false);
}

void MCSlider::place(double v, bool byUser)
{
    if (!thumb()) {
        // Kept for the first paint, which places the thumb from it.
        m_value = std::clamp(v, 0.0, 1.0);
        return;
    }
    const QRect before = ThumbRect();
    m_value = std::clamp(v, 0.0, 1.0);
    m_thumbPosition = Value2XY(m_value, true);
    const QRect after = ThumbRect();
    // The area the thumb left is the old rectangle minus the new one. It is kept as m_invalid only
    // when it forms a single rectangle, and it is empty otherwise, for example when the thumb did
    // not move.
    const QRegion left = QRegion(before).subtracted(QRegion(after));
    m_invalid = left.rectCount() == 1 ? left.boundingRect().adjusted(-1, -1, 1, 1) : QRect();
    // The integer value is rounded to the nearest step, so 0.2345 becomes 235.
    const int position = int(std::lround(m_value * kSteps));
    if (byUser) {
        // A drag is told to the signals as moves of the held slider.
        if (isSliderDown())
            setSliderPosition(position);
        else
            setValue(position);
    } else {
        // A value set from code emits no signals from the inherited slider.
        const QSignalBlocker quiet(this);
        setValue(position);
    }
    update(before);
    update(after);
}

void MCSlider::paintEvent(QPaintEvent* event)
{
    // An event with nothing to repaint draws nothing and leaves the first-paint placement undone.
    if (event->region().isEmpty())
        return;
    ensureImages();
    MCBitmap* trackImage = track();
    MCBitmap* thumbImage = thumb();
    if (!trackImage || !thumbImage)
        return;
    // On the first paint the thumb is placed from whatever value SetValue stored before the images
    // existed.
    if (!m_painted) {
        m_invalid = QRect();
        m_thumbPosition = Value2XY(m_value, true);
    }
    QPainter painter(this);
    plat::ui::DrawContext dc(painter);
    const QSize trackSize = trackImage->GetLogicalSize();
    // The track is drawn at its own size from the widget's top left, not stretched.
    trackImage->Draw(&dc, QRect(QPoint(0, 0), trackSize), QRect(QPoint(0, 0), trackSize));
    const QSize thumbSize = thumbImage->GetLogicalSize();
    thumbImage->Draw(&dc, QRect(m_thumbPosition, thumbSize), QRect(QPoint(0, 0), thumbSize));
    MCSliderHelper::DrawFocus(painter, *this);
    m_painted = true;
}

void MCSlider::follow(const QPoint& at)
{
    place(XY2Value(at), true);
    // The thumb is painted at once, before the parent hears kMoving.
    repaint();
    plat::ui::notifyParent(this, kMoving);
}

void MCSlider::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are ignored, so they pass on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The images must be present for XY2Value; without a thumb the press would give 0.
    ensureImages();
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    // The slider is marked as held before follow, so place reports the drag through
    // setSliderPosition.
    setSliderDown(true);
    follow(event->position().toPoint());
}

void MCSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        follow(event->position().toPoint());
}

void MCSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // The helper gets the drag flag by reference, along with kReleased for the parent.
    MCSliderHelper::EndDrag(*this, *event, m_dragging, kReleased);
}

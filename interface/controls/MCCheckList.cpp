/*
 * Builds a one-column tree list whose rows show a check box as an icon. Each row's state (no box,
 * unchecked or checked) lives under a custom item role, and applyImage turns that state into the
 * row's icon. Both the 1x and 2x box pictures come from one image strip in the interface module's
 * resources, loaded the first time a list with boxes is set up. SetCheck is the path that clicks
 * and the space bar take. It stores the state, redraws the icon and then calls the optional
 * handler.
 */
#include "interface/controls/MCCheckList.h"

#include "interface/core/InterfaceModule.h"

#include "platform/core/Resources.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/image/ImageStrip.h"
#include "platform/ui/image/KeyColorMap.h"
#include "platform/ui/resource/ImageResources.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>

#include <cmath>

namespace {

// The item data role that holds each row's state value.
constexpr int kStateRole = Qt::UserRole + 1;
// Icons are kImageWidth pixels square.
constexpr int kImageWidth = 13;

}  // namespace

MCCheckList::MCCheckList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setColumnCount(1);
    setUniformRowHeights(true);
}

bool MCCheckList::Create(QWidget* parent, int id, int checkBoxes)
{
    if (!parent)
        return false;
    setParent(parent);
    plat::ui::setItemId(this, id);
    InitWindow(checkBoxes);
    return true;
}

bool MCCheckList::SubclassCheckList(int id, QWidget* parent, int checkBoxes)
{
    if (!plat::ui::attachToItem(parent, id, this))
        return false;
    InitWindow(checkBoxes);
    return true;
}

void MCCheckList::InitWindow(int checkBoxes)
{
    setHeaderLabels({"Items"});
    header()->setDefaultAlignment(Qt::AlignLeft);
    const int border = frameWidth();
    // The column fills the visible width less the scroll bar and both frame borders, and never
    // goes below 0. For example, a 200-pixel list with a 17-pixel bar and 1-pixel frame gets 181.
    setColumnWidth(0, std::max(0, width() - verticalScrollBar()->sizeHint().width() - 2 * border));
    m_boxes = checkBoxes != 0;
    if (m_boxes) {
        // The pictures are kept per list and loaded only once, even if InitWindow runs again.
        if (m_unchecked.isNull())
            loadImages();
        setIconSize(QSize(kImageWidth, kImageWidth));
        // The selection shows even while another control has the focus.
        QPalette colours = palette();
        colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
        colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         colours.color(QPalette::Active, QPalette::HighlightedText));
        setPalette(colours);
    }
}

void MCCheckList::loadImages()
{
    // The library's boxes, with red as the transparent colour, at 1x and 2x.
    const plat::Resources::ModuleSwitch own(InterfaceModule::kName);
    plat::ui::KeyColorMap mask;
    mask.setTransparent(0x0000FF);
    m_unchecked = QIcon();
    m_checked = QIcon();
    for (const int scale : {1, 2}) {
        // A scale the resources lack is skipped. If neither scale is found, both icons stay null.
        const std::optional<QImage> strip = plat::ui::ImageResources::find(11600, scale);
        if (!strip)
            continue;
        QImage boxes = mask.apply(*strip);
        boxes.setDevicePixelRatio(scale);
        // The strip is split into two frames: frame 0 is the unchecked box and frame 1 the checked
        // one.
        const plat::ui::ImageStrip frames(boxes, 2);
        m_unchecked.addPixmap(QPixmap::fromImage(frames.frame(0)));
        m_checked.addPixmap(QPixmap::fromImage(frames.frame(1)));
    }
}

void MCCheckList::applyImage(QTreeWidgetItem* item)
{
    const int state = item->data(0, kStateRole).toInt();
    if (state == kNoBox && m_boxes) {
        // A row without a box keeps the box's room, so its text lines up with the others.
        QPixmap blank(m_unchecked.availableSizes().value(0, QSize(16, 16)));
        blank.fill(Qt::transparent);
        item->setIcon(0, QIcon(blank));
        return;
    }
    // Any state other than checked or unchecked, including kNoBox in a list without boxes, clears
    // the icon.
    item->setIcon(0, state == kChecked ? m_checked : state == kUnchecked ? m_unchecked : QIcon());
}

int MCCheckList::InsertItem(int row, const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    // Qt's own check box is turned off, so the only box shown is the state icon.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    item->setData(0, kStateRole, m_boxes ? kUnchecked : kNoBox);
    if (row < 0 || row > topLevelItemCount())
        row = topLevelItemCount();
    insertTopLevelItem(row, item);
    applyImage(item);
    // Answers the clamped index, so inserting at -1 into three rows answers 3.
    return row;
}

int MCCheckList::GetStateImage(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kStateRole).toInt() : kNoBox;
}

void MCCheckList::SetStateImage(int row, int state)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    item->setData(0, kStateRole, state);
    applyImage(item);
}

bool MCCheckList::GetCheck(int row) const
{
    return GetStateImage(row) == kChecked;
}

void MCCheckList::SetCheck(int row, bool checked)
{
    // A missing row changes nothing and calls no handler. An existing row calls the handler even
    // when its state was already the one asked for.
    if (!topLevelItem(row))
        return;
    SetStateImage(row, checked ? kChecked : kUnchecked);
    if (m_onChange)
        m_onChange(row);
}

// For a missing row GetCheck answers false, and SetCheck then does nothing.
void MCCheckList::ToggleCheck(int row)
{
    SetCheck(row, !GetCheck(row));
}

void MCCheckList::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    if (item && event->button() == Qt::LeftButton) {
        // On the box or on the label, not in the empty part of the row.
        const QRect row = visualItemRect(item);
        // The label's end is the row's left edge plus the icon width, 8 pixels of gap and the
        // text's advance. With a left edge of 0, a 13-pixel icon and 40-pixel text, clicks up to x
        // 61 toggle.
        const int labelEnd = row.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0));
        if (at.x() <= labelEnd)
            ToggleCheck(indexOfTopLevelItem(item));
    }
    // The base handler still runs after a toggle, so the click also moves the selection.
    QTreeWidget::mousePressEvent(event);
}

void MCCheckList::keyPressEvent(QKeyEvent* event)
{
    // Only the first selected row toggles. With nothing selected, space goes on to the tree as
    // usual.
    if (event->key() == Qt::Key_Space) {
        for (int row = 0; row < topLevelItemCount(); ++row) {
            if (topLevelItem(row)->isSelected()) {
                ToggleCheck(row);
                event->accept();
                return;
            }
        }
    }
    QTreeWidget::keyPressEvent(event);
}

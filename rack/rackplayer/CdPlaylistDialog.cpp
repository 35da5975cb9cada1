/*
 * A modal Qt dialog edits the CD play object held by the store: its title, its artist, the names
 * of its tracks and the order in which they play. The constructor copies the store's data into two
 * list widgets and into m_playList, a private play list that mirrors m_order row for row, while
 * renamed tracks collect in m_newNames keyed by track index. Nothing reaches the store until OK,
 * which commits any pending name edit and then lets apply write title, artist, names and a fresh
 * order array. Cancel empties both private lists and leaves the store as it was.
 */
#include "rack/rackplayer/CdPlaylistDialog.h"

#include "rack/outside/plinthbase/BaseStrings.h"
#include "rack/outside/plinthbase/GlobalMemory.h"
#include "rack/outside/plinthstore/CdStore.h"
#include "rack/rackplayer/RackFrame.h"

#include "platform/core/Strings.h"
#include "platform/ui/rackwindow/Window.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <initializer_list>

namespace rack {

namespace {

// String id read through GetString to build the track label.
constexpr int kStrTrack = 549;

// Stores the control id in the widget's dynamic "itemId" property and returns the same pointer, so
// a widget can be created and tagged inside a member initializer.
template <class Widget>
Widget* withId(Widget* widget, int id)
{
    widget->setProperty("itemId", id);
    return widget;
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

}  // namespace

// The widgets are created without a parent; adding them to the grid layout below reparents them to
// the dialog, which then owns and deletes them.
CdPlaylistDialog::CdPlaylistDialog(plat::ui::Window* deck)
    : QDialog(deck ? deck->widget() : nullptr),
      m_title(withId(new QLineEdit, kTitleEdit)),
      m_artist(withId(new QLineEdit, kArtistEdit)),
      m_order(withId(new QListWidget, kPlayListBox)),
      m_tracks(withId(new QListWidget, kTrackBox)),
      m_label(withId(new QLabel, kTrackLabel)),
      m_name(withId(new QLineEdit, kNameEdit)),
      m_add(withId(new QPushButton("<-&Add"), kAddButton)),
      m_delete(withId(new QPushButton("&Delete"), kDeleteButton))
{
    setWindowTitle("Edit CD Play List");
    for (QLineEdit* edit : {m_title, m_artist, m_name})
        edit->setMaxLength(int(kCdNameLength));
    auto* clear = withId(new QPushButton("Clear &List"), kClearButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Without this, Enter in a field could click one of these buttons as the dialog's default;
    // Enter is handled by eventFilter instead.
    for (QPushButton* push : {m_add, m_delete, clear})
        push->setAutoDefault(false);
    auto* layout = new QGridLayout(this);
    // Each label takes its mnemonic to the field it names.
    auto* titleLabel = new QLabel("&Title:");
    titleLabel->setBuddy(m_title);
    auto* artistLabel = new QLabel("A&rtist:");
    artistLabel->setBuddy(m_artist);
    layout->addWidget(titleLabel, 0, 0);
    layout->addWidget(m_title, 0, 1, 1, 3);
    layout->addWidget(artistLabel, 1, 0);
    layout->addWidget(m_artist, 1, 1, 1, 3);
    layout->addWidget(new QLabel("Play list:"), 2, 0, 1, 2);
    layout->addWidget(new QLabel("Available tracks:"), 2, 3);
    layout->addWidget(m_order, 3, 0, 3, 2);
    layout->addWidget(m_add, 3, 2);
    layout->addWidget(m_delete, 4, 2);
    layout->addWidget(clear, 5, 2);
    layout->addWidget(m_tracks, 3, 3, 3, 1);
    layout->addWidget(m_label, 6, 0);
    layout->addWidget(m_name, 6, 1, 1, 3);
    layout->addWidget(buttons, 7, 0, 1, 4);

    // Row n of m_tracks is track n, so the current row of m_tracks is used as a track index by
    // trackName, add and rename.
    const CdPlayObject* play = obj_GetCDPlayObject();
    m_title->setText(text(play->title));
    m_artist->setText(text(play->artist));
    for (int track = 0; track < obj_GetCDCount(); ++track)
        m_tracks->addItem(text(obj_GetCD(0, track)->name));
    // Each play position is translated to a track index; a negative index has no track and is left
    // out, so m_order and m_playList still hold the same entries in the same order.
    for (int position = 0; position < obj_GetCDPlayCount(); ++position) {
        const int track = obj_Xlate_Index(position);
        if (track < 0)
            continue;
        m_order->addItem(text(obj_GetCD(0, track)->name));
        pl_Add(m_playList, obj_GetCD(0, track)->name, -1, track);
    }
    // The label and name edit start on track 0 although no row is current yet; rename treats "no
    // current row" as track 0 to match.
    m_label->setText(text(GetString(kStrTrack, 20) + " 1"));
    if (obj_GetCDCount() > 0)
        m_name->setText(text(obj_GetCD(0, 0)->name));
    // Add and Delete stay off until a row of their list is current; the row-change handlers below
    // switch them on.
    m_add->setEnabled(false);
    m_delete->setEnabled(false);
    m_title->setFocus();

    connect(m_tracks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            selectTrack(row);
        m_add->setEnabled(row >= 0);
    });
    connect(m_order, &QListWidget::currentRowChanged, this, [this](int row) { m_delete->setEnabled(row >= 0); });
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearList(); });
    // textEdited fires only for the user's typing, not for setText, so filling the edit from
    // selectTrack does not mark a change.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_nameChanged = true; });
    // A typed but uncommitted name is committed first so that apply sees it in m_newNames.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_nameChanged)
            rename();
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        pl_Clear(m_playList);
        pl_Clear(m_newNames);
        reject();
    });
    for (QWidget* widget : std::initializer_list<QWidget*>{m_name, m_order, m_tracks, m_title, m_artist})
        widget->installEventFilter(this);
}

// Returns 1 when the user pressed OK and 0 otherwise; obj_LoadCD is called first when the store
// counts no tracks.
int CdPlaylistDialog::run(plat::ui::Window* deck)
{
    if (obj_GetCDCount() == 0)
        obj_LoadCD(deck);
    CdPlaylistDialog dialog(deck);
    return rack_RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

// A name pending in m_newNames wins over the store's name; with neither, the result is an empty
// string.
std::string CdPlaylistDialog::trackName(int track) const
{
    int32_t position = 0;
    if (pl_FindValue(m_newNames, track, &position))
        if (const PlayListEntry* entry = pl_Find(m_newNames, position))
            return entry->name;
    const CdTrackRecord* record = obj_GetCD(0, track);
    return record ? record->name : std::string();
}

void CdPlaylistDialog::selectTrack(int track)
{
    // The label is one-based: track 4 shows as " 5" after the GetString text.
    m_label->setText(text(GetString(kStrTrack, 20) + plat::format(" %d", track + 1)));
    m_name->setText(text(trackName(track)));
    m_nameChanged = false;
}

// Appends the current track to the end of both m_playList and m_order, under its pending name if
// it has one.
void CdPlaylistDialog::add()
{
    const int track = m_tracks->currentRow();
    if (track < 0)
        return;
    const std::string name = trackName(track);
    pl_Add(m_playList, name, -1, track);
    m_order->addItem(text(name));
}

// The same row comes out of both lists to keep them aligned; the selection then moves to the row
// that took its place or, at the end, to the new last row, so with 3 rows, removing row 2 leaves
// row 1 current.
void CdPlaylistDialog::removeSelected()
{
    const int row = m_order->currentRow();
    if (row < 0)
        return;
    pl_RemoveAt(m_playList, row);
    delete m_order->takeItem(row);
    if (m_order->count() > 0)
        m_order->setCurrentRow(std::min(row, m_order->count() - 1));
}

void CdPlaylistDialog::clearList()
{
    m_order->clear();
    pl_Clear(m_playList);
}

// Commits the name edit to the current track, or to track 0 when no row is current.
void CdPlaylistDialog::rename()
{
    m_nameChanged = false;
    const int track = std::max(m_tracks->currentRow(), 0);
    // Only true when m_tracks is empty, leaving nothing to rename.
    if (track >= m_tracks->count())
        return;
    const std::string name = m_name->text().left(int(kCdNameLength)).toStdString();
    int32_t position = 0;
    // m_newNames holds one entry per renamed track; renaming it again replaces the name in place.
    if (pl_FindValue(m_newNames, track, &position))
        pl_Rename(m_newNames, name, position);
    else
        pl_Add(m_newNames, name, -1, track);
    m_tracks->item(track)->setText(text(name));
    // Every place of the track in the play list takes the name.
    for (int row = 0; row < m_order->count(); ++row)
        if (pl_HasValue(m_playList, row, track)) {
            pl_Rename(m_playList, name, row);
            m_order->item(row)->setText(text(name));
        }
    // Moves on to the next track so names can be typed in order with Enter; on the last track the
    // selection stays put, so with 10 tracks, renaming track 9 keeps track 9.
    const int next = track + 1 < m_tracks->count() ? track + 1 : track;
    m_tracks->setCurrentRow(next);
    selectTrack(next);
    m_add->setEnabled(true);
}

// Writes the dialog's state into the store's play object, then clears both private lists.
void CdPlaylistDialog::apply()
{
    CdPlayObject* play = obj_GetCDPlayObject();
    play->title = m_title->text().left(int(kCdNameLength)).toStdString();
    play->artist = m_artist->text().left(int(kCdNameLength)).toStdString();
    // Each pending name is written to both name and name2 of its record.
    for (const PlayListEntry* entry = m_newNames.first.get(); entry; entry = entry->next.get())
        if (CdTrackRecord* record = obj_GetCD(0, entry->value))
            record->name = record->name2 = entry->name;
    GlobalHandle* handle = obj_GetCDPlayOrderHandle();
    const int count = pl_Count(m_playList);
    // An empty list frees the order memory and leaves a null order array; otherwise the block is
    // resized or newly allocated to one int32_t per row, so 3 rows take 12 bytes.
    if (count == 0) {
        *handle = GlobalToss(*handle);
        play->order = nullptr;
    } else {
        *handle = *handle ? GlobalResize(*handle, size_t(count) * sizeof(int32_t))
                          : GlobalNew(size_t(count) * sizeof(int32_t));
        // Each slot receives the track index held by the matching play-list row.
        play->order = static_cast<int32_t*>(GlobalLock(*handle));
        for (int row = 0; row < count; ++row)
            play->order[row] = pl_GetValue(m_playList, row);
    }
    play->count = count;
    pl_Clear(m_playList);
    pl_Clear(m_newNames);
}

// Handles events on the fields and lists the constructor registered this filter on.
bool CdPlaylistDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the name edit commits a typed name.
    if (watched == m_name && event->type() == QEvent::FocusOut && m_nameChanged)
        rename();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Delete in the play list removes the current row; returning true stops the list from
        // handling the key too.
        if (watched == m_order && key == Qt::Key_Delete) {
            removeSelected();
            return true;
        }
        // Enter names a track in the name edit and moves on elsewhere; it never ends the
        // dialog, which only OK and Cancel do.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_name)
                rename();
            else
                focusNextChild();
            return true;
        }
    }
    // Every other event goes to the base filter.
    return QDialog::eventFilter(watched, event);
}

}  // namespace rack

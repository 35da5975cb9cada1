/*
 * Runs a modal editor over a deck's loaded files, wave or MIDI by kind. The constructor copies the
 * store's paths into m_edit with value 1 and into the list model in the same order, so row i is
 * position i. add, remove and clearAll change m_edit and the model together, and the names of
 * value-1 entries they drop collect in m_removed. apply, run on OK, empties those names from the
 * store; when m_edit is not empty, it then empties the store and loads m_edit in its order.
 */
#include "rack/rackplayer/PlaylistDialog.h"

#include "rack/outside/plinthbase/BaseStrings.h"
#include "rack/outside/plinthstore/FileChooser.h"
#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/rackplayer/PlayListModel.h"
#include "rack/rackplayer/RackFrame.h"
#include "rack/rackplayer/WaveCheck.h"

#include "platform/core/Paths.h"
#include "platform/ui/rackwindow/Window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace rack {

namespace {

int count(int kind)
{
    // Any kind other than kObjWave counts as MIDI here and in the helpers below.
    return kind == kObjWave ? obj_GetWaveCount() : obj_GetMidiCount();
}

std::string pathOf(int kind, int index)
{
    if (kind == kObjWave) {
        const WaveRecord* wave = obj_GetWave(0, index);
        // A missing record gives an empty path, which still takes a row and a list entry.
        return wave ? wave->path : std::string();
    }
    const MidiRecord* midi = obj_GetMidi(0, index);
    return midi ? midi->path : std::string();
}

void empty(int kind, int index)
{
    if (kind == kObjWave)
        obj_EmptyWave(0, index);
    else
        obj_EmptyMidi(0, index);
}

// The chosen wave files the list takes: the user is told of each one the deck cannot play, and
// once that there is no wave output at all. Files that are no waves at all are left out
// (loading them would only fail); waves without sound or in a format the output refuses are
// listed as chosen.
std::vector<std::string> checkedWaves(plat::ui::Window* deck, const std::vector<std::string>& files)
{
    std::vector<std::string> taken;
    taken.reserve(files.size());
    bool toldNoOutput = false;
    for (const std::string& file : files) {
        WaveRecord wave;
        const WaveCheck::Fault fault = WaveCheck::ofFile(file, wave);
        // Only a repeated noOutput goes untold: the first noOutput and every other fault are told.
        if (fault != WaveCheck::Fault::none && !(fault == WaveCheck::Fault::noOutput && toldNoOutput))
            WaveCheck::tell(deck, wave, fault);
        toldNoOutput = toldNoOutput || fault == WaveCheck::Fault::noOutput;
        // Only unreadable files and files that are not waves are dropped; noOutput and the other
        // faults still let the file in.
        if (fault != WaveCheck::Fault::unreadable && fault != WaveCheck::Fault::notWave)
            taken.push_back(file);
    }
    return taken;
}

QPushButton* button(const char* text, int id)
{
    auto* push = new QPushButton(QString::fromUtf8(text));
    push->setProperty("itemId", id);
    // Without autoDefault, a focused side button does not become the dialog's default, so Enter
    // reaches the OK button.
    push->setAutoDefault(false);
    return push;
}

}  // namespace

PlaylistDialog::PlaylistDialog(plat::ui::Window* deck, int kind)
    : QDialog(deck ? deck->widget() : nullptr),
      m_deck(deck),
      m_kind(kind),
      m_names(new PlayListModel(this)),
      m_list(new QListView)
{
    setWindowTitle(kind == kObjWave ? "Load Wave Files" : "Load MIDI Files");
    m_list->setModel(m_names);
    m_list->setProperty("itemId", kListBox);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setMinimumWidth(360);
    auto* add = button("&Add...", kAddButton);
    auto* remove = button("&Remove", kRemoveButton);
    auto* clear = button("Clear A&ll", kClearButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addWidget(clear);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearAll(); });
    // apply runs before accept, so the store is reloaded before run returns 1.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    std::vector<std::string> paths;
    paths.reserve(size_t(count(kind)));
    for (int index = 0; index < count(kind); ++index) {
        paths.push_back(pathOf(kind, index));
        // Value 1 marks a file the store held when the dialog opened; only such entries go to
        // m_removed when dropped.
        pl_Insert(m_edit, paths.back(), -1, 1);
    }
    // All the opening rows go into the model in one insertion.
    m_names->insert(0, paths);
}

int PlaylistDialog::run(plat::ui::Window* deck, int kind)
{
    PlaylistDialog dialog(deck, kind);
    return rack_RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

void PlaylistDialog::add()
{
    FileRequest request;
    request.multiple = true;
    request.title = GetString(m_kind == kObjWave ? kStrOpenWaveTitle : kStrOpenMidiTitle);
    request.filter = GetString(m_kind == kObjWave ? kStrWaveFilter : kStrMidiFilter);
    request.folder = obj_GetUserDir(m_kind);
    const std::vector<std::string> files = FileChooser::choose(m_deck, request);
    if (files.empty())
        return;
    // The first chosen file's folder becomes the next start folder, even when every file is then
    // left out.
    obj_SetUserDir(m_kind, plat::paths::folder(files.front()));
    const std::vector<std::string> taken = m_kind == kObjWave ? checkedWaves(m_deck, files) : files;
    if (taken.empty())
        return;
    // Whole paths in their own case, in the order chosen, at the selection.
    const int selected = m_list->currentIndex().row();
    // With no selection the run goes at the end. With 5 rows, at is 5 and the files take positions
    // 5, 6, and so on.
    const int at = selected >= 0 ? selected : m_names->rowCount();
    // Value 0 marks an added file, so removing it again adds nothing to m_removed.
    pl_InsertAll(m_edit, taken, at, 0);
    m_names->insert(at, taken);
}

void PlaylistDialog::remove()
{
    const int row = m_list->currentIndex().row();
    if (row < 0)
        return;
    // m_edit and the model drop the same row, which keeps position and row equal.
    pl_Remove(m_edit, row, m_removed);
    m_names->remove(row);
}

void PlaylistDialog::clearAll()
{
    // As removing the first entry until none is left, in one pass.
    for (const PlayListEntry* entry = m_edit.first.get(); entry; entry = entry->next.get())
        if (entry->value != 0)
            pl_Insert(m_removed, entry->name, -1, 1);
    pl_Clear(m_edit);
    m_names->clear();
}

void PlaylistDialog::apply()
{
    // Each removed name is matched in the store by name; a name with no match (index below 0) is
    // skipped.
    for (const PlayListEntry* entry = m_removed.first.get(); entry; entry = entry->next.get())
        if (const int index = obj_MatchName(m_kind, entry->name); index >= 0)
            empty(m_kind, index);
    // With an empty edited list, only the removed names are emptied. Otherwise every store entry
    // is emptied from index 0 and the list is loaded again in its order.
    if (pl_Count(m_edit) > 0) {
        while (count(m_kind) > 0)
            empty(m_kind, 0);
        for (const PlayListEntry* entry = m_edit.first.get(); entry; entry = entry->next.get()) {
            if (m_kind == kObjWave)
                obj_LoadWave(m_deck, entry->name.c_str());
            else
                obj_LoadMidi(m_deck, entry->name.c_str());
        }
    }
    // Both lists are left empty after OK.
    pl_Clear(m_edit);
    pl_Clear(m_removed);
}

}  // namespace rack

/*
 * Builds the "General" preferences page and moves its values between the stored preferences and
 * the controls. The constructor lays out the controls and gives each an item id. OnInitDialog
 * swaps the views placeholder for a check list, then calls LoadPrefs. LoadPrefs reads the template
 * files, the view plug-ins and the stored values into members, then pushes them into the controls
 * through doDataExchange. SavePrefs pulls the controls back through the same exchange and writes
 * the members. The template folder is a single static shared by every instance.
 */
#include "preferences/pages/CPrefsPgGeneral.h"

#include "preferences/core/CPrefsControls.h"

#include "interface/controls/MCCheckList.h"
#include "interface/core/MCPaths.h"
#include "interface/document/CPluginView.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Paths.h"
#include "platform/core/Strings.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ItemId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <utility>

PLAT_IMPLEMENT_DYNCREATE(CPrefsPgGeneral, CPrefsPageBase)

namespace {

constexpr const char* kNew = "Settings\\New";
constexpr const char* kSettings = "Settings";
constexpr const char* kNoViewsText = "No view plug-in is installed: documents open in a window of their own, where "
                                     "they play, record and save, but nothing of their music is drawn.";

// A function-local static, so all pages read the same folder; it starts empty, which
// GetTemplateFolder takes to mean the default folder.
std::string& templateFolder()
{
    static std::string folder;
    return folder;
}

QCheckBox* check(QWidget* page, const char* text, int id)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), page);
    plat::ui::setItemId(box, id);
    return box;
}

}  // namespace

// The grid has seven rows. The view list in row 2 and column 1 take the spare space. The no-views
// line starts hidden until LoadPrefs knows whether any view plug-in exists.
CPrefsPgGeneral::CPrefsPgGeneral() : CPrefsPageBase("General")
{
    auto* layout = new QGridLayout(this);
    QCheckBox* autoNew = check(this, "Load new file :", kAutoNew);
    layout->addWidget(autoNew, 0, 0);
    auto* templates = new QComboBox(this);
    plat::ui::setItemId(templates, kTemplates);
    layout->addWidget(templates, 0, 1);
    layout->addWidget(CPrefsControls::Label(this, "&Views to open a document in:", kViewsLabel, kViews), 1, 0, 1, 2);
    // A bare placeholder carrying the kViews id; OnInitDialog replaces it with the check list by
    // that id.
    auto* views = new QWidget(this);
    plat::ui::setItemId(views, kViews);
    layout->addWidget(views, 2, 0, 1, 2);
    auto* noViews = new QLabel(QString::fromUtf8(kNoViewsText), this);
    plat::ui::setItemId(noViews, kNoViews);
    noViews->setWordWrap(true);
    noViews->hide();
    layout->addWidget(noViews, 3, 0, 1, 2);
    layout->addWidget(check(this, "&Follow music during playback", kFollowScore), 4, 0, 1, 2);
    layout->addWidget(check(this, "Play notes during cursor entry", kPlayNotes), 5, 0, 1, 2);
    QLabel* undoLabel = CPrefsControls::Label(this, "&Undo levels:");
    auto* undo = new QLineEdit(this);
    plat::ui::setItemId(undo, kUndoLevels);
    undo->setMaxLength(5);
    undoLabel->setBuddy(undo);
    layout->addWidget(undoLabel, 6, 0);
    layout->addWidget(undo, 6, 1);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(1, 1);

    // The template box only marks the page modified. Enabling it is left to OnAutoNew and to the
    // loading exchange.
    connect(autoNew, &QCheckBox::clicked, this, [this] { OnAutoNew(); });
    connect(templates, &QComboBox::activated, this, [this] { setModified(true); });
    // The two boxes are found again by the ids `check` gave them a few lines above.
    for (int id : {kFollowScore, kPlayNotes})
        connect(plat::ui::item<QCheckBox>(this, id), &QCheckBox::clicked, this, [this] { setModified(true); });
    connect(undo, &QLineEdit::textEdited, this, [this] { setModified(true); });
}

std::string CPrefsPgGeneral::SetTemplateFolder(std::string folder)
{
    // std::exchange stores the new folder and hands back the previous one, so a caller can restore
    // it; passing an empty string returns to the default folder.
    return std::exchange(templateFolder(), std::move(folder));
}

std::string CPrefsPgGeneral::GetTemplateFolder()
{
    return templateFolder().empty() ? MCGetAppPath("Templates") : templateFolder();
}

void CPrefsPgGeneral::OnInitDialog()
{
    m_templates = plat::ui::item<QComboBox>(this, kTemplates);
    m_views = new MCCheckList(this);
    m_views->SubclassCheckList(kViews, this, 1);
    m_views->setHeaderHidden(true);
    CPrefsControls::AttachBuddies(this);
    // Rows checked by LoadPrefs itself run while m_loading is raised, so only the user's clicks
    // mark the page modified.
    m_views->SetCheckChangedHandler([this](int) {
        if (!m_loading)
            setModified(true);
    });
    // Set before LoadPrefs, because doDataExchange returns at once until then and the controls
    // would stay blank.
    m_initialised = true;
    LoadPrefs();
}

void CPrefsPgGeneral::LoadTemplateNames()
{
    m_names.clear();
    // The error_code overloads stop the loop when the folder is missing or an entry fails, instead
    // of throwing.
    std::error_code error;
    for (std::filesystem::directory_iterator it(GetTemplateFolder(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Templates are written "*.kvt", older ones "*.KVT"; "~" marks a backup copy.
        if (!plat::paths::matches(name, "*.KVT") || name.find('~') != std::string::npos)
            continue;
        if (!it->is_regular_file(error))
            continue;
        // Drops only the last extension: "Single Staff.kvt" becomes "Single Staff".
        m_names.push_back(name.substr(0, name.rfind('.')));
    }
    // Sorted on ASCII-lowered copies, so "alto" comes before "Bass", where a plain comparison
    // would put "Bass" first.
    std::sort(m_names.begin(), m_names.end(), [](const std::string& a, const std::string& b) {
        return plat::lowerAscii(a) < plat::lowerAscii(b);
    });
    if (m_names.empty()) {
        plat::UserPrompt::Message message;
        message.text = "No music templates were found!\n";
        message.icon = plat::UserPrompt::Icon::warning;
        plat::UserPrompt::ask(message);
    }
}

void CPrefsPgGeneral::LoadPrefs()
{
    // The template names are reread on every load, so the warning below appears each time none are
    // found.
    LoadTemplateNames();
    if (m_templates) {
        m_templates->clear();
        for (size_t i = 0; i < m_names.size(); ++i)
            m_templates->addItem(QString::fromStdString(m_names[i]), static_cast<int>(i));
    }
    m_autoNew = LoadIntPreference(kNew, "AutoNew", 1);
    m_template = LoadStringPreference(kNew, "AutoTemplate", "Single Staff");
    m_viewRows.clear();
    m_loading = true;
    if (m_views) {
        m_views->clear();
        for (CPluginView* plugin : CPluginView::GetPlugins()) {
            std::string menu;
            std::string title;
            plugin->LoadMenuString(menu);
            plugin->LoadTitleString(title);
            // The row shows the plug-in's title, or its menu string when the title is empty.
            const int row = m_views->InsertItem(-1, QString::fromStdString(title.empty() ? menu : title));
            // The preference section is keyed by the menu string, not the shown title; SavePrefs
            // rebuilds the same key.
            const std::string section = "\\PlugIns\\Views\\" + menu;
            m_views->SetCheck(row, LoadIntPreference(section.c_str(), "Visible", 0) != 0);
            // m_viewRows grows in step with the rows, and SavePrefs pairs m_viewRows[row] with
            // check row by this position.
            m_viewRows.push_back(plugin);
        }
    }
    m_loading = false;
    // Without a view plug-in the list has nothing to offer: the page says why it is empty.
    const bool noViews = m_viewRows.empty();
    CPrefsControls::Enable(this, {kViewsLabel, kViews}, !noViews);
    if (auto* line = plat::ui::item<QLabel>(this, kNoViews))
        line->setVisible(noViews);
    m_followScore = LoadIntPreference(kSettings, "FollowScore", 1);
    m_playNotes = LoadIntPreference(kSettings, "PlayNotes", 1);
    m_undoLevels = LoadIntPreference(kSettings, "UndoLevels", 10);
    updateData(false);
}

void CPrefsPgGeneral::doDataExchange(plat::ui::DataExchange& dx)
{
    if (!m_initialised)
        return;
    dx.check(kAutoNew, m_autoNew);
    dx.check(kFollowScore, m_followScore);
    dx.check(kPlayNotes, m_playNotes);
    dx.integer(kUndoLevels, m_undoLevels);
    // The field accepts up to five digits, but only 0..1000 passes; for example, 20000 is refused
    // and the save stops.
    dx.range(m_undoLevels, 0, 1000);
    if (auto* combo = dx.control<QComboBox>(kTemplates)) {
        if (dx.saving()) {
            // With no template files there is no name to take: the stored one stays.
            if (!m_names.empty()) {
                // With no selection the index is -1 and is raised to 0. An index past the end
                // drops to the last name. With three names, -1 takes the first.
                const int index = std::max(0, combo->currentIndex());
                m_template = m_names[static_cast<size_t>(std::min<int>(index, int(m_names.size()) - 1))];
            }
        } else {
            const auto found = std::find(m_names.begin(), m_names.end(), m_template);
            // A stored template missing from the folder leaves the box with no selection (-1), not
            // a wrong name.
            combo->setCurrentIndex(found == m_names.end() ? -1 : int(found - m_names.begin()));
            combo->setEnabled(m_autoNew != 0);
        }
    }
}

void CPrefsPgGeneral::OnAutoNew()
{
    // Only the template list follows the box. The other fields are read when the page is left
    // or applied: undo levels being typed are neither refused nor put back by this click.
    if (const auto* box = plat::ui::item<QCheckBox>(this, kAutoNew); box && m_templates)
        m_templates->setEnabled(box->isChecked());
    setModified(true);
}

void CPrefsPgGeneral::SavePrefs()
{
    // A failed exchange, such as undo levels out of range, writes nothing at all.
    if (!m_initialised || !updateData(true))
        return;
    SaveIntPreference(kNew, "AutoNew", m_autoNew);
    SaveStringPreference(kNew, "AutoTemplate", m_template.c_str());
    for (size_t row = 0; row < m_viewRows.size() && m_views; ++row) {
        std::string menu;
        m_viewRows[row]->LoadMenuString(menu);
        const std::string section = "\\PlugIns\\Views\\" + menu;
        // Each plug-in's Visible flag is stored as 1 or 0 under the same menu-string section
        // LoadPrefs read.
        SaveIntPreference(section.c_str(), "Visible", m_views->GetCheck(static_cast<int>(row)) ? 1 : 0);
    }
    SaveIntPreference(kSettings, "FollowScore", m_followScore);
    SaveIntPreference(kSettings, "PlayNotes", m_playNotes);
    SaveIntPreference(kSettings, "UndoLevels", m_undoLevels);
}

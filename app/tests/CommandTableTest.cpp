// The program's commands as a user reaches them: the whole program started in this process
// (offscreen, on memory devices), every command of the command table found where the user
// finds it, asked for its state and run through the program's router.

#include "app/tests/AppTestSupport.h"

#include "app/core/AppCommandIds.h"
#include "app/core/AppCommandTable.h"
#include "app/core/AppStrings.h"
#include "app/dialogs/CAddMeasuresDlg.h"
#include "app/dialogs/CAddStaffDlg.h"
#include "app/dialogs/CChanModeDlg.h"
#include "app/dialogs/CGoToDlg.h"
#include "app/dialogs/CMouseSelectDlg.h"
#include "app/dialogs/CPerformanceOptionsDlg.h"
#include "app/dialogs/CRemoveMeasuresDlg.h"
#include "app/dialogs/CRemoveStavesDlg.h"
#include "app/dialogs/CSelectEventsDlg.h"
#include "app/dialogs/CSysExDlg.h"
#include "app/dialogs/CUndoHistoryDlg.h"
#include "app/frame/CClientWnd.h"
#include "app/frame/CSaveTemplateDlg.h"
#include "app/frame/CTransportBar.h"
#include "app/program/CMainApp.h"
#include "app/program/CNewMusicDlg.h"
#include "inspector/pages/PCsqStaffPerform.h"
#include "inspector/views/CInspector.h"
#include "inspector/views/CPropertiesWnd.h"
#include "interface/controls/MCButton2.h"
#include "interface/core/MCRegistry.h"
#include "interface/core/TipDialog.h"
#include "interface/document/MCSaveDialog.h"
#include "platform/core/MessageLoop.h"
#include "platform/core/Profile.h"
#include "platform/ui/dialog/ItemId.h"
#include "preferences/pages/CPrefsPgWorkspace.h"
#include "preferences/sheet/CPrefsWnd.h"
#include "preferences/wizard/MCDeviceWizard.h"
#include "notabase/score/ECConductor.h"
#include "notabase/states/SCSelection.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/transport/CSequence.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <map>
#include <set>
#include <typeindex>

namespace {

using namespace AppCommandIds;
using AppCommandTable::Command;
using AppCommandTable::Reach;

// The keys a row gives.
QList<QKeySequence> keysOf(const Command& command)
{
    // PortableText parsing can leave empty sequences in the list, for example from a row with no
    // keys. Dropping them lets the list compare equal to QAction::shortcuts(), which holds none.
    QList<QKeySequence> keys = QKeySequence::listFromString(command.keys, QKeySequence::PortableText);
    keys.removeAll(QKeySequence());
    return keys;
}

// Every action of a menu and of its submenus.
void collectMenuActions(const QMenu* menu, std::set<const QAction*>& found)
{
    // Recurses into each submenu. A submenu's own entry action and separators are never inserted,
    // so the set holds only the leaf items a user can pick.
    for (const QAction* action : menu->actions()) {
        if (action->menu())
            collectMenuActions(action->menu(), found);
        else if (!action->isSeparator())
            found.insert(action);
    }
}

// Starts the whole program in this process with a plug-in score view. It replaces the modal hooks
// so that every dialog, file chooser and web link is recorded rather than shown. m_prompts and
// m_promptHook come from the base fixture.
class ProgramCommandsTest : public apptest::ProgramStartTest {
protected:
    // m_views is declared before m_score, so the string with id 9200 is registered under
    // "CommandTableViews" before the plug-in view that names that same resource and id is built.
    ProgramCommandsTest()
        : m_views("CommandTableViews", kViewStrings),
          m_score(&apptest::ViewA::classObject, &MCOpusWnd::classObject, "CommandTableViews", 0, 9200, 1)
    {
    }

    // The base SetUp runs first. The profile switch and the four preferences follow, all before
    // StartProgram, so the started program reads these values under its own application name.
    void SetUp() override
    {
        apptest::ProgramStartTest::SetUp();
        // The settings are the program's own from here on; the registry object keeps the test
        // program's key.
        plat::Profile::setApplication(CMainApp::kApplication);
        // Each value is written as 0 so the program finds these settings off when it starts.
        SaveIntPreference("Settings\\Tips", "ShowStartUp", 0);
        SaveIntPreference("Settings", "FirstRun", 0);
        SaveIntPreference("Settings\\New", "AutoNew", 0);
        SaveIntPreference("Settings", "Running", 0);
        // Added before StartProgram, so the plug-in view is in place while the program builds its
        // frame and menus.
        CPluginView::AddPlugin(&m_score);

        // The program shows its messages in message boxes; here they are recorded.
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        // The prompt hook is installed only after the start. m_dialogs is then cleared so dialogs
        // raised during start-up don't count against the tests.
        plat::UserPrompt::setHook(m_promptHook);
        m_dialogs.clear();
    }

    // Closing the documents before EndProgram mirrors the program's own shutdown. The plug-in is
    // removed only after the program that uses it has ended.
    void TearDown() override
    {
        // m_app is null when StartProgram failed, and then there are no documents to close.
        if (m_app) {
            // As the program ends: its documents close with the frame.
            for (MCOpusDoc* doc : m_app->Template()->GetDocuments())
                m_app->Template()->CloseDocument(doc);
        }
        EndProgram();
        CPluginView::RemovePlugin(&m_score);
        apptest::ProgramStartTest::TearDown();
    }

    // Every dialog is cancelled and its kind kept, every file chooser counted and cancelled,
    // every web address kept and handed to a browser while m_browser holds.
    plat::ui::ModalHooks::Hooks DialogHooks() override
    {
        // Starts from the base fixture's hooks and overrides only these three, so any other hook
        // keeps the base behaviour.
        plat::ui::ModalHooks::Hooks hooks = apptest::ProgramStartTest::DialogHooks();
        hooks.runDialog = [this](QDialog& dialog) {
            // typeid on a polymorphic reference yields the dynamic type. A CGoToDlg therefore
            // records as CGoToDlg rather than QDialog, which the dialog table below compares
            // against.
            m_dialogs.emplace_back(typeid(dialog));
            return int(QDialog::Rejected);
        };
        hooks.chooseFile = [this](const plat::ui::ModalHooks::FileRequest&) -> std::optional<std::string> {
            ++m_fileChoosers;
            // An empty result is a cancelled chooser, so Open never opens anything here.
            return std::nullopt;
        };
        hooks.openUrl = [this](const std::string& address, const std::function<void(bool)>& done) {
            m_opened.push_back(address);
            // done is called at once with the current m_browser. With false, the program reports
            // that no browser started, which AWebLinkWithoutABrowserSaysSo checks.
            done(m_browser);
        };
        return hooks;
    }

    // These accessors dereference m_app and the frame without a check, so they are only for use
    // after a successful StartProgram.
    CMainFrame& Frame() { return *m_app->Frame(); }
    plat::ui::CommandRouter& Router() { return m_app->Router(); }
    plat::ui::CommandActions& Actions() { return *m_app->Actions(); }

    // A new document in its view, active.
    MCOpusDoc* NewDocument()
    {
        // OpenNewDocument may return null, and then nothing is activated. Activating each frame
        // makes the document the active one, which update rules and MCOpusDoc::GetActiveDoc depend
        // on.
        MCOpusDoc* doc = m_app->Template()->OpenNewDocument();
        if (doc) {
            for (MCOpusWnd* frame : m_app->Template()->GetFrames(doc))
                frame->ActivateFrame();
        }
        return doc;
    }

    // Top-level entries without a menu are skipped. Every command reachable through the menu bar's
    // menus is collected.
    std::set<const QAction*> MenuActions()
    {
        std::set<const QAction*> found;
        for (const QAction* top : Frame().menuBar()->actions()) {
            if (top->menu())
                collectMenuActions(top->menu(), found);
        }
        return found;
    }

    // Compares against the title with its mnemonic marker, as in "&File". Returns null when no
    // top-level entry has that exact text.
    QMenu* TopMenu(const QString& title)
    {
        for (QAction* top : Frame().menuBar()->actions()) {
            if (top->text() == title)
                return top->menu();
        }
        return nullptr;
    }

    // The single view name the plug-in view shows, registered through m_views.
    static constexpr plat::Resources::Entry kViewStrings[] = {{9200, "&Score"}};
    plat::Resources::Registration m_views;
    CPluginView m_score;
    // The dynamic type of each dialog run since the last clear, in order.
    std::vector<std::type_index> m_dialogs;
    // How many file choosers were asked for and cancelled.
    int m_fileChoosers = 0;
    // Every address handed to the openUrl hook, in order.
    std::vector<std::string> m_opened;
    // The answer the openUrl hook gives. Tests set it to false to act as if no browser could
    // start.
    bool m_browser = true;
};

// Whether a command can run without a document and with a new, stopped one.
struct Rule {
    // A command id from AppCommandIds, matched against the command table rows.
    uint32_t id;
    // Whether Router().update reports the command enabled right after start-up, with no document
    // open.
    bool withoutDocument;
    // Whether it is enabled once one new, stopped document is active.
    bool withDocument;
};

// One row per command of the table.
constexpr Rule kRules[] = {
    {FileNew, true, true},
    {FileOpen, true, true},
    {FileClose, false, true},
    {FileSave, false, true},
    {FileSaveAs, false, true},
    {SaveAsTemplate, false, true},
    {FilePrint, false, false},  // a view that prints takes it
    {FilePrintSetup, true, true},
    {Exit, true, true},
    // Edited in the active view and document: nothing is selected, undone or copied yet.
    {EditUndo, false, false},
    {EditRedo, false, false},
    {EditCut, false, false},
    {EditCopy, false, false},
    {EditPaste, false, false},
    {EditClear, false, false},
    {SelectEvents, true, true},
    {ClearSelection, true, true},
    {MouseSelectOptions, true, true},
    {UndoHistory, false, true},
    {Properties, true, true},
    {AddStaff, true, true},
    {RemoveStaves, true, true},
    {AddMeasures, true, true},
    {RemoveMeasures, true, true},
    {SystemExclusive, true, true},
    {ChannelMode, true, true},
    {Play, false, true},
    {Stop, false, true},
    {Pause, false, false},  // stopped: nothing to pause or wind
    {Record, false, true},
    {Step, false, true},
    {Rewind, false, false},
    {FastForward, false, false},
    {PreviousMarker, false, true},
    {NextMarker, false, true},
    {GoTo, false, true},
    {PerformanceOptions, false, true},
    {SelectMode, false, true},
    {InsertMode, false, true},
    {HotKeySwitch, false, true},
    {MidiPanic, true, true},
    {DeviceWizard, true, true},
    {FileToolbar, true, true},
    {MusicEditToolbar, true, true},
    {TransportToolbar, true, true},
    {TimeToolbar, true, true},
    {HideAllToolbars, true, true},
    {MusicPalette, true, true},
    {Mixer, true, true},
    {Inspector, true, true},
    {CloseWindow, false, true},
    {CloseAllWindows, false, true},
    {NextWindow, false, true},
    {PreviousWindow, false, true},
    {HelpTopics, true, true},
    {ContextHelp, true, true},
    {Help, true, true},
    {DefaultHelp, true, true},
    {TipOfTheDay, true, true},
    {WebHome, true, true},
    {WebNews, true, true},
    {WebSupport, true, true},
    {WebFree, true, true},
    {About, true, true},
    {SelectModeButton, false, true},
    {InsertModeButton, false, true},
    {HotKeySwitchButton, false, true},
    {PaletteButton, true, true},
    {MixerButton, true, true},
    {InspectorButton, true, true},
    {AppCommandIds::ContextMenu, true, true},
};

// Checks the table alone, without starting the program: unique ids, non-empty texts, and prompts
// that match the program's strings.
TEST(CommandTableTest, EachCommandOnceWithItsPromptInTheProgramsStrings)
{
    std::set<uint32_t> ids;
    for (const Command& command : AppCommandTable::Commands()) {
        // set::insert returns false as .second when the id is already present, so each repeated
        // row fails once.
        EXPECT_TRUE(ids.insert(command.id).second) << "described twice: " << command.id;
        EXPECT_STRNE(command.text, "") << command.id;
        const std::string prompt = command.prompt;
        // Each prompt holds a status-bar text and a tool tip separated by a newline. The tests
        // below split at the first '\n'.
        EXPECT_NE(prompt.find('\n'), std::string::npos) << "a prompt and a tip: " << command.id;
        EXPECT_EQ(AppStrings::text(command.id), prompt) << "no other string has the id " << command.id;
        // A button row has to stand for a command that is itself reached from a menu, not for
        // another button.
        if (command.reach == Reach::button) {
            const Command* target = AppCommandTable::Find(command.standsFor);
            ASSERT_NE(target, nullptr) << command.id;
            EXPECT_EQ(target->reach, Reach::menu) << command.id;
        }
    }
    // These ids are only starting points for entries numbered at run time, such as recent files
    // and windows, so no table row may use them.
    for (const uint32_t id : {FirstRecentFile, FirstView, FirstPreferences, FirstEffect, FirstPalettePage, FirstWindowEntry})
        EXPECT_EQ(ids.count(id), 0u) << "numbered at run time: " << id;
}

// Checks every row in three passes: first its reach and update rule with no document, then its
// rule with a new document, then running it. The transport and closing commands come last because
// they change or end the document.
TEST_F(ProgramCommandsTest, EveryCommandIsWithinReachAndRunsByItsUpdateRule)
{
    // A command missing from kRules stops the test at 604 before rules[] could default-insert an
    // all-false rule for it.
    std::map<uint32_t, Rule> rules;
    for (const Rule& rule : kRules)
        rules.emplace(rule.id, rule);
    // Menus are collected once up front; running commands later in this test doesn't change this
    // set.
    const std::set<const QAction*> onMenus = MenuActions();
    for (const Command& command : AppCommandTable::Commands()) {
        SCOPED_TRACE(command.id);
        ASSERT_EQ(rules.count(command.id), 1u) << "every command has its rule here";
        const QAction* action = Actions().find(command.id);
        ASSERT_NE(action, nullptr);
        const std::string prompt = command.prompt;
        // For a prompt such as "Opens a piece\nOpen", the status tip must be "Opens a piece" and
        // the tool tip "Open".
        EXPECT_EQ(action->statusTip().toStdString(), prompt.substr(0, prompt.find('\n')));
        EXPECT_EQ(action->toolTip().toStdString(), prompt.substr(prompt.find('\n') + 1));
        EXPECT_EQ(action->isCheckable(), command.checkable);
        // A radio command is one whose action belongs to an action group. No other action may be
        // in one.
        EXPECT_EQ(action->actionGroup() != nullptr, command.radio) << "a radio mark";
        EXPECT_EQ(action->shortcuts(), keysOf(command));
        switch (command.reach) {
        case Reach::menu: EXPECT_EQ(onMenus.count(action), 1u) << "on a menu"; break;
        case Reach::button:
            // A button's own action need not be on a menu; only the command it stands for must be.
            EXPECT_EQ(onMenus.count(Actions().find(command.standsFor)), 1u) << "what it stands for is on a menu";
            break;
        case Reach::key:
            EXPECT_FALSE(action->shortcuts().isEmpty());
            // An action with keys but no menu place only fires if it is added to the frame, so it
            // must be among the frame's actions.
            EXPECT_TRUE(Frame().actions().contains(action)) << "its keys work in the frame";
            break;
        // A sent command has no place of its own; what matters is that the command it stands for
        // is reachable by menu or key.
        case Reach::sent: {
            const Command* sender = AppCommandTable::Find(command.standsFor);
            ASSERT_NE(sender, nullptr);
            EXPECT_TRUE(sender->reach == Reach::menu || sender->reach == Reach::key) << "its sender is in reach";
            break;
        }
        }
        // A row with a picture has a toolbar button in the frame found by the command id. Its
        // object name must equal the picture name, and it needs at least the three pictures named
        // below.
        if (command.picture) {
            auto* button = plat::ui::item<MCButton2>(&Frame(), int(command.id));
            ASSERT_NE(button, nullptr) << "a toolbar button";
            EXPECT_EQ(button->objectName(), command.picture);
            EXPECT_GE(button->GetStateCount(), 3) << "up, down and disabled pictures";
        }
        if (command.hotKey) {
            // The hot key is looked up with all three modifier arguments zero. It must produce
            // this command and repeat exactly when the row says so.
            const MCHotKey* key = Frame().HotKeys().Find(unsigned(command.hotKey), 0, 0, 0);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->GetOutput(), command.id);
            EXPECT_EQ(key->GetAllowRepeat() != 0, command.hotKeyRepeats);
        }
        // Asked of the router directly, before any update pass has touched the actions.
        EXPECT_EQ(Router().update(command.id).enabled, rules[command.id].withoutDocument) << "without a document";
    }

    MCOpusDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    Actions().updateAll();
    for (const Command& command : AppCommandTable::Commands()) {
        SCOPED_TRACE(command.id);
        EXPECT_EQ(Router().update(command.id).enabled, rules[command.id].withDocument) << "with a document";
        EXPECT_EQ(Actions().find(command.id)->isEnabled(), rules[command.id].withDocument) << "after an update pass";
    }

    // What each command opens; the dialogs are turned down.
    const std::map<uint32_t, std::type_index> dialogs = {
        {FileNew, typeid(CNewMusicDlg)},
        {FileSave, typeid(MCSaveDialog)},
        {FileSaveAs, typeid(MCSaveDialog)},
        {SaveAsTemplate, typeid(CSaveTemplateDlg)},
        {SelectEvents, typeid(CSelectEventsDlg)},
        {MouseSelectOptions, typeid(CMouseSelectDlg)},
        {UndoHistory, typeid(CUndoHistoryDlg)},
        {AddStaff, typeid(CAddStaffDlg)},
        {RemoveStaves, typeid(CRemoveStavesDlg)},
        {AddMeasures, typeid(CAddMeasuresDlg)},
        {RemoveMeasures, typeid(CRemoveMeasuresDlg)},
        {SystemExclusive, typeid(CSysExDlg)},
        {ChannelMode, typeid(CChanModeDlg)},
        {GoTo, typeid(CGoToDlg)},
        {PerformanceOptions, typeid(CPerformanceOptionsDlg)},
        {TipOfTheDay, typeid(TipDialog)},
        {DeviceWizard, typeid(MCDeviceWizard)},
        {FilePrintSetup, typeid(QPageSetupDialog)},
    };
    // These end the document or the program, or play: they run last.
    const std::set<uint32_t> last = {FileClose, CloseWindow, CloseAllWindows, Exit, Play, Stop, Pause, Record,
                                     Step, Rewind, FastForward, PreviousMarker, NextMarker};
    // Runs every other command in table order with the document still open. A command that opens a
    // dialog finds it rejected by the hook.
    for (const Command& command : AppCommandTable::Commands()) {
        if (last.count(command.id))
            continue;
        SCOPED_TRACE(command.id);
        // The context menu command is run with the frame's client area focused.
        if (command.id == AppCommandIds::ContextMenu)
            Frame().Client()->setFocus();
        // Cleared before each command so that only the dialogs this one command opened are
        // counted.
        m_dialogs.clear();
        const bool enabled = Router().update(command.id).enabled;
        // execute reports whether the command ran, and this must equal the state update gave just
        // before.
        EXPECT_EQ(Router().execute(command.id), enabled) << "a command runs exactly when it is enabled";
        const auto dialog = dialogs.find(command.id);
        if (dialog != dialogs.end()) {
            ASSERT_EQ(m_dialogs.size(), 1u);
            EXPECT_EQ(m_dialogs[0], dialog->second);
        } else {
            EXPECT_TRUE(m_dialogs.empty());
        }
    }
    // The edit mode is the program's, not the document's: back to selecting.
    EXPECT_TRUE(Router().execute(SelectMode));
    // Only Open asks for a file, and it is run once in the loop above.
    EXPECT_EQ(m_fileChoosers, 1) << "Open asks for a file";
    // WebHome, WebNews, WebSupport and WebFree each hand over one address.
    EXPECT_EQ(m_opened.size(), 4u) << "the four web links";

    // Each transport command reaches the document as its state: from a stopped piece, or
    // while it plays for those that act on a running piece.
    std::vector<long> heard;
    // Records every hint the document sends its views. The connection is held in view for the rest
    // of the test.
    const plat::Connection view = doc->AddView([&](long hint, SCBase*) { heard.push_back(hint); });
    // Each transport command must be enabled and run. Pumping the program's message loop
    // afterwards delivers the hints it posted before they are checked.
    const auto run = [&](uint32_t id) {
        heard.clear();
        EXPECT_TRUE(Router().update(id).enabled) << id;
        EXPECT_TRUE(Router().execute(id)) << id;
        plat::MessageLoop::current().pump();
    };
    const auto heardCode = [&](long code) { return std::find(heard.begin(), heard.end(), code) != heard.end(); };
    // A stop ends on the device's thread: wait until the piece has stopped.
    const auto stop = [&] {
        run(Stop);
        EXPECT_TRUE(heardCode(3300));
        QElapsedTimer clock;
        clock.start();
        const CSequence* sequence = doc->GetSequence();
        while ((!sequence->TestState(CSequence::stateStopped) || sequence->TestState(CSequence::stateStopping)) &&
               clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            plat::MessageLoop::current().pump();
        }
        // An ASSERT inside this lambda ends only the lambda, so the transport loop still goes on
        // to its next command.
        ASSERT_TRUE(sequence->TestState(CSequence::stateStopped));
    };
    struct Transport {
        uint32_t id;
        long code;
        bool playing;
    };
    // Each entry pairs a command with the hint code it must produce. Pause, Rewind and FastForward
    // are only enabled while playing (see kRules), so Play runs first for them. Every entry ends
    // with a full stop.
    for (const Transport& t : {Transport{Play, 3302, false}, Transport{Record, 3304, false},
                               Transport{PreviousMarker, 3306, false}, Transport{NextMarker, 3305, false},
                               Transport{Pause, 3301, true}, Transport{Rewind, 3308, true},
                               Transport{FastForward, 3307, true}, Transport{Step, 3303, false}}) {
        SCOPED_TRACE(t.id);
        if (t.playing)
            run(Play);
        run(t.id);
        EXPECT_TRUE(heardCode(t.code));
        stop();
    }

    // With the single document open, CloseWindow closes it, and then there is no window for
    // CloseAllWindows to close.
    EXPECT_TRUE(Router().execute(CloseWindow));
    EXPECT_TRUE(m_app->Template()->GetDocuments().empty());
    EXPECT_FALSE(Router().update(CloseAllWindows).enabled);
    NewDocument();
    NewDocument();
    // Closes both new documents in one command.
    EXPECT_TRUE(Router().execute(CloseAllWindows));
    EXPECT_TRUE(m_app->Template()->GetDocuments().empty());
    NewDocument();
    EXPECT_TRUE(Router().execute(FileClose));
    EXPECT_TRUE(m_app->Template()->GetDocuments().empty());
    // Exit ends the program, and its frame is then hidden.
    EXPECT_TRUE(Router().execute(Exit));
    EXPECT_FALSE(Frame().isVisible());
}

// Checks the order of the top-level menus and the fixed items that the views' own menus rely on,
// then makes sure that no two items in one menu share a mnemonic.
TEST_F(ProgramCommandsTest, MenusKeepThePlacesOfThePlugInsMenus)
{
    QStringList titles;
    for (const QAction* top : Frame().menuBar()->actions())
        titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Music", "&Actions", "T&ransport", "&Tools", "&Window", "&Help"}))
        << "a view's own \"&View\" menu comes right after \"&Edit\"";
    // A null menu yields an empty list, so the lambda returns null for a missing top menu as well
    // as for a missing submenu.
    const auto submenu = [](QMenu* menu, const QString& title) -> QMenu* {
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->menu() && action->text() == title)
                return action->menu();
        }
        return nullptr;
    };
    QMenu* palette = submenu(TopMenu("&Music"), "&Palette");
    ASSERT_NE(palette, nullptr);
    // Checked first, because QList::last on an empty list is undefined.
    ASSERT_FALSE(palette->actions().isEmpty()) << "its last item is the builder's to replace";
    EXPECT_TRUE(palette->actions().last()->isSeparator());
    // The preference categories are there from the start, with no document open.
    QMenu* preferences = submenu(TopMenu("&Tools"), "&Preferences");
    ASSERT_NE(preferences, nullptr);
    QStringList categories;
    for (const QAction* action : preferences->actions())
        categories << action->text();
    EXPECT_EQ(categories, (QStringList{"General...", "Sequencer..."}));
    ASSERT_EQ(preferences->actions().size(), 2);
    // The two categories are the actions of FirstPreferences and FirstPreferences + 1, in that
    // order.
    EXPECT_EQ(preferences->actions()[0], Actions().find(FirstPreferences));
    EXPECT_EQ(preferences->actions()[1], Actions().find(FirstPreferences + 1));
    ASSERT_NE(TopMenu("&Tools"), nullptr);
    EXPECT_TRUE(TopMenu("&Tools")->actions().last()->isSeparator()) << "the views replace it";

    // No two items of one menu share a mnemonic.
    std::function<void(const QMenu*)> check = [&](const QMenu* menu) {
        // Each menu gets its own map, and submenus are checked separately. "&File" takes the key
        // 'f', so "&Find" on the same menu would fail against it.
        std::map<QChar, QString> mnemonics;
        for (const QAction* action : menu->actions()) {
            const QString text = action->text();
            const qsizetype amp = text.indexOf('&');
            // An '&' at the very end of a text names no mnemonic and is skipped.
            if (amp >= 0 && amp + 1 < text.size()) {
                const auto [it, added] = mnemonics.emplace(text[amp + 1].toLower(), text);
                EXPECT_TRUE(added) << menu->title().toStdString() << ": " << text.toStdString() << " and "
                                   << it->second.toStdString();
            }
            if (action->menu())
                check(action->menu());
        }
    };
    for (const QAction* top : Frame().menuBar()->actions())
        check(top->menu());
}

// Opens each non-empty top menu under its title with a document open. It saves a picture of the
// frame with the menu drawn in, and checks that each visible item's text fits its row.
TEST_F(ProgramCommandsTest, ScreenshotsOfEveryMenu)
{
    NewDocument();
    // A fixed frame size keeps the menu bar layout, and so the pictures, the same from run to run.
    Frame().resize(1000, 700);
    QCoreApplication::processEvents();
    for (QAction* top : Frame().menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu || menu->isEmpty())
            continue;
        // The menu opens at the bottom-left corner of its title, mapped from menu-bar to frame to
        // global coordinates.
        const QRect item = Frame().menuBar()->actionGeometry(top);
        const QPoint at = Frame().menuBar()->mapTo(&Frame(), item.bottomLeft());
        menu->popup(Frame().mapToGlobal(at));
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu->isVisible()) << top->text().toStdString();
        // The frame with the menu drawn where it opened.
        QPixmap shot = Frame().grab();
        QPainter painter(&shot);
        painter.drawPixmap(Frame().mapFromGlobal(menu->pos()), menu->grab());
        painter.end();
        // "&File" becomes "file", giving menu-file.png in QUAVIX_SCREENSHOT_DIR.
        QString name = top->text().remove('&').toLower();
        std::filesystem::create_directories(QUAVIX_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(QUAVIX_SCREENSHOT_DIR) + "/menu-" + name + ".png"));
        // Every item's text fits the menu.
        const QFontMetrics metrics(menu->font());
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QRect geometry = menu->actionGeometry(const_cast<QAction*>(action));
            QString text = action->text();
            text.remove('&');
            // Only the text before the tab is measured, leaving out the shortcut column. It must
            // be narrower than the item's whole row.
            EXPECT_LT(metrics.horizontalAdvance(text.section('\t', 0, 0)), geometry.width())
                << text.toStdString();
        }
        menu->hide();
    }
}

// With hot keys on and the document's view focused, single key presses reach their commands: O, X
// and G each open their one dialog.
TEST_F(ProgramCommandsTest, HotKeysOAndXOpenTheirDialogs)
{
    MCOpusDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Enable takes an int flag here: 1 turns hot keys on and, at 858, 0 turns them off.
    Frame().HotKeys().Enable(1);
    QWidget* view = m_app->Template()->GetFrames(doc).front()->widget();
    view->setFocus();
    for (const auto& [key, dialog] :
         {std::pair{Qt::Key_O, std::type_index(typeid(CPerformanceOptionsDlg))},
          std::pair{Qt::Key_X, std::type_index(typeid(CSysExDlg))}, std::pair{Qt::Key_G, std::type_index(typeid(CGoToDlg))}}) {
        m_dialogs.clear();
        QTest::keyClick(view, key);
        ASSERT_EQ(m_dialogs.size(), 1u) << key;
        EXPECT_EQ(m_dialogs[0], dialog) << key;
    }
    // Switched off, the keys are the view's.
    Frame().HotKeys().Enable(0);
    m_dialogs.clear();
    QTest::keyClick(view, Qt::Key_O);
    EXPECT_TRUE(m_dialogs.empty());
}

// The LOOP button on the transport bar shows whether the sequence loops, and a click on it opens
// the performance options without changing that mark.
TEST_F(ProgramCommandsTest, PerformanceOptionsCanRunAndItsLoopButtonShowsTheLoop)
{
    EXPECT_FALSE(Router().update(PerformanceOptions).enabled) << "no document";
    MCOpusDoc* doc = NewDocument();
    CTransportBar& bar = *Frame().TransportBar();
    MCButton2* loop = bar.Button(PerformanceOptions);
    Actions().updateAll();
    EXPECT_TRUE(loop->isEnabled());
    // With the loop region off, the button is enabled and shows state 0.
    EXPECT_EQ(loop->GetButtonState(), 0);

    doc->GetSequence()->EnableLoopRegion(1);
    Actions().updateAll();
    EXPECT_TRUE(Actions().find(PerformanceOptions)->isChecked()) << "the loop mark";
    EXPECT_EQ(loop->GetButtonState(), 1) << "LOOP shows the loop";
    m_dialogs.clear();
    // A real mouse click goes through the button and the router to the dialog hook.
    QTest::mouseClick(loop, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.size(), 1u) << "LOOP opens the options";
    EXPECT_EQ(m_dialogs[0], std::type_index(typeid(CPerformanceOptionsDlg)));
    EXPECT_EQ(loop->GetButtonState(), 1) << "a click does not change the mark";

    doc->GetSequence()->EnableLoopRegion(0);
    Actions().updateAll();
    EXPECT_EQ(loop->GetButtonState(), 0);
    // Playing: the options wait.
    doc->GetSequence()->AddState(0x10);
    EXPECT_FALSE(Router().update(PerformanceOptions).enabled);
    doc->GetSequence()->ClearState(0x10);
}

// The undo item takes its text from whichever target answers its update, and it returns to the
// plain "&Undo" once no document is active.
TEST_F(ProgramCommandsTest, UndoAndRedoNameTheirStepAndForgetItWithTheDocument)
{
    QAction* undo = Actions().find(EditUndo);
    Actions().updateAll();
    EXPECT_EQ(undo->text(), "&Undo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(Actions().find(EditRedo)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    // A document that names its step: the item takes the name while the document is active.
    MCOpusDoc* doc = NewDocument();
    // Answers only the update of EditUndo, and only while MCOpusDoc::GetActiveDoc returns a
    // document. Every other id, and every command run, falls through as unhandled.
    struct Document : plat::ui::CommandTarget {
        bool onCommand(uint32_t) override { return false; }
        bool onUpdateCommand(uint32_t id, plat::ui::CommandState& state) override
        {
            if (id != AppCommandIds::EditUndo || !MCOpusDoc::GetActiveDoc())
                return false;
            state.text = "&Undo Add Note";
            return true;
        }
    } document;
    // The router keeps only a pointer to the local object, so it is set back to null at 920 before
    // the object goes out of scope.
    Router().setTarget(plat::ui::CommandRouter::Link::document, &document);
    Actions().updateAll();
    EXPECT_EQ(undo->text(), "&Undo Add Note");
    EXPECT_TRUE(undo->isEnabled());
    // With the document closed, GetActiveDoc returns null, so the local target declines and the
    // default text and state come back.
    m_app->Template()->CloseDocument(doc);
    Actions().updateAll();
    Router().setTarget(plat::ui::CommandRouter::Link::document, nullptr);
    EXPECT_EQ(undo->text(), "&Undo") << "no document, no step to name";
    EXPECT_FALSE(undo->isEnabled());
}

// Help Topics and Context Help always report the noHelpFile string. Plain Help reports it when the
// focus has no context, and otherwise shows the focused toolbar's context in the status bar.
TEST_F(ProgramCommandsTest, HelpSaysThatNoHelpFileShipsUnlessTheFocusHasAContext)
{
    // Help Topics, Context Help and help with no context all say so plainly.
    const std::string noHelp = AppStrings::text(AppStrings::noHelpFile);
    ASSERT_FALSE(noHelp.empty());
    const QMenu* help = TopMenu("&Help");
    ASSERT_NE(help, nullptr);
    Actions().updateAll();
    for (const uint32_t id : {HelpTopics, ContextHelp}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(help->actions().contains(Actions().find(id))) << "on the Help menu";
        // Each trigger must add exactly one prompt, and that prompt must be the noHelpFile text.
        const size_t before = m_prompts.Texts().size();
        Actions().find(id)->trigger();
        ASSERT_EQ(m_prompts.Texts().size(), before + 1);
        EXPECT_EQ(m_prompts.Texts().back(), noHelp);
    }
    EXPECT_EQ(Actions().find(Help)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(Actions().find(ContextHelp)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // The frame is made active and its client area focused so that Help judges the document area's
    // context.
    QApplication::setActiveWindow(&Frame());
    Frame().Client()->setFocus();
    size_t before = m_prompts.Texts().size();
    Actions().find(Help)->trigger();
    ASSERT_EQ(m_prompts.Texts().size(), before + 1) << "the document area has no help context";
    EXPECT_EQ(m_prompts.Texts().back(), noHelp);

    // A toolbar button with the focus: its bar's context shows in the status bar.
    MCButton2* open = plat::ui::item<MCButton2>(&Frame(), int(FileOpen));
    ASSERT_NE(open, nullptr);
    open->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), open);
    before = m_prompts.Texts().size();
    Actions().find(Help)->trigger();
    EXPECT_EQ(m_prompts.Texts().size(), before);
    EXPECT_EQ(Frame().statusBar()->currentMessage(), "File");
}

// Runs the real page setup dialog twice through a hook, to show that the orientation chosen the
// first time is kept in the program's printer and shown on the next opening.
TEST_F(ProgramCommandsTest, PrintSetupKeepsTheChosenPageForTheNextTime)
{
    const QMenu* file = TopMenu("&File");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(Actions().find(FilePrintSetup)));
    // The real dialog runs: landscape is clicked and the dialog accepted; then it is opened
    // again and only looked at.
    std::vector<bool> shownLandscape;
    // When true, the hook clicks Landscape before accepting. When false, it only looks and
    // accepts.
    bool choose = true;
    plat::ui::ModalHooks::Hooks hooks;
    // These hooks replace the fixture's own for the scope below, so the real dialog runs instead
    // of being rejected.
    hooks.runDialog = [&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<QPageSetupDialog*>(&dialog), nullptr);
        QRadioButton* landscape = nullptr;
        for (QRadioButton* button : dialog.findChildren<QRadioButton*>()) {
            if (button->text().remove('&') == "Landscape")
                landscape = button;
        }
        // A zero timer with the dialog as context fires only once exec's event loop is running.
        // landscape is captured by value because the hook returns before the timer fires.
        QTimer::singleShot(0, &dialog, [&, landscape] {
            shownLandscape.push_back(landscape && landscape->isChecked());
            if (choose && landscape)
                landscape->click();
            dialog.accept();
        });
        // The dialog's own exec runs, so its result is whatever accept() set in the timer.
        return dialog.exec();
    };
    plat::ui::ModalHooks::Scoped scope(hooks);
    ASSERT_TRUE(Router().execute(FilePrintSetup));
    EXPECT_EQ(m_app->Printer().pageLayout().orientation(), QPageLayout::Landscape);
    choose = false;
    ASSERT_TRUE(Router().execute(FilePrintSetup));
    // false means the first opening didn't show Landscape checked; true means the second did,
    // after the first one chose it.
    EXPECT_EQ(shownLandscape, (std::vector<bool>{false, true})) << "the second opening shows what was chosen";
    EXPECT_EQ(m_app->Printer().pageLayout().orientation(), QPageLayout::Landscape);
}

// With m_browser false, the openUrl hook reports failure, and the program tells the user the
// address in a warning. With a browser, nothing is said.
TEST_F(ProgramCommandsTest, AWebLinkWithoutABrowserSaysSo)
{
    m_browser = false;
    m_prompts.Clear();
    ASSERT_TRUE(Router().execute(WebSupport));
    // The warning quotes the very address that was handed over, m_opened[0].
    ASSERT_EQ(m_opened.size(), 1u);
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0], "No web browser could be started to show " + m_opened[0] +
                                        ".  Please open the address in a web browser yourself.");
    EXPECT_EQ(m_prompts.Icons()[0], plat::UserPrompt::Icon::warning);
    // Set back so the WebHome run that follows opens quietly.
    m_browser = true;
    m_prompts.Clear();
    ASSERT_TRUE(Router().execute(WebHome));
    EXPECT_TRUE(m_prompts.Texts().empty()) << "opened: nothing to say";
}

}  // namespace

namespace {

// Each preference command opens the sheet of its category. Accepting the general sheet with no
// background picture must drop the frame's picture at once.
TEST_F(ProgramCommandsTest, EachPreferenceCommandOpensItsSheetWhoseOkTheFrameHearsAtOnce)
{
    std::vector<int> categories;
    plat::ui::ModalHooks::Hooks hooks;
    // Any other dialog and every non-general sheet is rejected. Only category 0 is changed and
    // accepted, through the sheet's own OK command, and that sheet's result is returned.
    hooks.runDialog = [&](QDialog& dialog) {
        auto* sheet = dynamic_cast<CPrefsWnd*>(&dialog);
        if (!sheet)
            return int(QDialog::Rejected);
        categories.push_back(sheet->GetCategory());
        if (sheet->GetCategory() != 0)
            return int(QDialog::Rejected);
        // The general sheet: no background picture.
        EXPECT_TRUE(sheet->setActivePage(1));
        auto* images = plat::ui::item<QListWidget>(sheet->page(1), CPrefsPgWorkspace::kImages);
        EXPECT_NE(images, nullptr);
        images->setCurrentRow(0);
        sheet->OnCommand(CPrefsWnd::kOk);
        return sheet->result();
    };
    const plat::ui::ModalHooks::Scoped scoped(hooks);
    // A background is loaded first, so the test can see the frame give it up.
    Frame().Client()->LoadBackground();
    ASSERT_NE(Frame().Client()->Background(), nullptr);
    // Sequencer runs before General, so the recorded categories come out as {1, 0}.
    for (const uint32_t id : {FirstPreferences + 1, FirstPreferences}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Router().update(id).enabled) << "with no document open";
        EXPECT_TRUE(Router().execute(id));
    }
    EXPECT_EQ(categories, (std::vector<int>{1, 0}));
    EXPECT_EQ(LoadIntPreference("Settings\\Background", "Image", 0), -1);
    EXPECT_EQ(Frame().Client()->Background(), nullptr) << "the frame took the new picture at once";
}

// The user types a transposition into the inspector and, without applying it, saves or closes
// the piece in each of the ways the program offers: the file holds the change. A value that
// does not validate is reported, and the piece is neither saved nor closed without it.
TEST_F(ProgramCommandsTest, AChangeTypedIntoTheInspectorIsSavedWithThePiece)
{
    // One way of saving or closing the piece, named for the trace, with its action and whether it
    // closes the piece.
    struct Way {
        const char* name;
        std::function<void(MCOpusDoc& doc)> run;
        // Whether the piece closes, asking first to save its changes.
        bool closes;
    };
    // Builds a way that runs one command through the router for the captured id, ignoring the
    // document it is given.
    const auto execute = [this](uint32_t id) { return [this, id](MCOpusDoc&) { EXPECT_TRUE(Router().execute(id)); }; };
    const std::vector<Way> ways = {
        {"File > Save", execute(FileSave), false},
        {"File > Save As", execute(FileSaveAs), false},
        {"File > Close", execute(FileClose), true},
        {"Window > Close", execute(CloseWindow), true},
        {"Window > Close All", execute(CloseAllWindows), true},
        {"its window's close button",
         [this](MCOpusDoc& doc) { m_app->Template()->GetFrames(&doc).front()->close(); }, true},
        // Quitting ends the program: it comes last.
        {"File > Exit", execute(Exit), true},
    };
    // While this test runs, the save dialog always accepts the name it is given and chooses the
    // native format. The previous dialog is put back at the end.
    const MCOpusDoc::SaveDialog previousDialog = MCOpusDoc::SetSaveDialog([](std::string&, int& format, int) {
        format = MCOpusHeader::formatNative;
        return true;
    });
    // Reads the transposition of staff track 1. It gives -1000 when the staff or its data is
    // missing, a value that can match neither 0 nor 5.
    const auto transposition = [](MCOpusDoc& doc) {
        auto* staff = doc.GetBaseEvent()->GetConductor()->GetTrack(ECConductor::staffTrack, 1, 0);
        auto* data = staff ? plat::dynamicDowncast<DCsqStaff>(staff->GetData(0, 1)) : nullptr;
        return data ? int(data->GetTrackTransposition()) : -1000;
    };
    int step = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way works on its own file, piece1.kvd through piece7.kvd, so no result carries over
        // from an earlier way.
        const std::string path = File("piece" + std::to_string(++step) + ".kvd");
        ASSERT_NO_FATAL_FAILURE(WriteNativePiece(path, 1, 4));
        MCOpusDoc* doc = m_app->OpenFile(path);
        ASSERT_NE(doc, nullptr);
        // The selection the opened piece starts with comes first; then the user picks the staff.
        plat::MessageLoop::current().pump();
        auto* select = new SCSelection(SCSelection::kReplace, doc->GetBaseEvent()->GetConductor()->GetTrack(1, 1, 0));
        select->SetSynchronous(1);
        select->Apply(doc->GetBaseEvent());
        plat::MessageLoop::current().pump();
        auto* inspector = dynamic_cast<CPropertiesWnd*>(Frame().ToolWindow(CMainFrame::kInspector));
        ASSERT_NE(inspector, nullptr);
        inspector->show();
        // The inspector only shows pages once something is selected.
        ASSERT_EQ(inspector->GetShownState(), CPropertiesWnd::kShowingPages);
        CInspector* sheet = inspector->GetInspector();
        sheet->SetActivePageChoice("&Performance");
        auto* halfSteps = plat::ui::item<QLineEdit>(sheet->ActivePage(), PCsqStaffPerform::IDC_HALF_STEPS);
        ASSERT_NE(halfSteps, nullptr);
        // Types as a user would: focus, select all, erase, then key the text in. Nothing is
        // applied, so the value lives only in the edit field.
        const auto type = [halfSteps](const QString& text) {
            halfSteps->setFocus();
            halfSteps->selectAll();
            QTest::keyClick(halfSteps, Qt::Key_Backspace);
            QTest::keyClicks(halfSteps, text);
        };

        // Out of range: said so, and the piece stays as it was, open.
        type("300");
        m_prompts.Clear();
        way.run(*doc);
        plat::MessageLoop::current().pump();
        // Exactly one prompt, the validation message, and never the save question.
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        EXPECT_EQ(m_prompts.Texts()[0].find("Save changes"), std::string::npos) << m_prompts.Texts()[0];
        // The piece stays open and unmodified with its old transposition of 0.
        ASSERT_EQ(m_app->Template()->GetDocuments(), std::vector<MCOpusDoc*>{doc});
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(transposition(*doc), 0);
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_EQ(halfSteps->text(), "300") << "the user can put it right";

        type("5");
        m_prompts.Clear();
        // Set beforehand, so the save question that the closing ways ask is answered yes.
        m_prompts.Answer(plat::UserPrompt::Answer::yes);
        way.run(*doc);
        plat::MessageLoop::current().pump();
        // A few rounds of events and deferred deletes let closed frames and documents be deleted
        // before the documents are counted.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (way.closes) {
            ASSERT_EQ(m_prompts.Texts().size(), 1u);
            EXPECT_NE(m_prompts.Texts()[0].find("Save changes"), std::string::npos) << m_prompts.Texts()[0];
            EXPECT_TRUE(m_app->Template()->GetDocuments().empty());
        } else {
            EXPECT_TRUE(m_prompts.Texts().empty());
            EXPECT_EQ(transposition(*doc), 5);
            EXPECT_FALSE(doc->IsModified()) << "saved";
            // Ways that don't close the piece close it here, so the next way starts with no
            // document open.
            m_app->Template()->CloseDocument(doc);
        }
        // A separate document opened from the file shows what was actually written to disk,
        // whichever way saved it.
        MCOpusDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(path));
        EXPECT_EQ(transposition(saved), 5);
        saved.OnCloseDocument();
    }
    // Exit, the last way, has ended the program, so its frame is no longer visible.
    EXPECT_FALSE(Frame().isVisible());
    MCOpusDoc::SetSaveDialog(previousDialog);
}

}  // namespace

/*
 * Tests the document frames: which view a new document opens in, what activating and closing
 * frames does to the active document, how a view's menu and the plug-in lists join the menu bar,
 * the messages for files that cannot be read, opening a template, and documents with no view at
 * all. Each test builds documents through the fixture's template inside the main frame, then
 * checks the frames, menu actions and router state that result. Tests that take the view plug-ins
 * m_score and m_roll out of the registry put them back or end before more frames are made.
 * FrameHelpTest checks help lookup and default placement on the plain FrameTest fixture.
 */
#include "app/tests/AppTestSupport.h"

#include "interface/document/CPluginMusic.h"
#include "interface/document/CPluginPrefs.h"
#include "interface/document/DocumentStrings.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/prefs/Preferences.h"
#include "sequencer/data/DCsqTrack.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/model/ECText.h"
#include "notabase/model/EventTypes.h"

#include "app/frame/CClientWnd.h"

#include <QMenuBar>
#include <QTest>

namespace {

using apptest::FrameTest;
using apptest::ViewA;
using apptest::ViewB;

// The plug-in menus' items are the program's one action per command id.
using DocumentFrameTest = apptest::CommandFrameTest;

// Palette pages of the tests.
class NotesPage : public plat::Object {
    // The dynamic-creation macros give each page class the classObject that the CPluginMusic
    // registrations below are built from.
    PLAT_DECLARE_DYNCREATE(NotesPage)
};
PLAT_IMPLEMENT_DYNCREATE(NotesPage, plat::Object)
class RestsPage : public plat::Object {
    PLAT_DECLARE_DYNCREATE(RestsPage)
};
PLAT_IMPLEMENT_DYNCREATE(RestsPage, plat::Object)

TEST_F(DocumentFrameTest, TheDefaultViewIsTheFirstMarkedVisible)
{
    // Nothing marked: the first registered view, and later documents keep what was used.
    MCOpusDoc* first = NewDocument();
    ASSERT_NE(first, nullptr);
    // Nothing is marked visible yet, so the first document gets 38630, the id the Score view's
    // frame carries elsewhere in these tests.
    EXPECT_EQ(m_template->GetFrames(first).front()->GetViewID(), 38630u);
    // Marking the Piano Roll visible makes the next new document open in it, id 38631.
    SaveIntPreference("\\PlugIns\\Views\\&Piano Roll", "Visible", 1);
    MCOpusDoc* second = NewDocument();
    EXPECT_EQ(m_template->GetFrames(second).front()->GetViewID(), 38631u);
    SaveIntPreference("\\PlugIns\\Views\\&Piano Roll", "Visible", 0);
    // Unmarking it does not switch back: the frame and view classes last used are kept for later
    // documents.
    MCOpusDoc* third = NewDocument();
    EXPECT_EQ(m_template->GetFrames(third).front()->GetViewID(), 38631u) << "the classes last used";
    // The title is the document's numbered Untitled name followed by the view's name, here the
    // third new document.
    EXPECT_EQ(m_template->GetFrames(third).front()->windowTitle(), "Untitled3 - Piano Roll");
}

TEST_F(DocumentFrameTest, FirstActivationUpdatesTheViewsOnceAndSetsTheActiveDocument)
{
    MCOpusDoc* doc = NewDocument();
    MCOpusWnd* frame = m_template->GetFrames(doc).front();
    auto* view = dynamic_cast<ViewA*>(frame->widget());
    ASSERT_NE(view, nullptr);
    // Creating the frame has already updated its view once; the explicit activation that follows
    // must not update it again.
    EXPECT_EQ(view->updates, 1);
    frame->ActivateFrame();
    EXPECT_EQ(view->updates, 1);
    // FrameOf walks from the view widget back to the frame that holds it.
    EXPECT_EQ(MCOpusWnd::FrameOf(view), frame);
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), doc);
    EXPECT_EQ(frame->GetPerformance(), doc->GetBaseEvent());
    MCOpusDoc* other = NewDocument();
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), other);
    // Activating an older frame makes its document the active one again, even though a newer
    // document was made after it.
    frame->ActivateFrame();
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), doc);
}

TEST_F(DocumentFrameTest, ClosingHidesWhileAnotherFrameShowsTheDocument)
{
    MCOpusDoc* doc = NewDocument();
    MCOpusWnd* score = m_template->GetFrames(doc).front();
    // A second frame on the same document, with a different view, is made so that closing one
    // frame still leaves a visible one.
    MCOpusWnd* roll = m_template->CreateNewFrameClass(doc, score, &MCOpusWnd::classObject, &ViewB::classObject);
    roll->ActivateFrame();
    score->close();
    EXPECT_FALSE(score->isVisible()) << "hidden";
    EXPECT_EQ(m_template->GetDocuments().size(), 1u) << "the document stays open";
    // The hidden frame is still found as the document's Score frame, so it can be shown again
    // rather than rebuilt.
    EXPECT_EQ(m_template->GetViewFrame(doc, 38630), score);
    roll->close();
    // Once no visible frame shows the document, closing closes the document too, and no document
    // is active any longer.
    EXPECT_TRUE(m_template->GetDocuments().empty()) << "the last visible frame closes the document";
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), nullptr);
}

TEST_F(DocumentFrameTest, TheViewMenuReplacesTheMenuBarsViewOrFollowsEdit)
{
    // The menu bar is cleared and rebuilt with no View menu, so the view's menu has to place
    // itself after Edit.
    m_frame->menuBar()->clear();
    m_frame->menuBar()->addMenu("&File");
    m_frame->menuBar()->addMenu(QString::fromStdString(DocumentStrings::text(DocumentStrings::menuEdit)));
    m_frame->menuBar()->addMenu("&Help");
    const plat::ui::MenuResources::Menu menus[] = {{9100, {{9150, "Show &Staff Names", {}}}}};
    // The registration stays in effect only while this object lives, that is, for the rest of this
    // test.
    plat::ui::MenuResources::Registration registration("AppTestViews", menus);
    NewDocument();
    QStringList titles;
    for (QAction* action : m_frame->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
    QMenu* view = m_frame->menuBar()->actions()[2]->menu();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->actions().size(), 1);
    EXPECT_EQ(view->actions()[0]->text(), "Show &Staff Names");
    // The menu item is the registry's own action for command 9150, not a copy, so enabling and
    // running it go through the command registry.
    EXPECT_EQ(view->actions()[0], m_actions->find(9150)) << "the registry's action";
    // A second frame of the same view replaces it rather than adding another.
    NewDocument();
    // A second frame of the same view swaps its menu in place, so the bar still holds four menus.
    EXPECT_EQ(m_frame->menuBar()->actions().size(), 4);
}

TEST_F(DocumentFrameTest, AViewsMenuJoinsTheProgramsViewMenuWithoutTakingItsItems)
{
    // The view shows the staff names, and the Mixer the program's own menu shows already.
    const plat::ui::MenuResources::Menu menus[] = {{9100, {{9150, "Show &Staff Names", {}}, {33241, "&Mixer", {}}}}};
    plat::ui::MenuResources::Registration registration("AppTestViews", menus);
    const QString viewTitle = QString::fromStdString(DocumentStrings::text(DocumentStrings::menuView));
    auto viewMenu = [&]() -> QMenu* {
        QMenu* found = nullptr;
        for (QAction* action : m_frame->menuBar()->actions()) {
            if (action->text() == viewTitle) {
                EXPECT_EQ(found, nullptr) << "one View menu";
                found = action->menu();
            }
        }
        return found;
    };
    auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QString("-") : action->text());
        return list.join('|').toStdString();
    };
    QMenu* programs = viewMenu();
    ASSERT_NE(programs, nullptr);
    const std::string own = texts(programs);
    // The program's own Mixer item carries different text from the registered one, so finding it
    // shows the merged menu kept the program's item.
    ASSERT_NE(own.find("Mi&xer"), std::string::npos);
    // Expected merged order: the view's own items, a separator, then the program's items
    // unchanged, with the view's duplicate Mixer item left out.
    const std::string withView = "Show &Staff Names|-|" + own;

    MCOpusDoc* first = NewDocument();
    // The program's existing View menu object is reused, not replaced by a second one.
    EXPECT_EQ(viewMenu(), programs);
    EXPECT_EQ(texts(programs), withView);
    NewDocument();
    EXPECT_EQ(texts(programs), withView) << "not twice";

    // A frame of no view takes the view's items out and leaves the program's.
    CPluginView::RemovePlugin(&m_score);
    CPluginView::RemovePlugin(&m_roll);
    // A separate template on the same MDI area, with no view plug-ins registered, gives a frame
    // that has no view.
    MCOpusTemplate bare(131, nullptr, nullptr);
    bare.SetMdiArea(m_frame->Client());
    MCOpusDoc* plain = bare.OpenNewDocument();
    ASSERT_NE(plain, nullptr);
    bare.GetFrames(plain).front()->ActivateFrame();
    // Pending deferred deletions are run so that menu items queued for deletion are really gone
    // before the menu is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewMenu(), programs);
    EXPECT_EQ(texts(programs), own);
    CPluginView::AddPlugin(&m_score);
    CPluginView::AddPlugin(&m_roll);
    MCOpusWnd* firstFrame = m_template->GetFrames(first).front();
    firstFrame->ActivateFrame();
    // Reactivating a frame that has a view must bring the view's items back into the program's
    // menu.
    EXPECT_EQ(m_frame->Client()->activeSubWindow(), firstFrame);
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), first);
    EXPECT_EQ(texts(programs), withView);
    // The plain document is closed through its own template before that template goes out of
    // scope.
    bare.CloseDocument(plain);
}

TEST_F(DocumentFrameTest, ThePlugInMenusAreBuiltOnceFromTheRegistries)
{
    const std::string tools = DocumentStrings::text(DocumentStrings::menuTools);
    const std::string music = DocumentStrings::text(DocumentStrings::menuMusic);
    // A menu bar as the program's: each plug-in list's place held by a separator at the end.
    QMenuBar* bar = m_frame->menuBar();
    bar->clear();
    QMenu* musicMenu = bar->addMenu(QString::fromStdString(music));
    QMenu* palette = musicMenu->addMenu(QString::fromStdString(DocumentStrings::text(DocumentStrings::menuPalette)));
    // Each trailing separator marks where a plug-in list is to be put when the menus are built.
    palette->addSeparator();
    musicMenu->addAction(m_actions->action(38662));
    QMenu* toolsMenu = bar->addMenu(QString::fromStdString(tools));
    toolsMenu->addAction(m_actions->action(33210));
    QMenu* prefs = toolsMenu->addMenu(QString::fromStdString(DocumentStrings::text(DocumentStrings::menuPreferences)));
    prefs->addSeparator();
    toolsMenu->addSeparator();

    // The program's own pages, registered by a program an earlier test of this process
    // started, stand aside while the menus are built from this test's pages alone.
    struct AsideFromTheRegistry {
        std::vector<CPluginPrefs*> pages = CPluginPrefs::GetPlugins();
        AsideFromTheRegistry()
        {
            for (CPluginPrefs* page : pages)
                CPluginPrefs::RemovePlugin(page);
        }
        ~AsideFromTheRegistry()
        {
            for (CPluginPrefs* page : pages)
                CPluginPrefs::AddPlugin(page);
        }
    } aside;
    // Three preference pages are registered; the expected list below shows they yield only two
    // menu items.
    CPluginPrefs sequencerLate(nullptr, 1, 5), sequencerEarly(nullptr, 1, 1), general(nullptr, 0, 3);
    for (CPluginPrefs* page : {&sequencerLate, &sequencerEarly, &general})
        CPluginPrefs::AddPlugin(page);
    // Rests is registered first, yet the expected palette lists Notes first, so the second
    // argument, not registration order, decides the order.
    CPluginMusic rests(&RestsPage::classObject, 2), notes(&NotesPage::classObject, 1);
    CPluginMusic::AddPlugin(&rests);
    CPluginMusic::AddPlugin(&notes);
    // The previous title function is kept so that it can be restored at the end of the test.
    const CPluginMusic::TitleOf previousTitles = CPluginMusic::SetTitleOf(
        [](plat::Object* page) { return std::string(dynamic_cast<NotesPage*>(page) ? "Notes" : "Rests"); });

    // Each action's command id is recovered by scanning ids 30000 to 39999 for the registry action
    // that matches; a submenu entry such as Preferences matches none and gets 0.
    auto items = [this](QMenu* menu) {
        std::vector<std::pair<std::string, uint32_t>> list;
        for (QAction* action : menu->actions()) {
            uint32_t id = 0;
            for (uint32_t candidate = 30000; candidate < 40000 && !id; ++candidate)
                id = m_actions->find(candidate) == action ? candidate : 0;
            list.emplace_back(action->isSeparator() ? "-" : action->text().toStdString(), id);
        }
        return list;
    };
    using Items = std::vector<std::pair<std::string, uint32_t>>;
    NewDocument();
    // The view list takes the place of the Tools menu's trailing separator, which is why no "-"
    // entry shows up in this list.
    const Items toolItems = {{"&Select Mode", 33210}, {"&Preferences", 0}, {"&1  &Score", 38630},
                             {"&2  &Piano Roll", 38631}};
    EXPECT_EQ(items(toolsMenu), toolItems);
    EXPECT_EQ(items(prefs), (Items{{"Sequencer...", 38651}, {"General...", 38650}}));
    EXPECT_EQ(items(palette), (Items{{"Notes", 38960}, {"Rests", 38961}}));
    // Once: another document's frame adds nothing.
    NewDocument();
    EXPECT_EQ(items(toolsMenu), toolItems);
    EXPECT_EQ(items(prefs).size(), 2u);
    EXPECT_EQ(items(palette).size(), 2u);
    // The items run through the router: a view's item is enabled with a document.
    EXPECT_TRUE(m_router.update(38631).enabled);

    CPluginMusic::SetTitleOf(previousTitles);
    for (CPluginPrefs* page : {&sequencerLate, &sequencerEarly, &general})
        CPluginPrefs::RemovePlugin(page);
}

TEST_F(DocumentFrameTest, FilesThatCannotBeReadAreNamedWithTheCause)
{
    EXPECT_EQ(m_template->OpenDocumentFile(File("missing.kvd")), nullptr);
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    // A missing file is named by its full path in the message shown.
    EXPECT_EQ(m_prompts.Texts()[0], "The file, " + File("missing.kvd") +
                                        ", cannot be found.  It has probably been deleted or moved to another "
                                        "location.");
    m_prompts.Clear();
    // A folder passed as the path fails with a different message, and no document is left open.
    EXPECT_EQ(m_template->OpenDocumentFile(m_dir), nullptr) << "a folder";
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_NE(m_prompts.Texts()[0].find("cannot be opened"), std::string::npos) << m_prompts.Texts()[0];
    EXPECT_TRUE(m_template->GetDocuments().empty());
}

TEST_F(DocumentFrameTest, ATemplateOpensAsANewNativeUntitledDocument)
{
    // The default playback device preference is set before any document or template is made.
    SaveIntPreference("Sequencer\\Midi\\Play", "Default Device", 3);
    MCOpusDoc* made = NewDocument();
    FillPiece(*made, 2, 4);
    ECBase* conductorStaff = made->GetBaseEvent()->GetDescendant(EventId::ConductorStaff, -1);
    ASSERT_NE(conductorStaff, nullptr);
    auto* copyright = new ECText;
    copyright->SetTextType(1);
    copyright->SetText("Copyright (c) someone");
    // The text is put under the conductor staff, where the check after reopening looks for it.
    conductorStaff->AddChild(copyright, 1);
    made->GetHeader()->SetFormat(MCOpusHeader::formatNative);
    ASSERT_TRUE(made->OnSaveDocument(File("quartet.kvt")));
    m_template->CloseDocument(made);

    MCOpusDoc* doc = m_template->OpenDocumentTemplate(File("quartet.kvt"));
    ASSERT_NE(doc, nullptr);
    // A document opened from a template has no path, so saving it asks for a name.
    EXPECT_TRUE(doc->GetPathName().empty()) << "saving asks for a name";
    EXPECT_EQ(doc->GetHeader()->GetFormat(), MCOpusHeader::formatNative);
    EXPECT_EQ(doc->GetTitle().rfind("Untitled", 0), 0u);
    ACFindEvents staves;
    staves.AddEvtType(EventId::Staff);
    // Depth 2 limits the search to staves at most two levels below the base event.
    staves.SetDepth(2);
    staves.Apply(doc->GetBaseEvent());
    ASSERT_FALSE(staves.GetEvents().IsEmpty());
    for (ECBase* staff : staves.GetEvents()) {
        auto* track = plat::dynamicDowncast<DCsqTrack>(staff->GetData(0, 0));
        ASSERT_NE(track, nullptr);
        ASSERT_NE(track->GetVoiceMap(0), nullptr);
        // Every staff's first voice map must play on the device set in the preference above.
        EXPECT_EQ(track->GetVoiceMap(0)->GetDevice(), 3u);
    }
    ACFindEvents texts;
    texts.AddEvtType(EventId::Text);
    texts.Apply(doc->GetBaseEvent()->GetDescendant(EventId::ConductorStaff, -1));
    ASSERT_EQ(texts.GetEvents().GetCount(), 1);
    const std::string line = plat::dynamicDowncast<ECText>(texts.GetEvents().GetHead())->GetText();
    EXPECT_EQ(line.rfind("Copyright \xC2\xA9 ", 0), 0u) << line;
}

TEST_F(DocumentFrameTest, WithoutAViewADocumentOpensInTheTemplatesOwnFrame)
{
    CPluginView::RemovePlugin(&m_score);
    CPluginView::RemovePlugin(&m_roll);
    MCOpusDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(m_prompts.Texts().empty());
    const std::vector<MCOpusWnd*> frames = m_template->GetFrames(doc);
    ASSERT_EQ(frames.size(), 1u);
    MCOpusWnd* frame = frames[0];
    // With no view plug-in the frame reports view id 0 and shows the template's empty client
    // widget.
    EXPECT_EQ(frame->GetViewID(), 0u);
    EXPECT_EQ(frame->GetDocument(), doc);
    EXPECT_EQ(frame->GetPerformance(), doc->GetBaseEvent());
    ASSERT_NE(frame->widget(), nullptr);
    EXPECT_EQ(frame->widget()->objectName(), "EmptyClient");
    EXPECT_EQ(frame->windowTitle(), QString::fromStdString(doc->GetTitle())) << "no view's name in it";
    EXPECT_EQ(frame->OnHelpHitTest(), 0u);
    // No Score frame exists for this document, so the lookup by view id returns null.
    EXPECT_EQ(m_template->GetViewFrame(doc, 38630), nullptr);
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), doc);

    // The transport, the tool windows and the hot keys work on it.
    EXPECT_TRUE(m_router.update(778).enabled);
    EXPECT_TRUE(m_router.update(38670).enabled) << "Go To";
    ASSERT_TRUE(m_router.execute(33241));
    EXPECT_TRUE(m_frame->ToolWindow(CMainFrame::kMixer)->isVisible());
    std::vector<long> heard;
    // The listener records each update hint that the document sends while the Space key is
    // pressed.
    const plat::Connection view = doc->AddView([&](long hint, SCBase*) { heard.push_back(hint); });
    m_frame->HotKeys().Enable(1);
    frame->widget()->setFocus();
    QTest::keyClick(frame->widget(), Qt::Key_Space);
    // Space, passed through the enabled hot keys to the focused empty client, must lead to a 3302
    // hint.
    EXPECT_NE(std::find(heard.begin(), heard.end(), 3302), heard.end()) << "space plays";
    QTest::keyClick(frame->widget(), Qt::Key_Space);
    // Hot keys are disabled again so that later key events in the process are not taken by them.
    m_frame->HotKeys().Enable(0);
    apptest::saveScreenshot(*m_frame, "frame-without-view.png");

    // A file opens the same way, and closing its frame closes it.
    MCOpusDoc* opened = OpenSavedPiece("plain.kvd", 1, 4);
    ASSERT_NE(opened, nullptr) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    ASSERT_EQ(m_template->GetFrames(opened).size(), 1u);
    m_template->GetFrames(opened).front()->ActivateFrame();
    // Closing the file's only frame closes that document, leaving just the first one, and no
    // prompt appears.
    m_template->GetFrames(opened).front()->close();
    EXPECT_EQ(m_template->GetDocuments().size(), 1u);
    EXPECT_TRUE(m_prompts.Texts().empty());
}

}  // namespace

namespace {

class FrameHelpTest : public apptest::FrameTest {};

TEST_F(FrameHelpTest, HelpAndPlacementOfAFrame)
{
    std::vector<std::string> contexts;
    plat::ui::ModalHooks::Hooks hooks;
    // The help hook records each help context instead of showing help.
    hooks.help = [&](const std::string& context) { contexts.push_back(context); };
    plat::ui::ModalHooks::Scoped scope(hooks);
    MCOpusDoc* doc = NewDocument();
    MCOpusWnd* frame = m_template->GetFrames(doc).front();
    EXPECT_EQ(frame->OnHelpHitTest(), 9100u + 0x20000u);
    EXPECT_EQ(frame->OnCommandHelp(0), 1);
    // Both calls return 1 and record one context each: the status text "Score" first, then the
    // frame title.
    EXPECT_EQ(frame->OnCommandHelp(77), 1);
    // There are no help files: the status text of the context, else the frame's title.
    EXPECT_EQ(contexts, (std::vector<std::string>{"Score", "Untitled1 - Score"}));
    MCOpusWnd bare;
    // A frame made directly, with no view plug-in, has no help context and handles no help
    // command.
    EXPECT_EQ(bare.OnHelpHitTest(), 0u) << "no view plug-in";
    EXPECT_EQ(bare.OnCommandHelp(0), 0);

    // A key with nothing stored yields a default placement that starts at the left edge and has a
    // positive width.
    const plat::WindowPlacement whole = frame->GetDefaultPlacement("Frames\\Nothing");
    EXPECT_EQ(whole.normalPosition.left, 0);
    EXPECT_GT(whole.normalPosition.width(), 0);
    plat::WindowPlacement stored;
    stored.normalPosition = {10, 20, 310, 220};
    SaveWindowPrefs("Frames\\Score", stored);
    // Once a placement is stored under the frame's key, that stored rectangle is returned
    // unchanged.
    EXPECT_EQ(frame->GetDefaultPlacement("Frames\\Score").normalPosition, stored.normalPosition);
}

}  // namespace

/*
 * Checks how track texts are parsed and how the track pickers show and take the tracks of a
 * document. The parse tests call ParseStringForTracks directly. The fixture fills a four-staff
 * piece and gives staves 1, 3 and 4 a text, which the box, list and check list then read through
 * SetDocument. EditableBox and Enter drive an editable box as a user would: typed text is taken on
 * Return, and a refusal shows as a prompt in m_prompts.
 */
#include "interface/tests/DocumentTestSupport.h"
#include "interface/tests/WidgetTestSupport.h"

#include "interface/pickers/MCTrackBox.h"
#include "interface/pickers/MCTrackCheckList.h"
#include "interface/pickers/MCTrackList.h"
#include "notabase/model/ECText.h"
#include "notabase/model/MCEventList.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECTrack.h"
#include "platform/ui/dialog/ControlNotice.h"
#include "platform/ui/dialog/ItemId.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> parse(const std::string& text)
{
    // Seeded with 99; since no expectation holds 99, each one also shows that the parse replaces
    // what the vector held.
    std::vector<int> numbers = {99};
    MCTrackBox::ParseStringForTracks(text, numbers);
    return numbers;
}

TEST(TrackTextTest, NumbersAndRangesAreReadStrictly)
{
    EXPECT_EQ(parse("1, 2, 3"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(parse("1-3, 4, 5-10"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // A range given high to low still comes out in rising order.
    EXPECT_EQ(parse("3-1"), (std::vector<int>{1, 2, 3}));
    // A repeated number is kept once, at its first place: 2, 2, then 1-2 gives 2 and 1.
    EXPECT_EQ(parse("2 2;1-2"), (std::vector<int>{2, 1}));
    // Spaces, commas, colons and semicolons all separate numbers, and runs of them give no empty
    // number.
    EXPECT_EQ(parse("  4 ,,: ; 6  "), (std::vector<int>{4, 6}));
    EXPECT_EQ(parse(""), std::vector<int>{});
    // What is not a track number is refused, not read as another number.
    for (const char* bad : {"abc", "2, x", "-4", "4-", "0", "1-0", "3a", "1--3", "1-2-3", "99999999999", "1-100000"})
        EXPECT_EQ(parse(bad), std::vector<int>{}) << bad;
}

class TrackPickerTest : public documenttest::DocumentTest {
protected:
    widgettest::ProfileFolder folder;
    MCOpusDoc doc;

    void SetUp() override
    {
        DocumentTest::SetUp();
        FillPiece(doc, 4, 1);
        ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
        // Staff 2 gets no text and staff 3 an empty one. The line break in staff 4's name shows
        // its effect below, where the box lists only "Bass".
        const char* names[] = {"Melody", nullptr, "", "Bass\nline"};
        for (int staff = 1; staff <= 4; ++staff) {
            if (!names[staff - 1])
                continue;
            ECTrack* track = conductor->GetTrack(1, staff, 0);
            ASSERT_NE(track, nullptr);
            track->AddChild(new ECText(3, names[staff - 1]), 1);
        }
    }
};

class NoticeWindow : public QWidget, public plat::ui::NoticeListener {
public:
    std::vector<std::pair<int, int>> notices;
    void onNotice(int id, int code, QWidget*) override { notices.emplace_back(id, code); }
};

// An editable track box of doc in window, shown with the keyboard: "All Tracks" first, then
// the named entries of no track.
MCTrackBox* EditableBox(NoticeWindow& window, MCOpusDoc& doc, const std::vector<const char*>& entries)
{
    auto* box = new MCTrackBox(&window);
    plat::ui::setItemId(box, 4000);
    box->SetEditable(true);
    box->insertItem(0, "All Tracks");
    // Passed false here, SetDocument leaves the box with only "All Tracks" and the entries added
    // below. The tests count one item more than the entries before any Enter, and one more after
    // each new text is entered.
    box->SetDocument(&doc, false);
    for (const char* entry : entries)
        box->addItem(entry, QVariant::fromValue(quintptr(0)));
    window.show();
    box->setFocus();
    return box;
}

// Types text into the box and presses Enter.
void Enter(MCTrackBox* box, const char* text)
{
    // The text goes straight into the line edit, and Return makes the box take it as typed.
    box->lineEdit()->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

TEST_F(TrackPickerTest, TheNamedTracksAreListedAndNumbered)
{
    MCTrackBox box;
    box.SetDisplayTrackNum(true);
    box.SetDocument(&doc);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), " 1)  Melody");
    EXPECT_EQ(box.itemText(1), " 2)  Track 2");
    // Bass is shown as number 3, but GetTracks below gives staff 4 for it.
    EXPECT_EQ(box.itemText(2), " 3)  Bass");
    box.setCurrentIndex(2);
    std::vector<int> tracks;
    EXPECT_EQ(box.GetTracks(tracks), 1);
    EXPECT_EQ(tracks, std::vector<int>{4});

    MCTrackList list;
    list.SetDocument(&doc);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "Melody");
    EXPECT_EQ(list.GetTrack(0)->GetTrack(), 1);

    MCTrackCheckList checks;
    checks.SetDocument(&doc);
    ASSERT_EQ(checks.GetItemCount(), 3);
    EXPECT_FALSE(checks.GetCheck(0));
    checks.SetCheck(0, true);
    checks.SetCheck(2, true);
    MCEventList chosen;
    EXPECT_EQ(checks.GetSelectedTracks(chosen), 2);
    EXPECT_EQ(chosen.GetHead()->GetTrack(), 1);
    EXPECT_EQ(chosen.GetTail()->GetTrack(), 4);
    chosen.RemoveAll();

    MCTrackBox none;
    none.SetDocument(nullptr);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.GetTracks(tracks), 0);
}

TEST_F(TrackPickerTest, TypedTracksAreTakenOnEnterOrRefusedWithTheMessage)
{
    NoticeWindow window;
    MCTrackBox* box = EditableBox(window, doc, {"Melody"});
    box->setCurrentIndex(0);
    std::vector<int> tracks;
    EXPECT_EQ(box->GetTracks(tracks), 4);  // the first entry without a track: every staff

    Enter(box, "3-1, 4");
    EXPECT_EQ(box->currentText(), "3-1, 4");
    EXPECT_EQ(box->count(), 3);
    tracks.clear();
    EXPECT_EQ(box->GetTracks(tracks), 4);
    EXPECT_EQ(tracks, (std::vector<int>{1, 2, 3, 4}));
    // Pending events are run before the notices are compared, so a notice sent through the event
    // queue is counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.notices, (std::vector<std::pair<int, int>>{{0, 0x3100}}));

    // The text of an entry selects it and adds nothing.
    Enter(box, "all tracks");
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(box->count(), 3);

    Enter(box, "two and three");
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0],
              "Please enter a valid combination of track numbers such as 1, 2, 3 or 1-3, 4, 5-10");
    // The refused text adds no entry: the count stays at 3.
    EXPECT_EQ(box->count(), 3);
}

// Retyping the text of an entry selects that entry and adds none: a list of numbers typed before,
// and a name that begins an entry listed before it.
TEST_F(TrackPickerTest, RetypingAnEntrysTextSelectsItAndAddsNothing)
{
    NoticeWindow window;
    MCTrackBox* box = EditableBox(window, doc, {"Bass 2", "Bass"});
    Enter(box, "3-1, 4");
    ASSERT_EQ(box->count(), 4);
    ASSERT_EQ(box->currentIndex(), 3);

    const struct {
        const char* typed;
        int selected;
    } cases[] = {{"3-1, 4", 3}, {"Bass", 2}, {"Bass 2", 1}, {"bass", 2}, {"3-1, 4", 3}};
    for (const auto& c : cases) {
        // Each case starts from the first entry, so a selection left by the case before cannot
        // pass for this one's.
        box->setCurrentIndex(0);
        Enter(box, c.typed);
        EXPECT_EQ(box->currentIndex(), c.selected) << c.typed;
        EXPECT_EQ(box->count(), 4) << c.typed;
    }
    EXPECT_TRUE(m_prompts.Texts().empty());
}

}  // namespace

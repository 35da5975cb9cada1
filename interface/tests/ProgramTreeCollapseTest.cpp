// What Expand All, Collapse All and showing another instrument leave of the program tree: the
// groups in their order, which are open, which voices are read, and what is current.

#include "interface/tests/WidgetTestSupport.h"

#include "interface/pickers/MCProgramTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class ProgramTreeCollapseTest : public testing::Test {
protected:
    widgettest::ProfileFolder folder;

    std::string write(const std::string& name, const std::string& text) { return folder.write(name, text); }

    // Three groups of two, three and one voices.
    std::string sample()
    {
        return write("Sample.INI", "[Info]\nName=Sample\nType=NoBank\n[Groups]\nA=Keys\nB=Low\nC=Drums\n"
                                   "[Keys]\n1=Piano\n2=Organ\n[Low]\n33=Bass\n34=Tuba\n35=Cello\n[Drums]\n1=Kit\n");
    }

    static QStringList groupNames(const MCProgramTree& tree)
    {
        QStringList names;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            names << tree.topLevelItem(i)->text(0);
        return names;
    }
};

// Collapse All closes every group and frees its voices; the current voice gives way to its
// group, and a current group stays current. Opening a group again reads its voices once.
TEST_F(ProgramTreeCollapseTest, CollapseAllClosesEveryGroupAndKeepsWhatIsCurrent)
{
    struct Case {
        const char* name;
        bool currentIsVoice;
    };
    for (const Case& c : {Case{"a voice current", true}, Case{"a group current", false}}) {
        SCOPED_TRACE(c.name);
        MCProgramTree tree;
        tree.InitWindow();
        // Program 34 (0-based 33): the tuba, in the second group.
        tree.LoadInstrument(sample(), 0, 33);
        tree.ExpandAll(true);
        QTreeWidgetItem* low = tree.topLevelItem(1);
        ASSERT_NE(tree.currentItem(), nullptr);
        ASSERT_EQ(tree.currentItem()->text(0), "34) Tuba");
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            EXPECT_TRUE(tree.topLevelItem(i)->isExpanded()) << i;
        EXPECT_EQ(tree.topLevelItem(0)->childCount() + low->childCount() + tree.topLevelItem(2)->childCount(), 6);
        EXPECT_EQ(tree.currentItem()->parent(), low);
        if (!c.currentIsVoice)
            tree.setCurrentItem(tree.topLevelItem(2));
        QTreeWidgetItem* const expected = c.currentIsVoice ? low : tree.topLevelItem(2);

        tree.ExpandAll(false);
        EXPECT_EQ(groupNames(tree), (QStringList{"Keys", "Low", "Drums"}));
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            EXPECT_FALSE(tree.topLevelItem(i)->isExpanded()) << i;
            EXPECT_EQ(tree.topLevelItem(i)->childCount(), 0) << i;
        }
        EXPECT_EQ(tree.currentItem(), expected);
        EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{expected});
        EXPECT_EQ(tree.GetEntry(tree.currentItem()), nullptr);

        low->setExpanded(true);
        ASSERT_EQ(low->childCount(), 3);
        EXPECT_EQ(low->child(2)->text(0), "35) Cello");
        ASSERT_NE(tree.GetEntry(low->child(2)), nullptr);
        EXPECT_EQ(tree.GetEntry(low->child(2))->GetProgram(), 34);
        tree.ExpandAll(true);
        EXPECT_EQ(low->childCount(), 3) << "read once";
        EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(tree.currentItem(), expected);
    }
}

// Another instrument replaces the open tree: only its groups remain, closed, nothing current.
TEST_F(ProgramTreeCollapseTest, AnotherInstrumentReplacesTheOpenTree)
{
    MCProgramTree tree;
    tree.InitWindow();
    tree.LoadInstrument(sample(), 0, 33);
    tree.ExpandAll(true);
    ASSERT_NE(tree.currentItem(), nullptr);
    tree.LoadInstrument(write("Other.INI", "[Info]\nType=NoBank\n[Groups]\nA=Winds\n[Winds]\n74=Flute\n"), -1, -1);
    EXPECT_EQ(groupNames(tree), QStringList{"Winds"});
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(tree.currentItem(), nullptr);
    tree.ExpandAll(true);
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
    ASSERT_NE(tree.GetEntry(tree.topLevelItem(0)->child(0)), nullptr);
    EXPECT_EQ(tree.GetEntry(tree.topLevelItem(0)->child(0))->GetProgram(), 73);
}

}  // namespace

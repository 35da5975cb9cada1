// What Expand All, Collapse All and showing another instrument leave of the program tree: the
// groups in their order, which are open, which voices are read, and what is current.

#include "interface/tests/WidgetTestSupport.h"

#include "interface/pickers/MCProgramTree.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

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

// Expand All opens every group with its voices, each read once, and keeps what is current;
// by banks, each bank holds the voices of its bank from every group, in the groups' order.
TEST_F(ProgramTreeCollapseTest, ExpandAllOpensEveryGroupWithItsVoicesOnceAndKeepsWhatIsCurrent)
{
    const auto voiceNames = [](const QTreeWidgetItem* top) {
        QStringList names;
        for (int i = 0; i < top->childCount(); ++i)
            names << top->child(i)->text(0);
        return names;
    };
    MCProgramTree tree;
    tree.InitWindow();
    tree.LoadInstrument(sample(), 0, 33);
    ASSERT_NE(tree.currentItem(), nullptr);
    QTreeWidgetItem* const tuba = tree.currentItem();
    tree.ExpandAll(true);
    EXPECT_EQ(groupNames(tree), (QStringList{"Keys", "Low", "Drums"}));
    EXPECT_EQ(voiceNames(tree.topLevelItem(0)), (QStringList{"01) Piano", "02) Organ"}));
    EXPECT_EQ(voiceNames(tree.topLevelItem(1)), (QStringList{"33) Bass", "34) Tuba", "35) Cello"}));
    EXPECT_EQ(voiceNames(tree.topLevelItem(2)), QStringList{"01) Kit"});
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        EXPECT_TRUE(tree.topLevelItem(i)->isExpanded()) << i;
    EXPECT_EQ(tree.currentItem(), tuba);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{tuba});

    tree.SetDisplayStyle(MCProgramTree::byBanks);
    tree.LoadInstrument(write("Banked.INI", "[Info]\nType=BankMSB\n[Banks]\n0=Main\n1=Extra\n2=Empty\n"
                                            "[Groups]\nA=Keys\nB=Low\n"
                                            "[Keys]\n1=Piano\n2=Organ,1\n3=Harp,0\n"
                                            "[Low]\n1=Bass,1\n2=Tuba,0\n"),
                        -1, -1);
    tree.ExpandAll(true);
    EXPECT_EQ(groupNames(tree), (QStringList{"Main", "Extra", "Empty"}));
    EXPECT_EQ(voiceNames(tree.topLevelItem(0)), (QStringList{"01) Piano", "03) Harp", "02) Tuba"}));
    EXPECT_EQ(voiceNames(tree.topLevelItem(1)), (QStringList{"02) Organ", "01) Bass"}));
    EXPECT_EQ(tree.topLevelItem(2)->childCount(), 0);
    ASSERT_NE(tree.GetEntry(tree.topLevelItem(1)->child(1)), nullptr);
    EXPECT_EQ(tree.GetEntry(tree.topLevelItem(1)->child(1))->GetBank(), 1);
    tree.ExpandAll(false);
    tree.ExpandAll(true);
    EXPECT_EQ(voiceNames(tree.topLevelItem(1)), (QStringList{"02) Organ", "01) Bass"})) << "read once again";
}

// Expand All opens the groups only: a voice holds nothing, so the view never counts one as open,
// and the voices show their names and the voice image through the view's model, as the
// selected one does its own.
TEST_F(ProgramTreeCollapseTest, ExpandAllOpensTheGroupsAndNoVoice)
{
    MCProgramTree tree;
    tree.InitWindow();
    tree.LoadInstrument(sample(), 0, 33);
    tree.ExpandAll(true);
    const QAbstractItemModel* model = tree.model();
    const QModelIndex low = model->index(1, 0);
    ASSERT_EQ(model->rowCount(low), 3);
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree.topLevelItem(i);
        EXPECT_TRUE(group->isExpanded()) << i;
        for (int j = 0; j < group->childCount(); ++j) {
            EXPECT_FALSE(group->child(j)->isExpanded()) << i << ' ' << j;
            EXPECT_TRUE(model->flags(model->index(j, 0, model->index(i, 0))) & Qt::ItemNeverHasChildren);
        }
    }
    EXPECT_EQ(model->data(model->index(2, 0, low)).toString(), "35) Cello");
    const QIcon voiceImage = model->data(model->index(2, 0, low), Qt::DecorationRole).value<QIcon>();
    const QIcon groupImage = model->data(low, Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(voiceImage.isNull());
    ASSERT_FALSE(groupImage.isNull());
    EXPECT_NE(voiceImage.pixmap(16, QIcon::Normal).toImage(), groupImage.pixmap(16, QIcon::Normal).toImage());
    EXPECT_NE(voiceImage.pixmap(16, QIcon::Selected).toImage(), voiceImage.pixmap(16, QIcon::Normal).toImage());

    // A voice renamed shows its new name, and the view hears of it.
    int changed = 0;
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    tree.topLevelItem(1)->child(2)->setText(0, "Cello Section");
    EXPECT_EQ(model->data(model->index(2, 0, low)).toString(), "Cello Section");
    EXPECT_EQ(changed, 1);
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

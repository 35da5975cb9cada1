#include "rack/rackplayer/PlayListModel.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rack {
namespace {

std::vector<std::string> rows(const PlayListModel& model)
{
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.push_back(model.index(row, 0).data().toString().toStdString());
    return names;
}

// The runs of rows a model tells its views it took: first and last row of each.
struct InsertNotices {
    explicit InsertNotices(const PlayListModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex&, int first, int last) { runs.emplace_back(first, last); });
    }

    std::vector<std::pair<int, int>> runs;
};

std::vector<std::string> numbered(const std::string& stem, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(stem + " " + std::to_string(i));
    return names;
}

// A run of names goes in whole, in its order, where asked, and the views hear of it once, as
// the rows it took.
TEST(PlayListModelTest, ARunOfNamesGoesInWholeAtItsRowWithOneNotice)
{
    struct Case {
        const char* what;
        std::vector<std::string> start;
        int row;
        std::vector<std::string> run;
        std::vector<std::string> expected;
        int first;  // the first row the notice names; -1: no notice
    };
    const Case cases[] = {
        {"into nothing", {}, 0, {"x", "y"}, {"x", "y"}, 0},
        {"in front", {"a", "b"}, 0, {"x", "y"}, {"x", "y", "a", "b"}, 0},
        {"in the middle", {"a", "b", "c"}, 1, {"x", "y", "z"}, {"a", "x", "y", "z", "b", "c"}, 1},
        {"at the end", {"a", "b"}, 2, {"x"}, {"a", "b", "x"}, 2},
        {"past the end", {"a", "b"}, 7, {"x", "y"}, {"a", "b", "x", "y"}, 2},
        {"no row", {"a", "b"}, -1, {"x"}, {"a", "b", "x"}, 2},
        {"nothing chosen", {"a", "b"}, 1, {}, {"a", "b"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListModel model;
        model.insert(0, c.start);
        const InsertNotices notices(model);
        model.insert(c.row, c.run);
        EXPECT_EQ(rows(model), c.expected);
        std::vector<std::pair<int, int>> expected;
        if (c.first >= 0)
            expected.emplace_back(c.first, c.first + int(c.run.size()) - 1);
        EXPECT_EQ(notices.runs, expected);
    }
}

// The editor's session at its largest: half the list added at the end, the other half at a
// selection in its middle. The selected entry stays selected behind the run, so the next
// run goes in front of it again; removing and clearing keep the rest in order.
TEST(PlayListModelTest, ASessionOfThirtyTwoThousandEntriesKeepsItsOrderAndSelection)
{
    constexpr int kHalf = 16000;
    const std::vector<std::string> takes = numbered("Take", kHalf);
    const std::vector<std::string> mixes = numbered("Mix", kHalf);
    PlayListModel model;
    QItemSelectionModel selection(&model);
    const InsertNotices notices(model);
    model.insert(-1, takes);
    selection.setCurrentIndex(model.index(kHalf / 2, 0), QItemSelectionModel::ClearAndSelect);
    model.insert(selection.currentIndex().row(), mixes);
    EXPECT_EQ(notices.runs, (std::vector<std::pair<int, int>>{{0, kHalf - 1}, {kHalf / 2, kHalf / 2 + kHalf - 1}}));
    ASSERT_EQ(model.rowCount(), 2 * kHalf);
    EXPECT_EQ(selection.currentIndex().row(), kHalf / 2 + kHalf);
    EXPECT_EQ(selection.currentIndex().data().toString().toStdString(), takes[kHalf / 2]);
    std::vector<std::string> expected(takes.begin(), takes.begin() + kHalf / 2);
    expected.insert(expected.end(), mixes.begin(), mixes.end());
    expected.insert(expected.end(), takes.begin() + kHalf / 2, takes.end());
    EXPECT_EQ(rows(model), expected);

    model.insert(selection.currentIndex().row(), {"Last Take"});
    EXPECT_EQ(model.index(kHalf / 2 + kHalf, 0).data().toString().toStdString(), "Last Take");
    EXPECT_EQ(selection.currentIndex().data().toString().toStdString(), takes[kHalf / 2]);
    model.remove(selection.currentIndex().row());
    expected.insert(expected.begin() + kHalf / 2 + kHalf, "Last Take");
    expected.erase(expected.begin() + kHalf / 2 + kHalf + 1);
    EXPECT_EQ(rows(model), expected);
    model.remove(2 * kHalf);
    EXPECT_EQ(model.rowCount(), 2 * kHalf);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(selection.currentIndex().isValid());
}

}  // namespace
}  // namespace rack

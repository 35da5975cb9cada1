/*
 * A combo box of interval choices, each stored as a subkey under Settings\Intervals with four
 * numeric values kept as decimal strings. RefreshChoices lists the stored subkeys by name. When
 * there are none, it seeds the box from the built-in table through AddChoice, which writes the key
 * and adds the item. GetIntervalParams reads a named interval's four numbers back, and
 * RemoveChoice deletes both the key and the item.
 */
#include "interface/pickers/MCIntervalBox.h"

#include "interface/core/MCAtoi.h"
#include "interface/core/MCProgress.h"
#include "interface/core/MCRegistry.h"

#include "platform/core/Profile.h"
#include "platform/core/Strings.h"

#include <QApplication>

namespace {

constexpr const char* kKey = "Settings\\Intervals";

std::string keyOf(const std::string& name)
{
    return plat::format("%s\\%s", kKey, name.c_str());
}

// One built-in interval: its name and the four numbers written under its key.
struct BuiltIn {
    const char* name;
    int halfSteps, octave, quality, quantity;
};

// The 26 built-in intervals, in the order they are added and shown.
constexpr BuiltIn kIntervals[] = {
    {"Prime", 0, 0, 0, 0},           {"Augmented Prime", 1, 0, 3, 0}, {"Minor 2nd", 1, 0, 2, 1},
    {"Major 2nd", 2, 0, 1, 1},       {"Augmented 2nd", 3, 0, 3, 1},   {"Minor 3rd", 3, 0, 2, 2},
    {"Major 3rd", 4, 0, 1, 2},       {"Perfect 4th", 5, 0, 0, 3},     {"Augmented 4th", 6, 0, 3, 3},
    {"Diminished 5th", 6, 0, 4, 4},  {"Perfect 5th", 7, 0, 0, 4},     {"Augmented 5th", 8, 0, 3, 4},
    {"Minor 6th", 8, 0, 2, 5},       {"Major 6th", 9, 0, 1, 5},       {"Augmented 6th", 10, 0, 3, 5},
    {"Minor 7th", 10, 0, 2, 6},      {"Major 7th", 11, 0, 1, 6},      {"Octave", 12, 1, 0, 0},
    {"Minor 9th", 13, 1, 2, 1},      {"Major 9th", 14, 1, 1, 1},      {"Augmented 9th", 15, 1, 3, 1},
    {"Major 11th", 17, 1, 1, 3},     {"Augmented 11th", 18, 1, 3, 3}, {"Minor 13th", 20, 1, 2, 5},
    {"Major 13th", 21, 1, 1, 5},     {"Augmented 13th", 22, 1, 3, 5},
};
// Keeps the table's length and the class's kDefaultCount equal at compile time.
static_assert(std::size(kIntervals) == MCIntervalBox::kDefaultCount);

}  // namespace

MCIntervalBox::MCIntervalBox(QWidget* parent) : QComboBox(parent)
{
}

void MCIntervalBox::RefreshChoices()
{
    clear();
    MCRegistry registry;
    // Seeds the defaults when the key can't be opened, its info can't be read, or it has no
    // subkeys.
    if (!registry.OpenAppKey(kKey, 0) || !registry.QueryKeyInfo() || registry.SubKeyCount() == 0) {
        registry.Close();
        AddDefaultChoices();
        return;
    }
    std::string name, className;
    // Items appear in the order EnumerateKeys returns them; values are not read here.
    for (size_t i = 0; registry.EnumerateKeys(i, name, className); ++i)
        addItem(QString::fromStdString(name));
}

void MCIntervalBox::AddDefaultChoices()
{
    const plat::Profile::Batch batch;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The range of 5 matches the table: with 26 entries, steps fire at i = 4, 9, 14, 19 and 24.
    MCProgressBegin("Initializing Interval Choices...", 0, 5);
    for (size_t i = 0; i < std::size(kIntervals); ++i) {
        const BuiltIn& interval = kIntervals[i];
        AddChoice(interval.name, interval.halfSteps, interval.octave, interval.quality, interval.quantity);
        if ((i + 1) % 5 == 0)
            MCProgressStep();
    }
    MCProgressEnd();
    QApplication::restoreOverrideCursor();
}

void MCIntervalBox::AddChoice(const std::string& name, int halfSteps, int octave, int quality, int quantity)
{
    const plat::Profile::Batch batch;
    MCRegistry registry;
    // Deleting first drops any old values; the item is added to the box even if the key can't be
    // created.
    registry.DeleteAppKey(keyOf(name).c_str());
    if (registry.CreateAppKey(keyOf(name).c_str())) {
        // Numbers are saved as strings, and GetIntervalParams converts them back with MCAtoi.
        registry.SetStringValue("Half Steps", plat::format("%d", halfSteps));
        registry.SetStringValue("Octave", plat::format("%d", octave));
        registry.SetStringValue("Quality", plat::format("%d", quality));
        registry.SetStringValue("Quantity", plat::format("%d", quantity));
    }
    addItem(QString::fromStdString(name));
}

void MCIntervalBox::RemoveChoice(const std::string& name)
{
    MCRegistry().DeleteAppKey(keyOf(name).c_str());
    // MatchFixedString compares whole text without regard to case, so only the first match goes.
    const int found = findText(QString::fromStdString(name), Qt::MatchFixedString);
    if (found >= 0)
        removeItem(found);
}

bool MCIntervalBox::GetIntervalParams(const std::string& name, int& halfSteps, int& octave, int& quality,
                                      int& quantity)
{
    MCRegistry registry;
    // On failure the four outputs keep whatever the caller passed in.
    if (!registry.OpenAppKey(keyOf(name).c_str(), 0))
        return false;
    const auto read = [&](const char* value) {
        std::string text;
        // A value that can't be read leaves text empty before it is converted.
        registry.GetStringValue(value, text);
        return MCAtoi(text);
    };
    halfSteps = read("Half Steps");
    octave = read("Octave");
    quality = read("Quality");
    quantity = read("Quantity");
    return true;
}

/*
 * A combo box of instrument parts, each stored as a subkey under Settings\Parts with six integer
 * values. RefreshParts lists the stored part names, and writes six built-in parts when none exist.
 * AddPart replaces a part's key and appends its name to the box. GetPartParams reads the six
 * values back, and RemovePart drops both the key and the item.
 */
#include "interface/pickers/MCPartBox.h"

#include "interface/core/MCRegistry.h"

#include "platform/core/Profile.h"
#include "platform/core/Strings.h"

namespace {

constexpr const char* kKey = "Settings\\Parts";

std::string keyOf(const std::string& name)
{
    return plat::format("%s\\%s", kKey, name.c_str());
}

}  // namespace

MCPartBox::MCPartBox(QWidget* parent) : QComboBox(parent)
{
}

void MCPartBox::RefreshParts()
{
    clear();
    MCRegistry registry;
    // The defaults are written when the key can't be opened, its info can't be read, or it has no
    // subkeys.
    if (!registry.OpenAppKey(kKey, 0) || !registry.QueryKeyInfo() || registry.SubKeyCount() == 0) {
        registry.Close();
        AddDefaultParts();
        return;
    }
    std::string name, className;
    for (size_t i = 0; registry.EnumerateKeys(i, name, className); ++i)
        addItem(QString::fromStdString(name));
}

void MCPartBox::AddDefaultParts()
{
    const plat::Profile::Batch batch;
    // Arguments in order: staff, clef, sharps, flats, mode, instrument.
    AddPart("<Default>", 0, 0, 0, 0, 0, 0);
    AddPart("Piano", 1, 0, 0, 0, 0, 0);
    AddPart("Bass", 0, 5, 0, 0, 0, 32);
    AddPart("Guitar", 0, 0, 0, 0, 0, 24);
    AddPart("Drums", 3, 8, 0, 0, 0, 0);
    AddPart("Vocals", 6, 0, 0, 0, 0, 53);
}

void MCPartBox::AddPart(const std::string& name, int staff, int clef, int sharps, int flats, int mode, int instrument)
{
    const plat::Profile::Batch batch;
    MCRegistry registry;
    // The existing key is removed so a re-added part starts clean; the name is appended to the box
    // even if creation fails.
    registry.DeleteAppKey(keyOf(name).c_str());
    if (registry.CreateAppKey(keyOf(name).c_str())) {
        // Integers are stored directly here, unlike the string values the chord and interval
        // pickers write.
        registry.SetIntValue("Staff", staff);
        registry.SetIntValue("Clef", clef);
        registry.SetIntValue("KeySharps", sharps);
        registry.SetIntValue("KeyFlats", flats);
        registry.SetIntValue("KeyMode", mode);
        registry.SetIntValue("Instrument", instrument);
    }
    addItem(QString::fromStdString(name));
}

void MCPartBox::RemovePart(const std::string& name)
{
    MCRegistry().DeleteAppKey(keyOf(name).c_str());
    // The match is case-insensitive and whole-text, and only the first matching item is removed.
    const int found = findText(QString::fromStdString(name), Qt::MatchFixedString);
    if (found >= 0)
        removeItem(found);
}

bool MCPartBox::GetPartParams(const std::string& name, int& staff, int& clef, int& sharps, int& flats, int& mode,
                              int& instrument)
{
    MCRegistry registry;
    // A missing part returns false and leaves all six outputs unchanged.
    if (!registry.OpenAppKey(keyOf(name).c_str(), 0))
        return false;
    const auto read = [&](const char* value) {
        int number = 0;
        // Any value that can't be read comes back as 0.
        return registry.GetIntValue(value, number) ? number : 0;
    };
    staff = read("Staff");
    clef = read("Clef");
    sharps = read("KeySharps");
    flats = read("KeyFlats");
    mode = read("KeyMode");
    instrument = read("Instrument");
    return true;
}

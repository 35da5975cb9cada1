/*
 * Reads and writes user preferences through the platform profile: ints, floats, strings, fonts and
 * window placements, each under a section and a name. Floats and fonts are kept as text and read
 * back with local parsers that take the leading number of a field the way the classic C
 * conversions do, so a value with trailing text still gives its number. A window placement is
 * rebuilt from six ints and then held inside a work area chosen by overlap, so a window saved on a
 * screen that is no longer there comes back visible.
 */
#include "notabase/prefs/Preferences.h"

#include "platform/core/Profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

std::string_view skipBlanks(std::string_view text)
{
    // These are the six characters the C locale counts as white space.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'
                             || text.front() == '\r' || text.front() == '\f' || text.front() == '\v'))
        text.remove_prefix(1);
    return text;
}

// The leading integer of a text, as the classic conversion reads it: blanks, an optional
// sign, digits; 0 when there is none. Values beyond the int range are clamped.
int leadingInt(std::string_view text)
{
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Stopping once the value passes INT_MAX + 1 keeps the long long from overflowing, and
        // still lets "-2147483648" come out as INT_MIN exactly; "99999999999" stops early and is
        // clamped to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The leading decimal number of a text in the C locale; 0.0 when there is none.
float leadingFloat(std::string_view text)
{
    text = skipBlanks(text);
    // from_chars takes a minus sign but not a plus, so the plus is dropped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return value;
    // Text with no number, such as "abc", gives 0.0; "inf" and "nan" are parsed as such and are
    // left for the caller to reject.
    return result.ec == std::errc() ? value : 0.0f;
}

std::vector<std::string_view> splitAtCommas(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = text.find(',');
        // There is always at least one field: "" gives one empty field, and "a,,b" gives "a", ""
        // and "b". The fields are views into the text, which must outlive them.
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        text.remove_prefix(comma + 1);
    }
}

// The work area a window stored at window is held to: of areas, the one it overlaps most, else
// the first; the screen's work area at the origin when there are none. Every area is held to
// the coordinate limit and given a size of at least one pixel.
plat::WindowPlacement::Rect workAreaOf(const plat::WindowPlacement::Rect& window,
                                       std::span<const plat::WindowPlacement::Rect> areas,
                                       const plat::ScreenMetrics& screen)
{
    const auto held = [](const plat::WindowPlacement::Rect& area) {
        constexpr int limit = kScreenCoordinateLimit;
        // Left and top stop one short of the limit, and right and bottom are kept past them, so
        // every area is at least 1 by 1 and the clamps below always have lo <= hi.
        const int left = std::clamp(area.left, -limit, limit - 1);
        const int top = std::clamp(area.top, -limit, limit - 1);
        return plat::WindowPlacement::Rect{left, top, std::clamp(area.right, left + 1, limit),
                                           std::clamp(area.bottom, top + 1, limit)};
    };
    if (areas.empty())
        return held({0, 0, screen.workAreaWidth, screen.workAreaHeight});
    const auto overlap = [&window](const plat::WindowPlacement::Rect& area) {
        // The product is taken in long long so that two large spans cannot overflow an int.
        const long long across = std::max(0, std::min(window.right, area.right) - std::max(window.left, area.left));
        const long long down = std::max(0, std::min(window.bottom, area.bottom) - std::max(window.top, area.top));
        return across * down;
    };
    plat::WindowPlacement::Rect best = held(areas.front());
    long long most = overlap(best);
    for (const plat::WindowPlacement::Rect& candidate : areas.subspan(1)) {
        const plat::WindowPlacement::Rect area = held(candidate);
        // Only a strictly larger overlap wins, so ties and a window that meets no area keep the
        // earlier area. A window {100,100,900,700} over {0,0,1920,1080} and {1920,0,3840,1080}
        // covers 480000 and 0, and the first area wins.
        if (const long long covered = overlap(area); covered > most) {
            best = area;
            most = covered;
        }
    }
    return best;
}

}  // namespace

int LoadIntPreference(const char* section, const char* name, int defaultValue)
{
    return plat::Profile::instance().getInt(section, name).value_or(defaultValue);
}

int LoadIntPreference(const char* section, const char* name, int defaultValue, int low, int high)
{
    const std::optional<int> stored = plat::Profile::instance().getInt(section, name);
    // Only the stored value is clamped; the default is returned as given.
    return stored ? std::clamp(*stored, low, high) : defaultValue;
}

int SaveIntPreference(const char* section, const char* name, int value)
{
    return plat::Profile::instance().setInt(section, name, value) ? 1 : 0;
}

float LoadFloatPreference(const char* section, const char* name, float defaultValue)
{
    const auto text = plat::Profile::instance().getString(section, name);
    if (!text || text->empty())
        return defaultValue;
    const float value = leadingFloat(*text);
    // An infinite or NaN stored value falls back to the default too.
    return std::isfinite(value) ? value : defaultValue;
}

int SaveFloatPreference(const char* section, const char* name, float value)
{
    std::array<char, 64> buffer{};
    // Fixed notation with six decimals, so 1.5 is stored as "1.500000"; text that does not fit the
    // buffer saves nothing and gives 0.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return 0;
    const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    return plat::Profile::instance().setString(section, name, text) ? 1 : 0;
}

std::string LoadStringPreference(const char* section, const char* name, const char* defaultValue)
{
    // A value stored as an empty string comes back empty; only a missing one takes the default.
    if (auto text = plat::Profile::instance().getString(section, name))
        return std::move(*text);
    return defaultValue ? defaultValue : "";
}

int SaveStringPreference(const char* section, const char* name, const char* value)
{
    return plat::Profile::instance().setString(section, name, value ? value : "") ? 1 : 0;
}

plat::FontDescription LoadFontPreference(const char* section, const char* name, const char* faceName,
                                  int height, int bold, int italic, int underline, int charSet)
{
    plat::FontDescription font;
    font.faceName = faceName ? faceName : "";
    font.height = height;
    font.weight = bold ? plat::FontDescription::kBoldWeight : plat::FontDescription::kNormalWeight;
    font.italic = italic != 0;
    font.underline = underline != 0;
    font.charSet = charSet;

    const std::string stored = LoadStringPreference(section, name, "");
    if (stored.empty())
        return font;

    // A stored field wins over the argument both ways, so a font saved plain does not come
    // back bold because the caller's default was bold. Missing or empty flag fields keep the
    // defaults.
    const auto fields = splitAtCommas(stored);
    auto field = [&fields](size_t index) {
        return index < fields.size() ? skipBlanks(fields[index]) : std::string_view();
    };
    // The face is everything before the first comma, taken with no blanks removed. A stored text
    // holding only a face gives height 0, because a missing field reads as 0.
    font.faceName = std::string(fields[0]);
    font.height = std::clamp(leadingInt(field(1)), -kFontHeightLimit, kFontHeightLimit);
    if (!field(2).empty())
        font.weight = leadingInt(field(2)) == 1 ? plat::FontDescription::kBoldWeight
                                                : plat::FontDescription::kNormalWeight;
    if (!field(3).empty())
        font.italic = leadingInt(field(3)) == 1;
    if (!field(4).empty())
        font.underline = leadingInt(field(4)) == 1;
    if (!field(5).empty())
        font.charSet = leadingInt(field(5));
    return font;
}

int SaveFontPreference(const char* section, const char* name, const plat::FontDescription& font)
{
    std::string text = font.faceName;
    // Writes "face, height, bold, italic, underline, charSet"; the blanks after the commas are
    // skipped again on load.
    for (int value : {font.height, font.isBold() ? 1 : 0, font.italic ? 1 : 0,
                      font.underline ? 1 : 0, font.charSet}) {
        text += ", ";
        text += std::to_string(value);
    }
    return SaveStringPreference(section, name, text.c_str());
}

int LoadWindowPrefs(const char* section, plat::WindowPlacement& placement,
                    std::span<const plat::WindowPlacement::Rect> workAreas)
{
    constexpr int limit = kScreenCoordinateLimit;
    const int x = LoadIntPreference(section, "x", 0, -limit, limit);
    const int y = LoadIntPreference(section, "y", 0, -limit, limit);
    // A missing or zero size is read as 0, which the step below takes to mean no stored size.
    int width = LoadIntPreference(section, "Width", 0, 0, limit);
    int height = LoadIntPreference(section, "Height", 0, 0, limit);
    const int iconic = LoadIntPreference(section, "Iconic", 0);
    const int maximized = LoadIntPreference(section, "Maximized", 0);

    const plat::ScreenMetrics screen = plat::currentScreenMetrics();
    // The area is picked with the size as stored; with a zero size the rectangle covers nothing,
    // so the first area is used.
    const plat::WindowPlacement::Rect area = workAreaOf({x, y, x + width, y + height}, workAreas, screen);
    int result = 1;
    if (width == 0 || height == 0) {
        width = area.width();
        height = area.height();
        // The window then fills the whole work area, and the 0 result tells the caller that no
        // size was stored.
        result = 0;
    }
    width = std::min(width, area.width());
    height = std::min(height, area.height());
    // Width and height are first held to the area, so area.right - width is never below area.left.
    // With area {0,0,1920,1040}, x 1800 and width 800, left becomes 1120 and the window ends at
    // the area's right edge.
    const int left = std::clamp(x, area.left, area.right - width);
    const int top = std::clamp(y, area.top, area.bottom - height);

    placement.normalPosition = {left, top, left + width, top + height};
    placement.flags = 0;
    if (iconic) {
        placement.show = plat::WindowPlacement::Show::minimized;
        if (maximized)
            placement.flags = plat::WindowPlacement::kRestoreToMaximized;
    } else {
        placement.show = maximized ? plat::WindowPlacement::Show::maximized
                                   : plat::WindowPlacement::Show::normal;
    }
    placement.minPosition = {0, 0};
    // A maximized window's top-left corner is placed at minus the border size.
    placement.maxPosition = {-screen.borderWidth, -screen.borderHeight};
    return result;
}

int LoadWindowPrefs(const char* section, plat::WindowPlacement& placement)
{
    return LoadWindowPrefs(section, placement, {});
}

void SaveWindowPrefs(const char* section, const plat::WindowPlacement& placement)
{
    const bool iconic = placement.show == plat::WindowPlacement::Show::minimized;
    // For a minimized window the maximized state is read from the restore flag, mirroring
    // LoadWindowPrefs.
    const bool maximized = iconic
        ? (placement.flags & plat::WindowPlacement::kRestoreToMaximized) != 0
        : placement.show == plat::WindowPlacement::Show::maximized;
    const auto& normal = placement.normalPosition;
    // The normal rectangle is saved even for a maximized or minimized window, so the restored size
    // survives a restart.
    SaveIntPreference(section, "x", normal.left);
    SaveIntPreference(section, "y", normal.top);
    SaveIntPreference(section, "Width", normal.width());
    SaveIntPreference(section, "Height", normal.height());
    SaveIntPreference(section, "Iconic", iconic ? 1 : 0);
    SaveIntPreference(section, "Maximized", maximized ? 1 : 0);
}

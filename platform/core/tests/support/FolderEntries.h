#pragma once

// The names in a folder, for the tests that check what a folder holds before and after.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The names of everything in folder, hidden ones included, sorted.
inline std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#pragma once

// A fixture with a fresh folder of the test's own, gone at the test's end, and what the
// tests of files in it ask of it.

#include "platform/core/tests/support/FolderEntries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/platcore-folder-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_dir = folder;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The path of name in the folder.
    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    // The names in the folder, sorted.
    std::vector<std::string> entries() const { return folderEntries(m_dir); }

    // What the file at path holds (empty when there is none).
    static std::string readText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_dir;
};

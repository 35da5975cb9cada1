#pragma once

// Points the settings at a fresh folder of the test's own while it lives, and back where they
// were after, the folder gone: what a writer notes in the settings folder (the records of its
// temporaries) stays out of the user's.

#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class ScopedProfileFolder {
public:
    ScopedProfileFolder()
    {
        const std::string before = plat::Profile::userFolder();
        m_before = std::filesystem::path(before).parent_path().string();
        char folder[] = "/tmp/quavix-settings-XXXXXX";
        EXPECT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        plat::Profile::setFolder(m_folder);
    }
    ~ScopedProfileFolder()
    {
        plat::Profile::setFolder(m_before);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScopedProfileFolder(const ScopedProfileFolder&) = delete;
    ScopedProfileFolder& operator=(const ScopedProfileFolder&) = delete;

    const std::string& folder() const { return m_folder; }

private:
    std::string m_before;
    std::string m_folder;
};

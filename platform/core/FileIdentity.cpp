/*
 * Fills a FileIdentity from stat data, either through a path with links followed or through an
 * open descriptor. Both return nothing when the system call fails.
 */
#include "platform/core/FileIdentity.h"

#include <sys/stat.h>

namespace plat {

namespace {

FileIdentity identityOf(const struct stat& st)
{
    // Each field is widened to the struct's fixed-width type, so identities compare alike whatever
    // types the platform's stat uses.
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int descriptor)
{
    struct stat st {};
    if (::fstat(descriptor, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

}  // namespace plat

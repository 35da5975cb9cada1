#pragma once

#include "interface/InterfaceExport.h"

#include "platform/core/FileIdentity.h"

#include <optional>
#include <string>

// A hold on a file that every process can see: an open-file-description read lock over the
// whole file, kept while the hold lives and gone with a process that ends in any way. The
// program holds each recovery copy a document writes, so that another instance (or a later
// start) tells a copy still in use from one left behind, whatever the settings say.
//
// A hold is on the file as it is when taken: a file replaced by a rename is held again. The
// holder tells by it whether the file under the name is still the one it wrote, so that it
// never deletes or replaces what another instance saved there since.
class INTERFACE_API MCFileHold {
public:
    MCFileHold() = default;
    // Holds the regular file at path; holds nothing when it cannot be opened.
    explicit MCFileHold(const std::string& path);
    ~MCFileHold();
    MCFileHold(MCFileHold&& other) noexcept;
    MCFileHold& operator=(MCFileHold&& other) noexcept;
    MCFileHold(const MCFileHold&) = delete;
    MCFileHold& operator=(const MCFileHold&) = delete;

    bool IsHolding() const { return m_fd >= 0; }
    // Whether the file at path is the one held, as it was when the hold was taken: not once
    // another program replaced it or wrote into it, nor when nothing is held.
    bool IsOn(const std::string& path) const;
    // Whether any hold, of this process or another, is on the file at path.
    static bool IsHeld(const std::string& path);

private:
    int m_fd = -1;
    std::optional<plat::FileIdentity> m_identity;
};

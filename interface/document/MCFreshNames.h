#pragma once

#include "interface/InterfaceExport.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

// New names for recovery copies in one folder: "~<title>.kvd", then "~<title> (2).kvd",
// "~<title> (3).kvd" and so on, each taken at once by an empty file so that no other instance
// takes it too. The folder is listed once, when the first name is asked for, and each title's
// numbers go on from the last one given: a start that moves many copies of one title into a
// folder that holds many already tries each name once, not once a copy.
//
// The name takes the start of the title, bounded in length whatever the title's, and only what
// a user could type of it: control characters (tabs, line ends and NULs among them) and slashes
// become spaces, bytes that are no UTF-8 question marks. It always ends in ".kvd": the copy is a
// native document.
class INTERFACE_API MCFreshNames {
public:
    explicit MCFreshNames(std::string folder);

    // A new file's path, made empty in the folder (made too when it is not there); nothing when
    // no name can be had, with the reason in words for the user in why.
    std::optional<std::string> Take(const std::string& title, std::string& why);

private:
    // Lists the folder, made first when it is not there; false with why when it cannot be.
    bool List(std::string& why);

    std::string m_folder;
    bool m_listed = false;
    std::unordered_set<std::string> m_taken;
    // The first number not yet tried, by name stem.
    std::unordered_map<std::string, int> m_next;
};

// A name the user points elsewhere with a symbolic link (a dotfiles
// folder): where it leads, so that the file there is replaced in its place
// as an editor does, never a file someone else could have chosen.
#pragma once
#include <string>

namespace host {

// The file path leads to through its symbolic links, or path itself when it
// is no link (or nothing yet). False, with the reason, when a link is not to
// be followed: one made by another user, one that leads nowhere, or to
// something other than a regular file of the user's own.
bool follow_own_link(const std::string& path, std::string& target, std::string& why);

} // namespace host

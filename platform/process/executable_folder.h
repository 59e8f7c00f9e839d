// Where the running program's executable lies, so that an installed program can reach the files
// installed beside it whatever the working folder.
#pragma once

#include <string>

// The folder holding this executable, symbolic links resolved, with a trailing '/'; empty when
// the system does not say.
std::string executableFolder();

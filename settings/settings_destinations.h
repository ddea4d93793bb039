// Destinations as the settings text writes them (code page 932 bytes): the
// destination rule on the name the program will use. For the settings
// loading and the publisher's check (the folders the names need:
// needed_folders.h).
#pragma once

#include <string>

#include "core/destination_rule.h"

// The problem of a destination as the settings text writes it (code page 932
// bytes): converted as the program converts it, then judged as above.
DestinationProblem settingsDestinationProblemOf(const std::string& name);

// Whether a destination name that stays inside the install folder names a
// folder rather than a file: it ends in a real separator (not the trail byte
// of ソ), or its last component is "." or "..". No file can be created there.
bool namesAFolder(const std::string& name);

// The folders a patch's destinations need below the install folder, for the
// publisher's check. Apart from the destination rule (settings_destinations.h)
// so that the program, which creates no folder, does not carry it.
#pragma once

#include <string>
#include <vector>

// The subfolders of the install folder that the accepted destinations need
// (the program creates none): each folder's parents before it, each folder
// once (letters without case), in the order first met. Names are as the
// settings write them, joined by backslashes, with "." and ".." resolved as
// Windows resolves them; a trail byte 0x5C (ソ, 表) separates nothing.
// Destinations the rule refuses are passed over.
std::vector<std::string> foldersNeededBy(const std::vector<std::string>& destinations);

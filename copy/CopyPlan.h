// The one plan of a copy: for every listed file the copy writes, where it is
// read from, where it goes, the names it is staged and kept under, and what
// must hold before anything is written there. Worked out from the entries
// and one listing of the folders they go to (core/PathResolver.h, through
// core/FileProbe.h). The start checks, the transaction and patch-check's
// dry run all ask it, so the checker reports what the player would meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/record_form.h"
#include "core/PatchFileEntry.h"

struct CopyPlan {
    std::wstring installFolder;
    // One for each entry copied, in list order: its place in the list, its
    // destination as the settings spell it, the earlier planned file it
    // moves aside, and the names the run records below the install folder:
    // the destination resolved (folders as on the disk, a short name as the
    // long one it stands for, no trailing dot), the staged name and the kept
    // one (none: the destination is new).
    std::vector<RunFile> files;
    // Every new file is staged beside its destination while the old one
    // still exists: the drive must hold all of them at once.
    std::uint64_t neededBytes = 0;
};

// The plan of copying the entries with a known size into `installFolder`:
// staged and kept names that are in use neither on the disk, as its folders
// were listed now, nor by an earlier file of the plan.
CopyPlan planCopy(const std::wstring& installFolder, const std::vector<PatchFileEntry>& entries);

// What must hold before the copy writes anything for `file`: no link on the
// way from the install folder, its folder there (the program makes none),
// and a destination that can be replaced (not read-only, hidden or system;
// not open in another program), in that order. The text of the player's
// box for the first that does not; nothing when all do.
std::optional<std::wstring> refusalBeforeWriting(const std::wstring& installFolder, const RunFile& file);

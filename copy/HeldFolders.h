// The folders a run acts in, held from the moment its names are checked
// for links until it ends: the install folder, opened by its path (it may
// itself be a link, by design), and every folder below it on the way to a
// planned name, each opened relative to its parent's handle without
// following a link. None is shared for deleting, so no other program can
// rename or replace one while the run holds it; and every file operation of
// the run names one of these handles and a bare name (copy/OwnFiles.h), so
// no path of a file below the install folder is handed to the system once
// they are held. The program runs as administrator in a folder any user may
// write to: a folder swapped for a link after a check by name would turn its
// moves and deletions onto files outside the game.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "copy/record_form.h"
#include "core/HandleOwners.h"

// Opens `name`, a bare name in the folder `folder` is open on, with NtCreateFile
// and `folder` as its root; `status` gets the system's answer. An invalid
// handle when it fails.
UniqueHandle openInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                          ULONG options, LONG& status);

class HeldFolders {
public:
    enum class Outcome {
        held,     // every folder is held
        link,     // a folder on the way is a link: `name` says which, as the record spells it up to it
        unusable  // a folder can't be opened: `name` says which (the install folder's path, or as the record spells it)
    };
    struct Result {
        Outcome outcome = Outcome::held;
        std::wstring name;
    };

    // Holds the install folder and the folders of every name of `files`,
    // and sets where each file's names are acted on (HeldPlace). A folder
    // that is not there holds nothing: the files named in it are found
    // nowhere.
    Result hold(const std::wstring& installFolder, std::vector<RunFile>& files);

    // The held folder of `file`'s names; null for a folder that was not
    // there (or before the folders are held).
    HANDLE folderOf(const RunFile& file) const {
        return file.place.folder < folders_.size() ? folders_[file.place.folder].handle.get() : nullptr;
    }

    // Flushes every held folder with `flush` (FlushFileBuffers): what the
    // moves changed in them reaches the disk. False at the first that fails.
    bool flushAll(BOOL(WINAPI* flush)(HANDLE folder)) const;

private:
    struct Held {
        std::wstring relative;  // below the install folder; empty: the install folder
        UniqueHandle handle;
    };
    std::size_t indexOf(const std::wstring& relative) const;
    // Holds `relative` and the folders above it; a link ends it.
    Result holdFolder(const std::wstring& relative, std::size_t& index);
    // Opens `name` in the held folder `parent` and holds it as `relative`.
    Result holdBelow(std::size_t parent, const std::wstring& relative, const std::wstring& name);

    std::vector<Held> folders_;
};

// The rights a folder is held with: listing it (to find a link in it, and
// the names the copy reads), adding and removing names in it, and flushing
// it.
inline constexpr ACCESS_MASK heldFolderAccess =
    FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

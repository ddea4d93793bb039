/*
 * Looks at what lies at a name in a held folder without following a link there, and acts only
 * through the handle that was looked at. openIfRecorded sorts what it finds and hands back an open
 * handle only for the recorded file. deleteOpened and FileMover::move then act on that handle.
 * identityInFolder and stillReplaceable only look, closing their handle before they return.
 */
#include "copy/OwnFiles.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <optional>

#include "copy/HeldFolders.h"
#include "core/FileProbe.h"

namespace {

constexpr LONG objectNameNotFound = static_cast<LONG>(0xC0000034);
constexpr LONG objectPathNotFound = static_cast<LONG>(0xC000003A);
constexpr LONG fileIsADirectory = static_cast<LONG>(0xC00000BA);

// A missing name and a missing path both count as nothing there.
bool nothingThere(LONG status) { return status == objectNameNotFound || status == objectPathNotFound; }

}  // namespace

OpenedAtName openIfRecorded(HANDLE folder, std::wstring_view name, const RecordedFile& recorded,
                            std::uint32_t volume) {
    OpenedAtName opened;
    // With no folder, the result stays `nothing` with no handle.
    if (folder == nullptr) {
        return opened;
    }
    // Shared for reading and writing as any move is, never for deleting: no
    // one moves or deletes the file between the look and the change.
    LONG status = 0;
    // DELETE is the right that renaming and deleting through this handle need;
    // FILE_NON_DIRECTORY_FILE makes a folder at the name fail with fileIsADirectory, which counts
    // as `other`.
    opened.file = openInFolder(folder, name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, status);
    if (!opened.file.valid()) {
        // What else fails to open is held by another program, or closed to
        // this one.
        opened.found = nothingThere(status)        ? FoundAtName::nothing
                       : status == fileIsADirectory ? FoundAtName::other
                                                    : FoundAtName::held;
        return opened;
    }
    const std::optional<FileOnVolume> found = fileOnVolume(opened.file.get(), volume);
    // An unreadable identity, a file on another volume, something that is not a plain file, or an
    // unrecognised identity all count as `other`, and the handle is closed so the caller has
    // nothing to act through.
    if (!found || !found->plainFile || !recorded.recognises(found->identity)) {
        opened.file.reset();
        opened.found = FoundAtName::other;
        return opened;
    }
    opened.found = FoundAtName::recorded;
    return opened;
}

std::optional<FileIdentity> identityInFolder(HANDLE folder, std::wstring_view name, std::uint32_t volume) {
    LONG status = 0;
    const UniqueHandle file = openInFolder(folder, name, FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                           FILE_OPEN_REPARSE_POINT, status);
    // Null both when nothing is there and when the name can't be opened.
    return file.valid() ? identityOnVolume(file.get(), volume) : std::nullopt;
}

bool stillReplaceable(HANDLE folder, std::wstring_view name) {
    LONG status = 0;
    // DELETE is asked for so that a file another program holds against deletion fails here, as the
    // move aside would; any failure other than a missing name gives false.
    const UniqueHandle file = openInFolder(folder, name, DELETE | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                           FILE_OPEN_REPARSE_POINT, status);
    if (!file.valid()) {
        return nothingThere(status);
    }
    FILE_BASIC_INFO basic;
    // A failure to read the attributes also counts as not replaceable.
    return GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
           (basic.FileAttributes & (protectingAttributes | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

bool deleteOpened(UniqueHandle& file) {
    // TRUE marks the file to be deleted when its last handle closes.
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool marked = SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
    // The name goes when the last handle does.
    file.reset();
    return marked;
}

void FileMover::makeRoomFor(std::size_t longestName) {
    // For a longest name of 10 characters this is the offset of FileName plus 22 bytes, the extra
    // character being the terminator; the buffer only grows.
    const std::size_t size = offsetof(FILE_RENAME_INFORMATION, FileName) + (longestName + 1) * sizeof(wchar_t);
    if (information_.size() < size) {
        information_.resize(size);
    }
}

// SetFileInformationByHandle refuses a root folder for a rename
// (ERROR_INVALID_PARAMETER): the call below it takes one.
bool FileMover::move(HANDLE file, HANDLE folder, std::wstring_view name) {
    // Making room again lets a name longer than the one prepared for still fit, though only that
    // case allocates.
    makeRoomFor(name.size());
    auto* information = reinterpret_cast<FILE_RENAME_INFORMATION*>(information_.data());
    // With ReplaceIfExists off, a name that is already taken makes the rename fail instead of
    // replacing it.
    information->ReplaceIfExists = FALSE;
    information->RootDirectory = folder;
    information->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::memcpy(information->FileName, name.data(), name.size() * sizeof(wchar_t));
    information->FileName[name.size()] = L'\0';
    IO_STATUS_BLOCK io{};
    // With a null folder the call is never made and the move fails; the length passed is the whole
    // buffer, however short the name.
    return folder != nullptr && NtSetInformationFile(file, &io, information, static_cast<ULONG>(information_.size()),
                                                     FileRenameInformation) >= 0;
}

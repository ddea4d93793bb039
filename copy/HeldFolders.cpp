/*
 * Opens, and keeps open, the install folder and every folder on the way to a planned name,
 * checking each folder for a link as it is opened relative to its parent. hold opens the install
 * folder by path as entry 0. For each file's folder it calls holdFolder, which walks the folder's
 * parts from the top: a part already held (indexOf) is reused, and any other is opened under the
 * folder above it by holdBelow, through openInFolder and isLink. hold then stores in each file the
 * index of its folder, and flushAll later flushes every entry that has a handle.
 */
#include "copy/HeldFolders.h"

#include <winternl.h>

#include <cstring>

#include "core/FileNames.h"
#include "core/path_text.h"

// Not declared by mingw-w64's winternl.h; exported by ntdll.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                                               PIO_STATUS_BLOCK status, PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                               PUNICODE_STRING fileName, BOOLEAN restartScan);

namespace {

constexpr LONG objectNameNotFound = static_cast<LONG>(0xC0000034);
constexpr LONG objectPathNotFound = static_cast<LONG>(0xC000003A);
constexpr auto fileIdBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);
constexpr auto fileAttributeTagInformation = static_cast<FILE_INFORMATION_CLASS>(35);

// The string borrows the view's characters instead of copying them, and counts no terminator, so
// it is usable only while `text` lives.
UNICODE_STRING unicodeOf(std::wstring_view text) {
    const auto bytes = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    return UNICODE_STRING{bytes, bytes, const_cast<wchar_t*>(text.data())};
}

// Whether the folder opened as `name` in `parent` is a link. Windows tells
// it by the handle opened on the link itself (FILE_OPEN_REPARSE_POINT);
// Wine follows a Unix link even so, and only the parent's listing shows it
// (0x410).
bool isLink(HANDLE parent, const std::wstring& name, HANDLE opened) {
    struct {
        ULONG attributes;
        ULONG tag;
    } tag{};
    IO_STATUS_BLOCK io{};
    // A query that fails counts as a link, so the run never acts in a folder whose kind can't be
    // told.
    if (NtQueryInformationFile(opened, &io, &tag, sizeof tag, fileAttributeTagInformation) < 0 ||
        (tag.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return true;
    }
    // Room for one entry with a name of up to 512 characters; a single entry from a restarted scan
    // gives the first match of `name` in the parent's listing.
    alignas(FILE_ID_BOTH_DIR_INFO) unsigned char listed[sizeof(FILE_ID_BOTH_DIR_INFO) + 512 * sizeof(wchar_t)];
    UNICODE_STRING pattern = unicodeOf(name);
    if (NtQueryDirectoryFile(parent, nullptr, nullptr, nullptr, &io, listed, sizeof listed,
                             fileIdBothDirectoryInformation, TRUE, &pattern, TRUE) < 0) {
        return true;
    }
    const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listed);
    // Only the first entry returned is read.
    return (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

UniqueHandle openInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                          ULONG options, LONG& status) {
    UNICODE_STRING text = unicodeOf(name);
    OBJECT_ATTRIBUTES attributes;
    // With `folder` as the root, `name` is taken relative to that handle, not as a path, and it
    // matches without regard to case.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE opened = nullptr;
    // As CreateFileW asks: synchronous I/O needs the right to wait on the
    // handle, and every handle of the run reads its file's identity.
    status = NtCreateFile(&opened, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
                          FILE_ATTRIBUTE_NORMAL, share, disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr,
                          0);
    // On failure `status` still carries the system's answer, so callers can tell a missing name
    // from a refusal.
    return UniqueHandle(status >= 0 ? opened : nullptr);
}

std::size_t HeldFolders::indexOf(const std::wstring& relative) const {
    std::size_t index = 0;
    // A linear search that returns folders_.size() when nothing matches; sameFileName lets two
    // spellings of one folder share a single entry.
    while (index < folders_.size() && !sameFileName(folders_[index].relative, relative)) {
        ++index;
    }
    return index;
}

HeldFolders::Result HeldFolders::holdBelow(std::size_t parent, const std::wstring& relative, const std::wstring& name) {
    HANDLE parentHandle = folders_[parent].handle.get();
    UniqueHandle opened;
    // Below a folder that was not there, nothing is opened, and the child is held with a null
    // handle as well, so every folder under a missing one is null.
    if (parentHandle != nullptr) {
        LONG status = 0;
        opened = openInFolder(parentHandle, name, heldFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                              FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, status);
        if (opened.valid() && isLink(parentHandle, name, opened.get())) {
            return {Outcome::link, relative};
        }
        // A folder that is not there holds no file of the run's; one that
        // can't be opened might.
        if (!opened.valid() && status != objectNameNotFound && status != objectPathNotFound) {
            return {Outcome::unusable, relative};
        }
    }
    // A missing folder is still pushed with its null handle, so that its index exists for the
    // folders below it and for the files in it.
    folders_.push_back({relative, std::move(opened)});
    return {};
}

HeldFolders::Result HeldFolders::holdFolder(const std::wstring& relative, std::size_t& index) {
    // Each folder on the way, from the install folder down: the one held
    // already, or opened in the one above it.
    index = 0;
    // For "a\b": the first pass finds end 1, holds "a" under the install folder; the second has
    // start 2 and no separator, and holds "a\b" as "b" under "a". An empty folder skips the loop
    // and leaves index 0, the install folder.
    for (std::size_t start = 0; !relative.empty(); ) {
        const std::size_t end = relative.find_first_of(L"\\/", start);
        const std::wstring upToHere = relative.substr(0, end);
        const std::size_t held = indexOf(upToHere);
        if (held < folders_.size()) {
            index = held;
        } else {
            const Result opened = holdBelow(index, upToHere, relative.substr(start, end - start));
            if (opened.outcome != Outcome::held) {
                return opened;
            }
            // The newly held folder is last, and the next part is opened under it.
            index = folders_.size() - 1;
        }
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

HeldFolders::Result HeldFolders::hold(const std::wstring& installFolder, std::vector<RunFile>& files) {
    // Clearing first makes a second call start over, with the install folder at index 0 again.
    folders_.clear();
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    UniqueHandle install(CreateFileW(installFolder.c_str(), heldFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!install.valid()) {
        return {Outcome::unusable, installFolder};
    }
    folders_.push_back({std::wstring(), std::move(install)});
    for (RunFile& file : files) {
        const std::wstring folder = folderOfPath(file.destination);
        std::size_t index = 0;
        const Result held = holdFolder(folder, index);
        if (held.outcome != Outcome::held) {
            return held;
        }
        // The second value is where the file's bare name starts in its destination: past the
        // folder and one separator, so 5 for a folder named "data", and 0 for a file directly in
        // the install folder.
        file.place = {index, folder.empty() ? 0 : folder.size() + 1};
    }
    return {};
}

bool HeldFolders::flushAll(BOOL(WINAPI* flush)(HANDLE folder)) const {
    for (const Held& held : folders_) {
        // Folders that were not there have no handle and are skipped; the first failure stops the
        // loop, leaving the remaining folders unflushed.
        if (held.handle.valid() && !flush(held.handle.get())) {
            return false;
        }
    }
    return true;
}

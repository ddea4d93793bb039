/*
 * Answers questions about paths and open handles with Win32 calls. Find-first searches give
 * existence and size, attribute reads give the folder tests, and an unshared open gives the in-use
 * check. A file's identity goes from a path or a handle through identityOf or identityOnVolume to
 * fileOnVolume. That joins the volume serial, the index from NtQueryInformationFile, the size and
 * the last write time. The file-global seam set by setFileIndexSeam rewrites every index read.
 */
#include "core/FileProbe.h"

#include <winternl.h>

#include "core/HandleOwners.h"

FoundFile findAt(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    FindHandle search(FindFirstFileW(path.c_str(), &found));
    if (!search.valid()) {
        return {};
    }
    // The size joins the two 32-bit halves: high 1 and low 5 give 4294967301.
    return {true, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, found.dwFileAttributes,
            (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow};
}

bool pathExists(const wchar_t* path) {
    WIN32_FIND_DATAW found;
    FindHandle search(FindFirstFileW(path, &found));
    return search.valid();
}

bool isFolderAt(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isOpenElsewhere(const std::wstring& path) {
    // Read access is enough to meet every other open that reads, writes or
    // deletes: with no sharing at all, any of them refuses this one.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    // Read right after the open, so the error is the open's; it is weighed only when the handle is
    // invalid.
    const DWORD error = GetLastError();
    return !file.valid() && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION);
}

namespace {

// The identity of a file, opened for its attributes only: a running
// program's image file opens so too.
std::optional<FileIdentity> fileIdentity(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    // A path that can't be opened gives nothing, and isSameFile is then false.
    return file.valid() ? identityOf(file.get()) : std::nullopt;
}

}  // namespace

std::optional<FileIdentity> identityOf(HANDLE file) {
    DWORD volume = 0;
    // The serial is read from this handle's own volume on every call; identityOnVolume takes one
    // read beforehand instead.
    if (!GetVolumeInformationByHandleW(file, nullptr, 0, &volume, nullptr, nullptr, nullptr, 0)) {
        return std::nullopt;
    }
    return identityOnVolume(file, volume);
}

std::optional<FileIdentity> identityOnVolume(HANDLE file, const std::optional<std::uint32_t>& volume) {
    // A failed volumeSerialOf passes straight through as nothing, so callers can hand its result
    // in unchecked.
    if (!volume) {
        return std::nullopt;
    }
    const std::optional<FileOnVolume> found = fileOnVolume(file, *volume);
    return found ? std::optional<FileIdentity>(found->identity) : std::nullopt;
}

std::optional<std::uint32_t> volumeSerialOf(const std::wstring& path) {
    // Backup semantics: a folder opens so too.
    UniqueHandle opened(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD serial = 0;
    if (!opened.valid() ||
        !GetVolumeInformationByHandleW(opened.get(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        return std::nullopt;
    }
    return serial;
}

namespace {

FileIndexSeam fileIndexSeam = nullptr;

// The file's index on its volume, as GetFileInformationByHandle gives it,
// asked without the volume's serial that call reads each time.
std::optional<std::uint64_t> fileIndexOf(HANDLE file) {
    // Only the single 64-bit index that this information class returns is laid out, and its size
    // is the buffer length passed.
    struct {
        LARGE_INTEGER indexNumber;
    } internal{};
    IO_STATUS_BLOCK status{};
    constexpr auto fileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
    // Any status with the top bit set, warning or error, counts as failure.
    if (NtQueryInformationFile(file, &status, &internal, sizeof internal, fileInternalInformation) < 0) {
        return std::nullopt;
    }
    const auto index = static_cast<std::uint64_t>(internal.indexNumber.QuadPart);
    // With a seam set, every caller sees the index the seam returns instead of the drive's.
    return fileIndexSeam != nullptr ? fileIndexSeam(file, index) : index;
}

}  // namespace

void setFileIndexSeam(FileIndexSeam seam) { fileIndexSeam = seam; }

std::optional<FileOnVolume> fileOnVolume(HANDLE file, std::uint32_t volume) {
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    // Both queries must succeed: the basic one gives attributes and last write time, the standard
    // one the end-of-file size.
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> index = fileIndexOf(file);
    if (!index) {
        return std::nullopt;
    }
    FileOnVolume found;
    found.identity = FileIdentity{volume, *index, static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                                  static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart)};
    // Only the directory and reparse bits decide this, so a file marked read-only, hidden or
    // archive is still plain.
    found.plainFile = (basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    return found;
}

bool isSameFile(const std::wstring& first, const std::wstring& second) {
    const std::optional<FileIdentity> one = fileIdentity(first);
    const std::optional<FileIdentity> other = fileIdentity(second);
    // Only volume and index are compared, so size and write time don't decide it and a file
    // changed between the two opens still matches itself.
    return one && other && one->volume == other->volume && one->index == other->index;
}

std::optional<std::wstring> firstLinkBelow(const std::wstring& folder, const std::wstring& relative) {
    std::size_t start = 0;
    // `<=` lets the last name without a trailing separator be tested. For "data\sub" (8 units),
    // "data" is tried, then "data\sub", then start becomes 9 and the loop ends.
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) {
            end = relative.size();
        }
        // Empty parts from doubled, leading or trailing separators name nothing and are skipped.
        // The prefix tested still spells them as given.
        if (end > start) {
            const std::wstring name = relative.substr(0, end);
            const DWORD attributes = GetFileAttributesW((folder + L'\\' + name).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                // Nothing there, so nothing further down either.
                return std::nullopt;
            }
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                return name;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

DiskFreeSpace diskFiguresOf(const std::wstring& root) {
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    // A failed query leaves the zeros.
    GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
    // A failed query returns zeros, and total clusters are read but not returned.
    return {sectorsPerCluster, bytesPerSector, freeClusters};
}

std::optional<std::uint64_t> freeBytesFor(const std::wstring& folder) {
    ULARGE_INTEGER available{};
    // Counts only the bytes available to the caller, which per-user quotas can make less than the
    // drive's free total.
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

std::vector<NameInFolder> namesInFolder(const std::wstring& folder) {
    std::vector<NameInFolder> names;
    WIN32_FIND_DATAW found;
    // A missing or unreadable folder gives the same empty list as an empty folder.
    FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search.valid()) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            // cAlternateFileName is empty when the file system keeps no short name.
            names.push_back({name, found.cAlternateFileName});
        }
    } while (FindNextFileW(search.get(), &found));
    return names;
}

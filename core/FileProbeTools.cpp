// The questions to the file system that only the publisher's tools and the
// tests ask: in a file of their own, so that the program, which links
// core/FileProbe.cpp, does not carry them.
#include "core/FileProbe.h"

#include "core/HandleOwners.h"

namespace {

// Appends depth first: each folder's entry, then everything below it, before its next sibling.
// `prefix` carries the path from the top, so top\a\b.txt is listed as "a\b.txt" after "a". A
// folder that can't be listed keeps its own entry but adds nothing below it.
void listInto(const std::wstring& folder, const std::wstring& prefix, std::vector<FolderEntry>& entries) {
    WIN32_FIND_DATAW found;
    FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search.valid()) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        FolderEntry entry;
        entry.name = prefix + name;
        entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.attributes = found.dwFileAttributes;
        entry.lastWrite = (std::uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32) | found.ftLastWriteTime.dwLowDateTime;
        entries.push_back(entry);
        // Only the directory bit is tested, so a folder that is a link is descended into as well.
        if (entry.isFolder) {
            listInto(folder + L"\\" + name, entry.name + L"\\", entries);
        }
    } while (FindNextFileW(search.get(), &found));
}

}  // namespace

bool isFileAt(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> fileBytesAt(const std::wstring& path) {
    // Sharing reads only: the open fails while another handle has the file open for writing.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return std::nullopt;
    }
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    DWORD read = 0;
    // An empty file skips ReadFile and gives empty bytes. A short read is trimmed by the resize to
    // what was actually read.
    if (size > 0 && !ReadFile(file.get(), bytes.data(), size, &read, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(read);
    return bytes;
}

std::vector<FolderEntry> listFolderTree(const std::wstring& folder) {
    std::vector<FolderEntry> entries;
    listInto(folder, L"", entries);
    return entries;
}

// What the names of a copy of many small files cost, alone: a stand-in that
// makes the copy's own calls (NtCreateFile relative to a held folder, as
// copy/HeldFolders.h opens, and NtSetInformationFile renames with a root
// folder, as copy/OwnFiles.h moves) in three layouts, without the copy's
// record, checks, flushes or dialog. scripts/bench runs it after its
// tables, to tell a cost of the system (Wine looks through a whole folder
// for each name not yet in it) from the program's own.
//
//   bench_name_costs.exe WORK_FOLDER COUNT...
//
// For each COUNT and layout, in a game folder of COUNT old files of 4 KB
// made anew in WORK_FOLDER (made by it: it must not be there yet), the layout
// replaces every file; printed: the time a file of its three steps.
//   beside   the new file written beside its destination ("~new"), the old
//            one moved aside beside it ("~old"), the new one moved in, the
//            old one deleted: three names new to the game folder a file
//   staging  the new file written in a staging folder of the run's own, in
//            subfolders of 64 names; the old one moved aside into it; the
//            new one moved in: one name new to the game folder a file
//   linked   as staging, but the old file linked into the staging folder
//            and the new one renamed over it: no name new to the game folder
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "copy/HeldFolders.h"
#include "core/HandleOwners.h"

namespace {

constexpr std::size_t fileSize = 4096;
constexpr std::size_t namesASubfolder = 64;
// FileLinkInformation, which mingw's winternl.h does not name.
constexpr FILE_INFORMATION_CLASS fileLinkInformation = static_cast<FILE_INFORMATION_CLASS>(11);

enum class Layout { beside, staging, linked };

double secondsNow() {
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring numbered(const wchar_t* prefix, std::size_t number, const wchar_t* suffix) {
    return prefix + std::to_wstring(number) + suffix;
}

// A rename (or, with fileLinkInformation, a new link) of `file` to `name`
// in `folder`, as the copy's FileMover does it.
bool renameTo(HANDLE file, HANDLE folder, const std::wstring& name, bool replace,
              FILE_INFORMATION_CLASS kind = FileRenameInformation) {
    std::vector<unsigned char> bytes(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
    auto* information = reinterpret_cast<FILE_RENAME_INFORMATION*>(bytes.data());
    information->ReplaceIfExists = replace ? TRUE : FALSE;
    information->RootDirectory = folder;
    information->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::memcpy(information->FileName, name.data(), name.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io{};
    return NtSetInformationFile(file, &io, information, static_cast<ULONG>(bytes.size()), kind) >= 0;
}

UniqueHandle openFolder(HANDLE parent, const std::wstring& name, ULONG disposition) {
    LONG status = 0;
    return openInFolder(parent, name, heldFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition,
                        FILE_DIRECTORY_FILE, status);
}

UniqueHandle openFile(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition) {
    LONG status = 0;
    return openInFolder(folder, name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                        FILE_NON_DIRECTORY_FILE, status);
}

bool deleteThrough(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

struct Times {
    double write = 0;
    double moves = 0;
    double deletes = 0;
};

class NameCosts {
public:
    NameCosts(const std::wstring& folder, std::size_t count) : folder_(folder), count_(count) {}

    bool measure(Layout layout, Times& times) {
        if (!makeGame()) {
            return false;
        }
        UniqueHandle game = openFolder(nullptr, L"\\??\\" + folder_, FILE_OPEN);
        if (!game.valid()) {
            return false;
        }
        std::vector<UniqueHandle> subfolders;
        UniqueHandle staging;
        if (layout != Layout::beside) {
            staging = openFolder(game.get(), L"~run", FILE_CREATE);
            for (std::size_t made = 0; staging.valid() && made * namesASubfolder < count_; ++made) {
                subfolders.push_back(openFolder(staging.get(), std::to_wstring(made), FILE_CREATE));
            }
        }
        const auto stagingOf = [&](std::size_t file) {
            return layout == Layout::beside ? game.get() : subfolders[file / namesASubfolder].get();
        };
        const auto stagedName = [&](std::size_t file) {
            return layout == Layout::beside ? destination(file) + L"~new" : std::to_wstring(file);
        };
        const auto keptName = [&](std::size_t file) {
            return layout == Layout::beside ? destination(file) + L"~old" : std::to_wstring(file) + L".old";
        };

        const std::string bytes(fileSize, 'n');
        std::vector<UniqueHandle> staged(count_);
        double start = secondsNow();
        for (std::size_t file = 0; file < count_; ++file) {
            staged[file] = openFile(stagingOf(file), stagedName(file), GENERIC_WRITE | DELETE, FILE_CREATE);
            DWORD written = 0;
            if (!staged[file].valid() ||
                !WriteFile(staged[file].get(), bytes.data(), fileSize, &written, nullptr)) {
                return false;
            }
        }
        times.write = secondsNow() - start;

        start = secondsNow();
        for (std::size_t file = 0; file < count_; ++file) {
            UniqueHandle old = openFile(game.get(), destination(file), DELETE, FILE_OPEN);
            if (!old.valid()) {
                return false;
            }
            if (layout == Layout::linked) {
                // The old file keeps a second name; the destination is
                // replaced once nothing holds it open.
                if (!renameTo(old.get(), stagingOf(file), keptName(file), false, fileLinkInformation)) {
                    return false;
                }
                old.reset();
                if (!renameTo(staged[file].get(), game.get(), destination(file), true)) {
                    return false;
                }
            } else if (!renameTo(old.get(), stagingOf(file), keptName(file), false) ||
                       !renameTo(staged[file].get(), game.get(), destination(file), false)) {
                return false;
            }
        }
        times.moves = secondsNow() - start;

        start = secondsNow();
        for (std::size_t file = 0; file < count_; ++file) {
            staged[file].reset();
            const UniqueHandle kept = openFile(stagingOf(file), keptName(file), DELETE, FILE_OPEN);
            if (!kept.valid() || !deleteThrough(kept.get())) {
                return false;
            }
        }
        times.deletes = secondsNow() - start;
        return true;
    }

private:
    std::wstring destination(std::size_t file) const { return numbered(L"f", file, L".dat"); }

    // The game folder, new: the old files, and nothing else.
    bool makeGame() {
        if (!CreateDirectoryW(folder_.c_str(), nullptr)) {
            return false;
        }
        const std::string bytes(fileSize, 'o');
        for (std::size_t file = 0; file < count_; ++file) {
            const UniqueHandle made(CreateFileW((folder_ + L'\\' + destination(file)).c_str(), GENERIC_WRITE, 0,
                                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            if (!made.valid() || !WriteFile(made.get(), bytes.data(), fileSize, &written, nullptr)) {
                return false;
            }
        }
        return true;
    }

    std::wstring folder_;
    std::size_t count_;
};

}  // namespace

int wmain(int count, wchar_t** arguments) {
    if (count < 3 || !CreateDirectoryW(arguments[1], nullptr)) {
        std::fputs("usage: bench_name_costs WORK_FOLDER COUNT... (WORK_FOLDER made anew)\n", stderr);
        return 2;
    }
    std::printf("| files | layout | write a file | moves a file | delete a file | all, a file |\n");
    std::printf("|---|---|---|---|---|---|\n");
    const std::pair<Layout, const char*> layouts[] = {
        {Layout::beside, "beside"}, {Layout::staging, "staging"}, {Layout::linked, "linked"}};
    for (int argument = 2; argument < count; ++argument) {
        const std::size_t files = static_cast<std::size_t>(_wtoi(arguments[argument]));
        for (const auto& [layout, name] : layouts) {
            NameCosts costs(std::wstring(arguments[1]) + L'\\' + std::to_wstring(files) + L'-' +
                                std::wstring(name, name + std::strlen(name)), files);
            Times times;
            if (files == 0 || !costs.measure(layout, times)) {
                std::printf("FAILED: %s with %u files\n", name, static_cast<unsigned>(files));
                return 1;
            }
            const double each = 1000.0 / static_cast<double>(files);
            std::printf("| %u | %s | %.3f ms | %.3f ms | %.3f ms | %.3f ms |\n", static_cast<unsigned>(files), name,
                        times.write * each, times.moves * each, times.deletes * each,
                        (times.write + times.moves + times.deletes) * each);
        }
    }
    return 0;
}

#include "copy/CopyTransaction.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/FileNames.h"
#include "core/FileProbe.h"
#include "core/PathResolver.h"
#include "core/path_text.h"

namespace {

// The longest bare name a move gives.
std::size_t longestLeafOf(const std::vector<RunFile>& files) {
    std::size_t longest = 0;
    for (const RunFile& file : files) {
        const PlannedPaths& paths = file.paths;
        longest = std::max({longest, paths.destinationLeaf.size(), paths.stagedLeaf.size(), paths.keptLeaf.size()});
    }
    return longest;
}

}  // namespace

CopyTransaction::CopyTransaction(const std::wstring& recordsKey, const RecordedGame& game)
    : recordsKey_(recordsKey), game_(game) {}

void CopyTransaction::plan(CopyPlan plan) {
    plan_ = std::move(plan);
    volume_ = volumeSerialOf(plan_.installFolder);
    identities_.reserve(2 * identityRecordSize * plan_.files.size());
}

HeldFolders::Result CopyTransaction::holdFolders() {
    const HeldFolders::Result held = folders_.hold(plan_.installFolder, plan_.files);
    // Made now, so that the run allocates nothing once it has begun.
    mover_.makeRoomFor(longestLeafOf(plan_.files));
    return held;
}

bool CopyTransaction::destinationStillReplaceable(std::size_t planned) const {
    const RunFile& file = plan_.files[planned];
    return !file.replaces() || stillReplaceable(folders_.folderOf(file), file.paths.destinationLeaf);
}

bool CopyTransaction::writeRecord() {
    return record_.create(recordsKey_, plan_.installFolder, volume(), game_, plan_.files);
}

UniqueHandle CopyTransaction::createStaged(std::size_t planned) {
    // Never over a file: the name was free when it was chosen, and whatever
    // took it since is not the run's. Unshared while it is written.
    const RunFile& file = plan_.files[planned];
    LONG status = 0;
    UniqueHandle staged = openInFolder(folders_.folderOf(file), file.paths.stagedLeaf, GENERIC_WRITE | DELETE, 0,
                                       FILE_CREATE, FILE_NON_DIRECTORY_FILE, status);
    if (!staged.valid()) {
        return staged;
    }
    // Left to the system to flush: a staged file a power cut leaves
    // unrecorded stays as it is, one a kill leaves is the run's to delete.
    const std::optional<FileIdentity> identity = identityOnVolume(staged.get(), volume_);
    const RecordedFile made{RecordedFile::Known::made, identity.value_or(FileIdentity{})};
    IdentityRecord record;
    writeIdentityRecord(IdentityRole::made, planned, made.identity, record);
    if (!identity || !record_.add(record, identityRecordSize)) {
        deleteOpened(staged);
        return staged;
    }
    plan_.files[planned].stagedFile = made;
    return staged;
}

bool CopyTransaction::stagedWritten(std::size_t planned, HANDLE staged) {
    const std::optional<FileIdentity> identity = identityOnVolume(staged, volume_);
    if (!identity) {
        return false;
    }
    const FILETIME lastWrite{static_cast<DWORD>(identity->lastWrite), static_cast<DWORD>(identity->lastWrite >> 32)};
    if (!SetFileTime(staged, nullptr, nullptr, &lastWrite)) {
        return false;
    }
    plan_.files[planned].stagedFile = {RecordedFile::Known::whole, *identity};
    return true;
}

bool CopyTransaction::recordKeptIdentity(std::size_t planned) {
    RunFile& file = plan_.files[planned];
    RecordedFile& kept = file.keptFile;
    if (file.keptIsStagedOf != RunFile::noEarlierFile) {
        kept = plan_.files[file.keptIsStagedOf].stagedFile;
        return kept.known == RecordedFile::Known::whole;
    }
    const std::optional<FileIdentity> found = identityInFolder(folders_.folderOf(file), file.paths.destinationLeaf, volume());
    kept = found ? RecordedFile{RecordedFile::Known::whole, *found} : RecordedFile{};
    return found.has_value();
}

bool CopyTransaction::recordIdentities() {
    for (std::size_t planned = 0; planned < plan_.files.size(); ++planned) {
        const RunFile& file = plan_.files[planned];
        if (file.stagedFile.known != RecordedFile::Known::whole ||
            (file.replaces() && !recordKeptIdentity(planned))) {
            return false;
        }
    }
    identities_.clear();
    addMoveIdentities(plan_.files, identities_);
    return record_.append(identities_);
}

// A move within one folder may give the file another index (FAT32 and
// exFAT number a file by its place in its folder): its identity is read
// again from the handle that moved it, and a new one is recorded before the
// next move, so that the roll-back and the next start still know it.
bool CopyTransaction::moveRecorded(std::size_t planned, IdentityRole movedAs, RunName from, RecordedFile& recorded,
                                   RunName to) {
    if (moveSeam_ != nullptr) {
        moveSeam_(moveSeamContext_);
    }
    const RunFile& file = plan_.files[planned];
    HANDLE folder = folders_.folderOf(file);
    OpenedAtName opened = openIfRecorded(folder, file.paths.leaf(from), recorded, volume());
    if (opened.found != FoundAtName::recorded || !mover_.move(opened.file.get(), folder, file.paths.leaf(to))) {
        return false;
    }
    const std::optional<FileIdentity> moved = identityOnVolume(opened.file.get(), volume_);
    return moved && recordIdentityNow(planned, movedAs, recorded, *moved);
}

bool CopyTransaction::recordIdentityNow(std::size_t planned, IdentityRole role, RecordedFile& recorded,
                                        const FileIdentity& now) {
    if (now == recorded.identity) {
        return true;
    }
    IdentityRecord record;
    writeIdentityRecord(role, planned, now, record);
    if (!record_.add(record, identityRecordSize)) {
        return false;
    }
    recorded.identity = now;
    return true;
}

bool CopyTransaction::commit(std::size_t stepLimit) {
    if (!identitiesRecorded_) {
        if (!recordIdentities()) {
            return false;
        }
        identitiesRecorded_ = true;
    }
    for (std::size_t index = 0; index < plan_.files.size(); ++index) {
        RunFile& planned = plan_.files[index];
        if (planned.replaces()) {
            if (moved_ == stepLimit) {
                return true;
            }
            // An earlier file's staged file, in place now, as its move left it.
            if (planned.keptIsStagedOf != RunFile::noEarlierFile &&
                !recordIdentityNow(index, IdentityRole::keptAfterMove, planned.keptFile,
                                   plan_.files[planned.keptIsStagedOf].stagedFile.identity)) {
                return false;
            }
            if (!moveRecorded(index, IdentityRole::keptAfterMove, RunName::destination, planned.keptFile,
                              RunName::kept)) {
                return false;
            }
            ++moved_;
        }
        if (moved_ == stepLimit) {
            return true;
        }
        if (!moveRecorded(index, IdentityRole::stagedAfterMove, RunName::staged, planned.stagedFile,
                          RunName::destination)) {
            return false;
        }
        ++moved_;
    }
    return true;
}

bool CopyTransaction::complete(std::size_t keptLimit) {
    // The moves on the disk first: a power cut after the committed line
    // must find every file in place, or its kept file would go for nothing.
    if (!folders_.flushAll(flushFolder_) || !record_.commit()) {
        return false;
    }
    committed_ = true;
    // The next start's finish, with every move made: the kept files go. One
    // that can't be deleted leaves the record for the next start, which
    // deletes what is left; the files are in place either way.
    RepairSteps steps{mover_, folders_, volume()};
    steps.movesMade = true;
    steps.keptLeftToDelete = keptLimit;
    if (finishAll(plan_.files, steps)) {
        record_.remove();
    }
    return true;
}

bool CopyTransaction::rollBack() {
    // The next start's restore, on the record this run holds: each file
    // judged by the identity found at its names, so only the run's own
    // files move or go, wherever the run stopped.
    RepairSteps steps{mover_, folders_, volume()};
    return restoreAll(plan_.files, steps) && record_.remove();
}

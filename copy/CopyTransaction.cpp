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
        longest = std::max({longest, file.leaf(RunName::destination).size(), file.leaf(RunName::staged).size(),
                            file.leaf(RunName::kept).size()});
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
    staged_.resize(plan_.files.size());
}

HeldFolders::Result CopyTransaction::holdFolders() {
    const HeldFolders::Result held = folders_.hold(plan_.installFolder, plan_.files);
    // Made now, so that the run allocates nothing once it has begun.
    mover_.makeRoomFor(longestLeafOf(plan_.files));
    return held;
}

bool CopyTransaction::destinationStillReplaceable(std::size_t planned) const {
    const RunFile& file = plan_.files[planned];
    return !file.replaces() || stillReplaceable(folders_.folderOf(file), file.leaf(RunName::destination));
}

bool CopyTransaction::writeRecord() {
    return record_.create(recordsKey_, plan_.installFolder, volume(), game_, plan_.files);
}

HANDLE CopyTransaction::createStaged(std::size_t planned) {
    // Never over a file: the name was free when it was chosen, and whatever
    // took it since is not the run's.
    const RunFile& file = plan_.files[planned];
    LONG status = 0;
    UniqueHandle staged = openInFolder(folders_.folderOf(file), file.leaf(RunName::staged), GENERIC_WRITE | DELETE,
                                       FILE_SHARE_READ, FILE_CREATE, FILE_NON_DIRECTORY_FILE, status);
    if (!staged.valid()) {
        return nullptr;
    }
    // Left to the system to flush: a staged file a power cut leaves
    // unrecorded stays as it is, one a kill leaves is the run's to delete.
    const std::optional<FileIdentity> identity = identityOnVolume(staged.get(), volume_);
    const RecordedFile made{RecordedFile::Known::made, identity.value_or(FileIdentity{})};
    IdentityRecord record;
    writeIdentityRecord(IdentityRole::made, planned, made.identity, record);
    if (!identity || !record_.add(record, identityRecordSize)) {
        deleteOpened(staged);
        return nullptr;
    }
    plan_.files[planned].stagedFile = made;
    staged_[planned] = std::move(staged);
    return staged_[planned].get();
}

bool CopyTransaction::stagedWritten(std::size_t planned) {
    HANDLE staged = staged_[planned].get();
    const std::optional<FileIdentity> identity = identityOnVolume(staged, volume_);
    if (!identity) {
        return false;
    }
    // Fixed now, so that nothing the system does on the handle later
    // changes the identity recorded.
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
    const std::optional<FileIdentity> found = identityInFolder(folders_.folderOf(file), file.leaf(RunName::destination), volume());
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
bool CopyTransaction::moveAside(std::size_t planned) {
    if (moveSeam_ != nullptr) {
        moveSeam_(moveSeamContext_);
    }
    RunFile& file = plan_.files[planned];
    HANDLE folder = folders_.folderOf(file);
    // An earlier file's staged file, in place now, is still held: moved
    // through its own handle. A file found on the disk is opened at its name
    // and moved only when it is the one recorded.
    OpenedAtName opened;
    HANDLE aside = file.keptIsStagedOf != RunFile::noEarlierFile ? staged_[file.keptIsStagedOf].get() : nullptr;
    if (aside == nullptr) {
        opened = openIfRecorded(folder, file.leaf(RunName::destination), file.keptFile, volume());
        aside = opened.found == FoundAtName::recorded ? opened.file.get() : nullptr;
    }
    if (aside == nullptr || !mover_.move(aside, folder, file.leaf(RunName::kept))) {
        return false;
    }
    const std::optional<FileIdentity> moved = identityOnVolume(aside, volume_);
    return moved && recordIdentityNow(planned, IdentityRole::keptAfterMove, file.keptFile, *moved);
}

bool CopyTransaction::moveStagedIn(std::size_t planned) {
    if (moveSeam_ != nullptr) {
        moveSeam_(moveSeamContext_);
    }
    RunFile& file = plan_.files[planned];
    HANDLE staged = staged_[planned].get();
    if (staged == nullptr || !mover_.move(staged, folders_.folderOf(file), file.leaf(RunName::destination))) {
        return false;
    }
    const std::optional<FileIdentity> moved = identityOnVolume(staged, volume_);
    return moved && recordIdentityNow(planned, IdentityRole::stagedAfterMove, file.stagedFile, *moved);
}

void CopyTransaction::releaseStaged() {
    for (UniqueHandle& staged : staged_) {
        staged.reset();
    }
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
            if (!moveAside(index)) {
                return false;
            }
            ++moved_;
        }
        if (moved_ == stepLimit) {
            return true;
        }
        if (!moveStagedIn(index)) {
            return false;
        }
        ++moved_;
    }
    return true;
}

bool CopyTransaction::complete(std::size_t keptLimit) {
    // The moves on the disk first: a power cut after the committed line
    // must find every file in place, or its kept file would go for nothing.
    releaseStaged();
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
    releaseStaged();
    RepairSteps steps{mover_, folders_, volume()};
    return restoreAll(plan_.files, steps) && record_.remove();
}

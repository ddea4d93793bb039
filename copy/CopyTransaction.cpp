#include "copy/CopyTransaction.h"

#include <algorithm>
#include <optional>

#include "copy/RunLock.h"
#include "core/FileNames.h"
#include "core/FileProbe.h"
#include "core/PathResolver.h"
#include "core/path_text.h"

namespace {

std::vector<PlannedPaths> pathsOf(const std::wstring& folder, const Journal& journal) {
    std::vector<PlannedPaths> paths;
    paths.reserve(journal.entries.size());
    for (const JournalEntry& entry : journal.entries) {
        paths.push_back({destinationPathIn(folder, entry.destination), destinationPathIn(folder, entry.staged),
                         entry.replaces() ? destinationPathIn(folder, entry.kept) : std::wstring()});
    }
    return paths;
}

// The folders of every destination, each once (a staged and a kept file
// lie beside their destination).
std::vector<std::wstring> foldersOf(const std::vector<PlannedPaths>& paths) {
    std::vector<std::wstring> folders;
    for (const PlannedPaths& file : paths) {
        addToSortedNames(folders, folderOfPath(file.destination));
    }
    return folders;
}

std::size_t longestPathOf(const std::vector<PlannedPaths>& paths) {
    std::size_t longest = 0;
    for (const PlannedPaths& file : paths) {
        longest = std::max({longest, file.destination.size(), file.staged.size(), file.kept.size()});
    }
    return longest;
}

}  // namespace

CopyTransaction::CopyTransaction(const std::wstring& installFolder, const std::wstring& recordsKey,
                                 const std::wstring& gameExecutable)
    : folder_(installFolder), recordsKey_(recordsKey), game_(gameExecutable) {}

void CopyTransaction::plan(const std::vector<PatchFileEntry>& files) {
    plan_ = planCopy(folder_, files);
    volume_ = volumeSerialOf(folder_);
    paths_ = pathsOf(folder_, plan_.journal);
    changedFolders_ = foldersOf(paths_);
    // Made now, so that the run allocates nothing once it has begun.
    mover_.makeRoomFor(longestPathOf(paths_));
    identities_.reserve(2 * identityLineRoom * plan_.journal.entries.size());
}

namespace {

// The first link on the way to any name of `journal`'s entries.
std::optional<std::wstring> firstLinkOf(const std::wstring& folder, const Journal& journal) {
    for (const JournalEntry& entry : journal.entries) {
        for (const std::wstring* name : {&entry.destination, &entry.staged, &entry.kept}) {
            if (auto link = firstLinkBelow(folder, *name)) {
                return link;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> CopyTransaction::firstLink() const { return firstLinkOf(folder_, plan_.journal); }

bool CopyTransaction::writeJournal() {
    // Composed before the record exists: memory running out here must not
    // leave a record cut short.
    const std::wstring text = journalText(plan_.journal);
    return record_.create(recordsKey_, folder_, game_, text);
}

UniqueHandle CopyTransaction::createStaged(std::size_t entry) {
    // Never over a file: the name was free when it was chosen, and whatever
    // took it since is not the run's. Unshared while it is written.
    UniqueHandle staged(CreateFileW(paths_[entry].staged.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!staged.valid()) {
        return staged;
    }
    // Left to the system to flush: a staged file a power cut leaves
    // unrecorded stays as it is, one a kill leaves is the run's to delete.
    const std::optional<FileIdentity> identity = identityOnVolume(staged.get(), volume_);
    const RecordedFile made{RecordedFile::Known::made, identity.value_or(FileIdentity{})};
    wchar_t line[identityLineRoom];
    if (!identity || !record_.add(identityLine(IdentityRole::staged, entry, made, line))) {
        deleteOpened(staged);
        return staged;
    }
    plan_.journal.entries[entry].stagedFile = made;
    return staged;
}

bool CopyTransaction::stagedWritten(std::size_t entry, HANDLE staged) {
    const std::optional<FileIdentity> identity = identityOnVolume(staged, volume_);
    if (!identity) {
        return false;
    }
    const FILETIME lastWrite{static_cast<DWORD>(identity->lastWrite), static_cast<DWORD>(identity->lastWrite >> 32)};
    if (!SetFileTime(staged, nullptr, nullptr, &lastWrite)) {
        return false;
    }
    plan_.journal.entries[entry].stagedFile = {RecordedFile::Known::whole, *identity};
    return true;
}

bool CopyTransaction::recordKeptIdentity(std::size_t entry) {
    const PlannedPaths& file = paths_[entry];
    RecordedFile& kept = plan_.journal.entries[entry].keptFile;
    const std::size_t earlier = plan_.files[entry].keptIsStagedOf;
    if (earlier != PlannedFile::noEarlierFile) {
        kept = plan_.journal.entries[earlier].stagedFile;
        return kept.known == RecordedFile::Known::whole;
    }
    const std::optional<FileIdentity> found = identityAtName(file.destination, volume_);
    kept = found ? RecordedFile{RecordedFile::Known::whole, *found} : RecordedFile{};
    return found.has_value();
}

bool CopyTransaction::recordIdentities() {
    identities_.clear();
    wchar_t line[identityLineRoom];
    for (std::size_t entry = 0; entry < paths_.size(); ++entry) {
        const JournalEntry& planned = plan_.journal.entries[entry];
        if (planned.stagedFile.known != RecordedFile::Known::whole ||
            (planned.replaces() && !recordKeptIdentity(entry))) {
            return false;
        }
        identities_ += identityLine(IdentityRole::staged, entry, planned.stagedFile, line);
        identities_ += identityLine(IdentityRole::kept, entry, planned.keptFile, line);
    }
    return record_.append(identities_);
}

bool CopyTransaction::moveRecorded(const std::wstring& from, const RecordedFile& recorded, const std::wstring& to) {
    if (moveSeam_ != nullptr) {
        moveSeam_(moveSeamContext_);
    }
    OpenedAtName opened = openIfRecorded(from, recorded, volume());
    return opened.found == FoundAtName::recorded && mover_.move(opened.file.get(), to);
}

bool CopyTransaction::commit(std::size_t stepLimit) {
    if (!identitiesRecorded_) {
        if (!recordIdentities()) {
            return false;
        }
        identitiesRecorded_ = true;
    }
    for (std::size_t entry = 0; entry < paths_.size(); ++entry) {
        const PlannedPaths& file = paths_[entry];
        const JournalEntry& planned = plan_.journal.entries[entry];
        if (planned.replaces()) {
            if (moved_ == stepLimit) {
                return true;
            }
            if (!moveRecorded(file.destination, planned.keptFile, file.kept)) {
                return false;
            }
            ++moved_;
        }
        if (moved_ == stepLimit) {
            return true;
        }
        if (!moveRecorded(file.staged, planned.stagedFile, file.destination)) {
            return false;
        }
        ++moved_;
    }
    return true;
}

bool CopyTransaction::flushChangedFolders() {
    for (const std::wstring& folder : changedFolders_) {
        // Adding a file is the right a flush of a folder asks for.
        UniqueHandle opened(CreateFileW(folder.c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!opened.valid() || !flushFolder_(opened.get())) {
            return false;
        }
    }
    return true;
}

namespace {

// What a repair did, what it left, and where it stopped.
// The run's own undoing and finishing take the same steps, on the record
// it holds in memory: they collect nothing (memory may have run out), with
// the room of their moves made by the plan.
struct RepairSteps {
    FileMover& mover;
    std::uint32_t volume = 0;               // the install folder's
    // Every move of the commit was made by this process and is on the disk:
    // none is made again.
    bool movesMade = false;
    std::size_t keptLeftToDelete = SIZE_MAX;  // for tests: a run stopped among its deletions
    bool changed = false;                   // a game file was put back, or a file of the run's taken out of place
    const std::wstring* blocked = nullptr;  // the first path that could not be moved or deleted
    bool blockedByOther = false;            // ... because someone else's file is there
    // Files at the record's names that are not the run's; none collected
    // when null.
    std::vector<std::wstring>* leftAlone = nullptr;

    void leave(const std::wstring& path) {
        if (leftAlone != nullptr) {
            leftAlone->push_back(path);
        }
    }

    bool stopAt(const std::wstring& path, bool byOther = false) {
        if (blocked == nullptr) {
            blocked = &path;
            blockedByOther = byOther;
        }
        return false;
    }
};

// Deletes the run's file at `path`; anything else there stays, and is named.
bool clearName(const std::wstring& path, const RecordedFile& recorded, RepairSteps& steps) {
    OpenedAtName opened = openIfRecorded(path, recorded, steps.volume);
    switch (opened.found) {
    case FoundAtName::recorded:
        return deleteOpened(opened.file) || steps.stopAt(path);
    case FoundAtName::held:
        return steps.stopAt(path);
    case FoundAtName::other:
        steps.leave(path);
        break;
    case FoundAtName::nothing:
        break;
    }
    return true;
}

// Takes the run's new file out of `file`'s destination; what is left there.
FoundAtName takeOutPlaced(const PlannedPaths& file, const JournalEntry& entry, RepairSteps& steps) {
    OpenedAtName placed = openIfRecorded(file.destination, entry.stagedFile, steps.volume);
    if (placed.found != FoundAtName::recorded) {
        return placed.found;
    }
    if (!deleteOpened(placed.file)) {
        return FoundAtName::held;
    }
    steps.changed = true;
    return FoundAtName::nothing;
}

// One entry of a run stopped before its commit was recorded, back as it was,
// judged by the identities found, so that it holds wherever the run
// stopped: the file recorded as moved aside is still at its kept name, so
// whatever the run put in its place goes and it comes back; a new file the
// run put in place goes; the staged file goes.
bool restoreEntry(const PlannedPaths& file, const JournalEntry& entry, RepairSteps& steps) {
    if (entry.replaces()) {
        OpenedAtName kept = openIfRecorded(file.kept, entry.keptFile, steps.volume);
        if (kept.found == FoundAtName::held) {
            return steps.stopAt(file.kept);
        }
        if (kept.found == FoundAtName::other) {
            steps.leave(file.kept);
        } else if (kept.found == FoundAtName::recorded) {
            const FoundAtName left = takeOutPlaced(file, entry, steps);
            if (left != FoundAtName::nothing) {
                return steps.stopAt(file.destination, left == FoundAtName::other);
            }
            if (!steps.mover.move(kept.file.get(), file.destination)) {
                return steps.stopAt(file.kept);
            }
            steps.changed = true;
        }
    } else if (takeOutPlaced(file, entry, steps) == FoundAtName::held) {
        // Another file there is someone's; one that can't be looked at may
        // still be the run's.
        return steps.stopAt(file.destination);
    }
    return clearName(file.staged, entry.stagedFile, steps);
}

// In reverse order, so that a destination listed twice gets back what the
// first of its entries found there. Every file is tried even after a
// failure: what can be put back is.
bool restoreAll(const std::vector<PlannedPaths>& paths, const Journal& journal, RepairSteps& steps) {
    bool restored = true;
    for (std::size_t entry = paths.size(); entry-- > 0;) {
        restored = restoreEntry(paths[entry], journal.entries[entry], steps) && restored;
    }
    return restored;
}

// The file entry `file` moved aside goes, once the new one is in place.
bool deleteKept(const PlannedPaths& file, const JournalEntry& entry, RepairSteps& steps) {
    if (steps.keptLeftToDelete == 0) {
        return false;
    }
    --steps.keptLeftToDelete;
    return clearName(file.kept, entry.keptFile, steps);
}

// Whether the destination of entry `index` holds the run's new file: its
// own, or that of a later entry of the same destination, which moved it
// aside in turn.
bool holdsNewFile(const std::vector<PlannedPaths>& paths, const Journal& journal, std::size_t index,
                  std::uint32_t volume) {
    const std::wstring& destination = paths[index].destination;
    for (std::size_t later = index; later < paths.size(); ++later) {
        if (sameFileName(paths[later].destination, destination) &&
            openIfRecorded(destination, journal.entries[later].stagedFile, volume).found == FoundAtName::recorded) {
            return true;
        }
    }
    return false;
}

// Moves entry `index`'s staged file into place, the file found there moved
// aside first, as the commit did.
bool moveInAgain(const PlannedPaths& file, const JournalEntry& entry, OpenedAtName& staged, RepairSteps& steps) {
    if (entry.replaces()) {
        OpenedAtName found = openIfRecorded(file.destination, entry.keptFile, steps.volume);
        if (found.found == FoundAtName::held) {
            return steps.stopAt(file.destination);
        }
        if (found.found == FoundAtName::recorded && !steps.mover.move(found.file.get(), file.kept)) {
            return steps.stopAt(file.kept);
        }
    }
    const bool moved = steps.mover.move(staged.file.get(), file.destination);
    // Closed now: the look at the destination that follows opens it to
    // delete, which this handle does not share.
    staged.file.reset();
    if (!moved) {
        return steps.stopAt(file.destination);
    }
    steps.changed = true;
    return true;
}

// One entry of a run whose commit was recorded, finished forward. Every
// move was made before that record, but a power cut may have lost the
// last of them: a staged file still at its staged name goes into place
// now, and the file moved aside goes only once the new file is in its
// place; never otherwise, so that no game file is lost.
bool finishEntry(const std::vector<PlannedPaths>& paths, const Journal& journal, std::size_t index,
                 RepairSteps& steps) {
    const PlannedPaths& file = paths[index];
    const JournalEntry& entry = journal.entries[index];
    if (steps.movesMade) {
        return !entry.replaces() || deleteKept(file, entry, steps);
    }
    OpenedAtName staged = openIfRecorded(file.staged, entry.stagedFile, steps.volume);
    switch (staged.found) {
    case FoundAtName::recorded:
        if (!moveInAgain(file, entry, staged, steps)) {
            return false;
        }
        break;
    case FoundAtName::held:
        return steps.stopAt(file.staged);
    case FoundAtName::other:
        steps.leave(file.staged);
        break;
    case FoundAtName::nothing:
        break;
    }
    if (!entry.replaces()) {
        return true;
    }
    if (!holdsNewFile(paths, journal, index, steps.volume)) {
        return steps.stopAt(file.destination);
    }
    return deleteKept(file, entry, steps);
}

// In list order, as the commit moved them. Every file is tried even after a
// failure: what can be finished is.
bool finishAll(const std::vector<PlannedPaths>& paths, const Journal& journal, RepairSteps& steps) {
    bool finished = true;
    for (std::size_t entry = 0; entry < paths.size(); ++entry) {
        finished = finishEntry(paths, journal, entry, steps) && finished;
    }
    return finished;
}

}  // namespace

bool CopyTransaction::complete(std::size_t keptLimit) {
    // The moves on the disk first: a power cut after the committed line
    // must find every file in place, or its kept file would go for nothing.
    if (!flushChangedFolders() || !record_.append(journalCommittedLine)) {
        return false;
    }
    plan_.journal.committed = true;
    // The next start's finish, with every move made: the kept files go. One
    // that can't be deleted leaves the record for the next start, which
    // deletes what is left; the files are in place either way.
    RepairSteps steps{mover_, volume()};
    steps.movesMade = true;
    steps.keptLeftToDelete = keptLimit;
    if (finishAll(paths_, plan_.journal, steps)) {
        record_.remove();
    }
    return true;
}

bool CopyTransaction::rollBack() {
    // The next start's restore, on the record this run holds: each file
    // judged by the identity found at its names, so only the run's own
    // files move or go, wherever the run stopped.
    RepairSteps steps{mover_, volume()};
    return restoreAll(paths_, plan_.journal, steps) && record_.remove();
}

namespace {

RunRepair repairStoredRun(const std::wstring& recordsKey, const StoredRun& run, RepairGate gate) {
    RunRepair repair;
    repair.folder = run.folder;
    repair.place = storedRunPlace(recordsKey, run.name);
    if (run.folder.empty()) {
        // Cut short while it was written, before the first change.
        removeStoredRun(recordsKey, run.name);
        return repair;
    }
    Journal journal;
    if (readJournal(run.text, journal) != JournalReading::followed) {
        repair.outcome = JournalRepair::unreadable;
        return repair;
    }
    if (!isFolderAt(run.folder)) {
        // Nothing of the run can be found, so nothing can be judged: a
        // folder renamed, or a drive unplugged, would otherwise lose the
        // only record of a half-changed game.
        const bool forget = gate.forgetsMissingFolder != nullptr && gate.forgetsMissingFolder(run.folder, gate.context);
        repair.outcome = forget && removeStoredRun(recordsKey, run.name) ? JournalRepair::forgotten
                                                                         : JournalRepair::folderMissing;
        return repair;
    }
    if (auto link = firstLinkOf(run.folder, journal)) {
        repair.outcome = JournalRepair::throughLink;
        repair.link = *link;
        return repair;
    }
    if (gate.mayRepair != nullptr && !gate.mayRepair(run.folder, run.game, gate.context)) {
        repair.outcome = JournalRepair::postponed;
        return repair;
    }
    const std::vector<PlannedPaths> paths = pathsOf(run.folder, journal);
    FileMover mover;
    RepairSteps steps{mover};
    steps.leftAlone = &repair.leftAlone;
    // A folder whose volume can't be read finds none of the run's files:
    // whatever is there stays, and is named.
    steps.volume = volumeSerialOf(run.folder).value_or(0);
    const bool done = journal.committed ? finishAll(paths, journal, steps) : restoreAll(paths, journal, steps);
    if (!done) {
        repair.outcome = JournalRepair::failed;
        repair.blocked = steps.blocked != nullptr ? *steps.blocked : std::wstring();
        repair.blockedByOther = steps.blockedByOther;
    } else if (!removeStoredRun(recordsKey, run.name)) {
        repair.outcome = JournalRepair::failed;
        repair.blocked = repair.place;
    } else if (journal.committed) {
        repair.outcome = JournalRepair::completed;
    } else {
        // A run stopped before it changed any game file leaves nothing to
        // tell: only its own staged files were there.
        repair.outcome = steps.changed ? JournalRepair::restored : JournalRepair::none;
    }
    return repair;
}

// What every repair of `recordsKey` gives while another copy of the program
// holds its lock.
std::vector<RunRepair> busyRepair() {
    RunRepair busy;
    busy.outcome = JournalRepair::busy;
    return {busy};
}

}  // namespace

std::vector<RunRepair> repairStoppedRuns(const std::wstring& recordsKey, RepairGate gate) {
    RunLock lock(recordsKey);
    if (!lock.take()) {
        return busyRepair();
    }
    std::vector<RunRepair> repairs;
    for (const StoredRun& run : storedRuns(recordsKey)) {
        repairs.push_back(repairStoredRun(recordsKey, run, gate));
    }
    return repairs;
}

std::vector<RunRepair> repairStoppedRunsIn(const std::wstring& recordsKey, const std::wstring& installFolder,
                                           RepairGate gate) {
    RunLock lock(recordsKey);
    if (!lock.take()) {
        return busyRepair();
    }
    std::vector<RunRepair> repairs;
    const std::wstring folder = resolvedPathOf(installFolder);
    for (const StoredRun& run : storedRuns(recordsKey)) {
        if (!run.folder.empty() && sameFileName(resolvedPathOf(run.folder), folder)) {
            repairs.push_back(repairStoredRun(recordsKey, run, gate));
        }
    }
    return repairs;
}

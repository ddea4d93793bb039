#include "copy/RunRepair.h"

#include "copy/CopyPlan.h"
#include "copy/RunRecord.h"
#include "core/FileNames.h"
#include "core/FileProbe.h"
#include "core/PatchFileEntry.h"
#include "core/RunLock.h"

namespace {

// What is at `file`'s name `name`, opened if it is `recorded`.
OpenedAtName openAt(const RunFile& file, RunName name, const RecordedFile& recorded, const RepairSteps& steps) {
    return openIfRecorded(steps.folders.folderOf(file), file.leaf(name), recorded, steps.volume);
}

// Moves `opened` to `file`'s name `name`.
bool moveTo(HANDLE opened, const RunFile& file, RunName name, RepairSteps& steps) {
    return steps.mover.move(opened, steps.folders.folderOf(file), file.leaf(name));
}

// Deletes the run's file at `file`'s name `name`; anything else there stays,
// and is named.
bool clearName(const RunFile& file, RunName name, const RecordedFile& recorded, RepairSteps& steps) {
    OpenedAtName opened = openAt(file, name, recorded, steps);
    switch (opened.found) {
    case FoundAtName::recorded:
        return deleteOpened(opened.file) || steps.stopAt(file, name);
    case FoundAtName::held:
        return steps.stopAt(file, name);
    case FoundAtName::other:
        steps.leave(file, name);
        break;
    case FoundAtName::nothing:
        break;
    }
    return true;
}

// Takes the run's new file out of `file`'s destination; what is left there.
FoundAtName takeOutPlaced(const RunFile& file, RepairSteps& steps) {
    OpenedAtName placed = openAt(file, RunName::destination, file.stagedFile, steps);
    if (placed.found != FoundAtName::recorded) {
        return placed.found;
    }
    if (!deleteOpened(placed.file)) {
        return FoundAtName::held;
    }
    steps.changed = true;
    return FoundAtName::nothing;
}

// One file of a run stopped before its commit was recorded, back as it was,
// judged by the identities found, so that it holds wherever the run
// stopped: the file recorded as moved aside is still at its kept name, so
// whatever the run put in its place goes and it comes back; a new file the
// run put in place goes; the staged file goes.
bool restoreFile(const RunFile& file, RepairSteps& steps) {
    if (file.replaces()) {
        OpenedAtName kept = openAt(file, RunName::kept, file.keptFile, steps);
        if (kept.found == FoundAtName::held) {
            return steps.stopAt(file, RunName::kept);
        }
        if (kept.found == FoundAtName::other) {
            steps.leave(file, RunName::kept);
        } else if (kept.found == FoundAtName::recorded) {
            const FoundAtName left = takeOutPlaced(file, steps);
            if (left != FoundAtName::nothing) {
                return steps.stopAt(file, RunName::destination, left == FoundAtName::other);
            }
            if (!moveTo(kept.file.get(), file, RunName::destination, steps)) {
                return steps.stopAt(file, RunName::kept);
            }
            steps.changed = true;
        }
    } else if (takeOutPlaced(file, steps) == FoundAtName::held) {
        // Another file there is someone's; one that can't be looked at may
        // still be the run's.
        return steps.stopAt(file, RunName::destination);
    }
    return clearName(file, RunName::staged, file.stagedFile, steps);
}

}  // namespace

bool restoreAll(const std::vector<RunFile>& files, RepairSteps& steps) {
    bool restored = true;
    for (std::size_t index = files.size(); index-- > 0;) {
        restored = restoreFile(files[index], steps) && restored;
    }
    return restored;
}

namespace {

// The file `file` moved aside goes, once the new one is in place.
bool deleteKept(const RunFile& file, RepairSteps& steps) {
    if (steps.keptLeftToDelete == 0) {
        return false;
    }
    --steps.keptLeftToDelete;
    return clearName(file, RunName::kept, file.keptFile, steps);
}

// Whether the destination of file `index` holds the run's new file: its
// own, or that of a later file of the same destination, which moved it
// aside in turn.
bool holdsNewFile(const std::vector<RunFile>& files, std::size_t index, const RepairSteps& steps) {
    const RunFile& file = files[index];
    for (std::size_t later = index; later < files.size(); ++later) {
        if (sameFileName(files[later].destination, file.destination) &&
            openAt(file, RunName::destination, files[later].stagedFile, steps).found == FoundAtName::recorded) {
            return true;
        }
    }
    return false;
}

// Moves file `index`'s staged file into place, the file found there moved
// aside first, as the commit did.
bool moveInAgain(const RunFile& file, OpenedAtName& staged, RepairSteps& steps) {
    if (file.replaces()) {
        OpenedAtName found = openAt(file, RunName::destination, file.keptFile, steps);
        if (found.found == FoundAtName::held) {
            return steps.stopAt(file, RunName::destination);
        }
        if (found.found == FoundAtName::recorded && !moveTo(found.file.get(), file, RunName::kept, steps)) {
            return steps.stopAt(file, RunName::kept);
        }
    }
    const bool moved = moveTo(staged.file.get(), file, RunName::destination, steps);
    // Closed now: the look at the destination that follows opens it to
    // delete, which this handle does not share.
    staged.file.reset();
    if (!moved) {
        return steps.stopAt(file, RunName::destination);
    }
    steps.changed = true;
    return true;
}

// One file of a run whose commit was recorded, finished forward. Every
// move was made before that record, but a power cut may have lost the
// last of them: a staged file still at its staged name goes into place
// now, and the file moved aside goes only once the new file is in its
// place; never otherwise, so that no game file is lost.
bool finishFile(const std::vector<RunFile>& files, std::size_t index, RepairSteps& steps) {
    const RunFile& file = files[index];
    if (steps.movesMade) {
        return !file.replaces() || deleteKept(file, steps);
    }
    OpenedAtName staged = openAt(file, RunName::staged, file.stagedFile, steps);
    switch (staged.found) {
    case FoundAtName::recorded:
        if (!moveInAgain(file, staged, steps)) {
            return false;
        }
        break;
    case FoundAtName::held:
        return steps.stopAt(file, RunName::staged);
    case FoundAtName::other:
        steps.leave(file, RunName::staged);
        break;
    case FoundAtName::nothing:
        break;
    }
    if (!file.replaces()) {
        return true;
    }
    if (!holdsNewFile(files, index, steps)) {
        return steps.stopAt(file, RunName::destination);
    }
    return deleteKept(file, steps);
}

}  // namespace

bool finishAll(const std::vector<RunFile>& files, RepairSteps& steps) {
    bool finished = true;
    for (std::size_t index = 0; index < files.size(); ++index) {
        finished = finishFile(files, index, steps) && finished;
    }
    return finished;
}

namespace {

RunRepair repairStoredRun(const std::wstring& recordsKey, StoredRecord& record, RepairGate gate) {
    RunRepair repair;
    repair.folder = record.folder;
    repair.place = storedRecordPlace(recordsKey, record.name);
    if (record.folder.empty()) {
        // Cut short while it was written, before the first change.
        removeStoredRecord(recordsKey, record.name);
        return repair;
    }
    if (record.reading != RecordReading::followed) {
        repair.outcome = RepairOutcome::unreadable;
        return repair;
    }
    if (!isFolderAt(record.folder)) {
        // Nothing of the run can be found, so nothing can be judged: a
        // folder renamed, or a drive unplugged, would otherwise lose the
        // only record of a half-changed game.
        const bool forget = gate.forgetsMissingFolder != nullptr && gate.forgetsMissingFolder(record.folder, gate.context);
        repair.outcome = forget && removeStoredRecord(recordsKey, record.name) ? RepairOutcome::forgotten
                                                                         : RepairOutcome::folderMissing;
        return repair;
    }
    // The wait for the game comes first: the folders are held only once
    // nothing stands between them and the repair, and a stranger's swap
    // during the wait is found by the hold.
    if (gate.mayRepair != nullptr && !gate.mayRepair(record.folder, record.game.executable, gate.context)) {
        repair.outcome = RepairOutcome::postponed;
        return repair;
    }
    RecordedRun& run = record.run;
    HeldFolders folders;
    const HeldFolders::Result held = folders.hold(record.folder, run.files);
    if (held.outcome == HeldFolders::Outcome::link) {
        repair.outcome = RepairOutcome::throughLink;
        repair.link = held.name;
        return repair;
    }
    if (held.outcome == HeldFolders::Outcome::unusable) {
        repair.outcome = RepairOutcome::failed;
        repair.blocked = held.name == record.folder ? held.name : destinationPathIn(record.folder, held.name);
        return repair;
    }
    FileMover mover;
    RepairSteps steps{mover, folders};
    steps.installFolder = &record.folder;
    // A folder whose volume can't be read finds none of the run's files:
    // whatever is there stays, and is named.
    steps.volume = volumeSerialOf(record.folder).value_or(0);
    const bool done = run.committed ? finishAll(run.files, steps) : restoreAll(run.files, steps);
    repair.leftAlone = std::move(steps.leftAlone);
    if (!done) {
        repair.outcome = RepairOutcome::failed;
        repair.blocked = std::move(steps.blocked);
        repair.blockedByOther = steps.blockedByOther;
    } else if (!removeStoredRecord(recordsKey, record.name)) {
        repair.outcome = RepairOutcome::failed;
        repair.blocked = repair.place;
    } else if (run.committed) {
        repair.outcome = RepairOutcome::completed;
    } else {
        // A run stopped before it changed any game file leaves nothing to
        // tell: only its own staged files were there.
        repair.outcome = steps.changed ? RepairOutcome::restored : RepairOutcome::none;
    }
    return repair;
}

// The one outcome of a repair that can't begin: its lock is not taken
// (another copy of the program holds it, or it can't be made as ours), or
// its records key is someone else's.
std::vector<RunRepair> notBegun(RepairOutcome outcome, const std::wstring& recordsKey) {
    std::vector<RunRepair> notTaken(1);
    notTaken[0].outcome = outcome;
    notTaken[0].place = recordsKey;
    return notTaken;
}

}  // namespace

std::vector<RunRepair> repairStoppedRuns(const std::wstring& recordsKey, RepairGate gate,
                                         const std::wstring* onlyFolder) {
    RunLock lock;
    if (const LockTaken taken = lock.take(recordsKey); taken != LockTaken::taken) {
        return notBegun(taken == LockTaken::busy ? RepairOutcome::busy : RepairOutcome::lockRefused, recordsKey);
    }
    RegistryKey records;
    if (openRecordsKey(recordsKey, RecordsKeyUse::read, records) == RecordsKeyState::foreign) {
        return notBegun(RepairOutcome::foreignRecords, recordsKey);
    }
    std::vector<RunRepair> repairs;
    const std::wstring folder = onlyFolder != nullptr ? resolvedPathOf(*onlyFolder) : std::wstring();
    for (StoredRecord& record : storedRecords(recordsKey)) {
        if (onlyFolder == nullptr ||
            (!record.folder.empty() && sameFileName(resolvedPathOf(record.folder), folder))) {
            repairs.push_back(repairStoredRun(recordsKey, record, gate));
        }
    }
    return repairs;
}

#include "copy/RunRepair.h"

#include "copy/CopyPlan.h"
#include "copy/RunRecord.h"
#include "core/FileNames.h"
#include "core/FileProbe.h"
#include "core/PatchFileEntry.h"
#include "core/RunLock.h"

std::optional<std::wstring> firstLinkOf(const std::wstring& folder, const std::vector<RunFile>& files) {
    for (const RunFile& file : files) {
        for (const std::wstring* name : {&file.destination, &file.staged, &file.kept}) {
            if (auto link = firstLinkBelow(folder, *name)) {
                return link;
            }
        }
    }
    return std::nullopt;
}

namespace {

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
FoundAtName takeOutPlaced(const RunFile& file, RepairSteps& steps) {
    OpenedAtName placed = openIfRecorded(file.paths.destination, file.stagedFile, steps.volume);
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
    const PlannedPaths& paths = file.paths;
    if (file.replaces()) {
        OpenedAtName kept = openIfRecorded(paths.kept, file.keptFile, steps.volume);
        if (kept.found == FoundAtName::held) {
            return steps.stopAt(paths.kept);
        }
        if (kept.found == FoundAtName::other) {
            steps.leave(paths.kept);
        } else if (kept.found == FoundAtName::recorded) {
            const FoundAtName left = takeOutPlaced(file, steps);
            if (left != FoundAtName::nothing) {
                return steps.stopAt(paths.destination, left == FoundAtName::other);
            }
            if (!steps.mover.move(kept.file.get(), paths.destination)) {
                return steps.stopAt(paths.kept);
            }
            steps.changed = true;
        }
    } else if (takeOutPlaced(file, steps) == FoundAtName::held) {
        // Another file there is someone's; one that can't be looked at may
        // still be the run's.
        return steps.stopAt(paths.destination);
    }
    return clearName(paths.staged, file.stagedFile, steps);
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
    return clearName(file.paths.kept, file.keptFile, steps);
}

// Whether the destination of file `index` holds the run's new file: its
// own, or that of a later file of the same destination, which moved it
// aside in turn.
bool holdsNewFile(const std::vector<RunFile>& files, std::size_t index, std::uint32_t volume) {
    const std::wstring& destination = files[index].paths.destination;
    for (std::size_t later = index; later < files.size(); ++later) {
        if (sameFileName(files[later].paths.destination, destination) &&
            openIfRecorded(destination, files[later].stagedFile, volume).found == FoundAtName::recorded) {
            return true;
        }
    }
    return false;
}

// Moves file `index`'s staged file into place, the file found there moved
// aside first, as the commit did.
bool moveInAgain(const RunFile& file, OpenedAtName& staged, RepairSteps& steps) {
    const PlannedPaths& paths = file.paths;
    if (file.replaces()) {
        OpenedAtName found = openIfRecorded(paths.destination, file.keptFile, steps.volume);
        if (found.found == FoundAtName::held) {
            return steps.stopAt(paths.destination);
        }
        if (found.found == FoundAtName::recorded && !steps.mover.move(found.file.get(), paths.kept)) {
            return steps.stopAt(paths.kept);
        }
    }
    const bool moved = steps.mover.move(staged.file.get(), paths.destination);
    // Closed now: the look at the destination that follows opens it to
    // delete, which this handle does not share.
    staged.file.reset();
    if (!moved) {
        return steps.stopAt(paths.destination);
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
    const PlannedPaths& paths = file.paths;
    if (steps.movesMade) {
        return !file.replaces() || deleteKept(file, steps);
    }
    OpenedAtName staged = openIfRecorded(paths.staged, file.stagedFile, steps.volume);
    switch (staged.found) {
    case FoundAtName::recorded:
        if (!moveInAgain(file, staged, steps)) {
            return false;
        }
        break;
    case FoundAtName::held:
        return steps.stopAt(paths.staged);
    case FoundAtName::other:
        steps.leave(paths.staged);
        break;
    case FoundAtName::nothing:
        break;
    }
    if (!file.replaces()) {
        return true;
    }
    if (!holdsNewFile(files, index, steps.volume)) {
        return steps.stopAt(paths.destination);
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

RunRepair repairStoredRun(const std::wstring& recordsKey, const StoredRecord& record, RepairGate gate) {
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
    RecordedRun run = record.run;
    if (auto link = firstLinkOf(record.folder, run.files)) {
        repair.outcome = RepairOutcome::throughLink;
        repair.link = *link;
        return repair;
    }
    if (gate.mayRepair != nullptr && !gate.mayRepair(record.folder, record.game.executable, gate.context)) {
        repair.outcome = RepairOutcome::postponed;
        return repair;
    }
    for (RunFile& file : run.files) {
        file.paths = pathsIn(record.folder, file);
    }
    FileMover mover;
    RepairSteps steps{mover};
    steps.leftAlone = &repair.leftAlone;
    // A folder whose volume can't be read finds none of the run's files:
    // whatever is there stays, and is named.
    steps.volume = volumeSerialOf(record.folder).value_or(0);
    const bool done = run.committed ? finishAll(run.files, steps) : restoreAll(run.files, steps);
    if (!done) {
        repair.outcome = RepairOutcome::failed;
        repair.blocked = steps.blocked != nullptr ? *steps.blocked : std::wstring();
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

// What every repair of `recordsKey` gives while another copy of the program
// holds its lock.
std::vector<RunRepair> busyRepair() {
    RunRepair busy;
    busy.outcome = RepairOutcome::busy;
    return {busy};
}

}  // namespace

std::vector<RunRepair> repairStoppedRuns(const std::wstring& recordsKey, RepairGate gate) {
    RunLock lock;
    if (!lock.take(recordsKey)) {
        return busyRepair();
    }
    std::vector<RunRepair> repairs;
    for (const StoredRecord& record : storedRecords(recordsKey)) {
        repairs.push_back(repairStoredRun(recordsKey, record, gate));
    }
    return repairs;
}

std::vector<RunRepair> repairStoppedRunsIn(const std::wstring& recordsKey, const std::wstring& installFolder,
                                           RepairGate gate) {
    RunLock lock;
    if (!lock.take(recordsKey)) {
        return busyRepair();
    }
    std::vector<RunRepair> repairs;
    const std::wstring folder = resolvedPathOf(installFolder);
    for (const StoredRecord& record : storedRecords(recordsKey)) {
        if (!record.folder.empty() && sameFileName(resolvedPathOf(record.folder), folder)) {
            repairs.push_back(repairStoredRun(recordsKey, record, gate));
        }
    }
    return repairs;
}

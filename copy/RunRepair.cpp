#include "copy/RunRepair.h"

#include "copy/CopyPlan.h"
#include "copy/RunRecord.h"
#include "core/FileNames.h"
#include "core/FileProbe.h"
#include "core/PatchFileEntry.h"
#include "core/RunLock.h"

std::optional<std::wstring> firstLinkOf(const std::wstring& folder, const std::vector<RunFile>& files) {
    for (const RunFile& entry : files) {
        for (const std::wstring* name : {&entry.destination, &entry.staged, &entry.kept}) {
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
FoundAtName takeOutPlaced(const RunFile& entry, RepairSteps& steps) {
    OpenedAtName placed = openIfRecorded(entry.paths.destination, entry.stagedFile, steps.volume);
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
bool restoreEntry(const RunFile& entry, RepairSteps& steps) {
    const PlannedPaths& file = entry.paths;
    if (entry.replaces()) {
        OpenedAtName kept = openIfRecorded(file.kept, entry.keptFile, steps.volume);
        if (kept.found == FoundAtName::held) {
            return steps.stopAt(file.kept);
        }
        if (kept.found == FoundAtName::other) {
            steps.leave(file.kept);
        } else if (kept.found == FoundAtName::recorded) {
            const FoundAtName left = takeOutPlaced(entry, steps);
            if (left != FoundAtName::nothing) {
                return steps.stopAt(file.destination, left == FoundAtName::other);
            }
            if (!steps.mover.move(kept.file.get(), file.destination)) {
                return steps.stopAt(file.kept);
            }
            steps.changed = true;
        }
    } else if (takeOutPlaced(entry, steps) == FoundAtName::held) {
        // Another file there is someone's; one that can't be looked at may
        // still be the run's.
        return steps.stopAt(file.destination);
    }
    return clearName(file.staged, entry.stagedFile, steps);
}

}  // namespace

bool restoreAll(const std::vector<RunFile>& files, RepairSteps& steps) {
    bool restored = true;
    for (std::size_t file = files.size(); file-- > 0;) {
        restored = restoreEntry(files[file], steps) && restored;
    }
    return restored;
}

namespace {

// The file entry `file` moved aside goes, once the new one is in place.
bool deleteKept(const RunFile& entry, RepairSteps& steps) {
    if (steps.keptLeftToDelete == 0) {
        return false;
    }
    --steps.keptLeftToDelete;
    return clearName(entry.paths.kept, entry.keptFile, steps);
}

// Whether the destination of entry `index` holds the run's new file: its
// own, or that of a later entry of the same destination, which moved it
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

// Moves entry `index`'s staged file into place, the file found there moved
// aside first, as the commit did.
bool moveInAgain(const RunFile& entry, OpenedAtName& staged, RepairSteps& steps) {
    const PlannedPaths& file = entry.paths;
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
bool finishEntry(const std::vector<RunFile>& files, std::size_t index, RepairSteps& steps) {
    const RunFile& entry = files[index];
    const PlannedPaths& file = entry.paths;
    if (steps.movesMade) {
        return !entry.replaces() || deleteKept(entry, steps);
    }
    OpenedAtName staged = openIfRecorded(file.staged, entry.stagedFile, steps.volume);
    switch (staged.found) {
    case FoundAtName::recorded:
        if (!moveInAgain(entry, staged, steps)) {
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
    if (!holdsNewFile(files, index, steps.volume)) {
        return steps.stopAt(file.destination);
    }
    return deleteKept(entry, steps);
}

}  // namespace

bool finishAll(const std::vector<RunFile>& files, RepairSteps& steps) {
    bool finished = true;
    for (std::size_t file = 0; file < files.size(); ++file) {
        finished = finishEntry(files, file, steps) && finished;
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

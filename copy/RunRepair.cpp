#include "copy/RunRepair.h"

#include "copy/RunLock.h"
#include "copy/RunRecord.h"
#include "core/FileNames.h"
#include "core/FileProbe.h"
#include "core/PatchFileEntry.h"

std::vector<PlannedPaths> pathsOf(const std::wstring& folder, const Journal& journal) {
    std::vector<PlannedPaths> paths;
    paths.reserve(journal.entries.size());
    for (const JournalEntry& entry : journal.entries) {
        paths.push_back({destinationPathIn(folder, entry.destination), destinationPathIn(folder, entry.staged),
                         entry.replaces() ? destinationPathIn(folder, entry.kept) : std::wstring()});
    }
    return paths;
}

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

}  // namespace

bool restoreAll(const std::vector<PlannedPaths>& paths, const Journal& journal, RepairSteps& steps) {
    bool restored = true;
    for (std::size_t entry = paths.size(); entry-- > 0;) {
        restored = restoreEntry(paths[entry], journal.entries[entry], steps) && restored;
    }
    return restored;
}

namespace {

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

}  // namespace

bool finishAll(const std::vector<PlannedPaths>& paths, const Journal& journal, RepairSteps& steps) {
    bool finished = true;
    for (std::size_t entry = 0; entry < paths.size(); ++entry) {
        finished = finishEntry(paths, journal, entry, steps) && finished;
    }
    return finished;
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

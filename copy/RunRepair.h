// The repair of a copy that stopped part way, from its record (copy/RunRecord.h):
// a run stopped before its commit was recorded is put back, one stopped
// after it is finished forward. Each file is judged by the identity found
// at the names the record gives (copy/OwnFiles.h), so that it holds
// wherever the run stopped and only the run's own files move or go. The
// run's own roll-back and completion (copy/CopyTransaction.h) take the same
// steps on the record they hold in memory: one undo and one finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/HeldFolders.h"
#include "copy/OwnFiles.h"
#include "copy/record_form.h"
#include "core/PatchFileEntry.h"

// What a repair did, what it left and where it stopped. The start's repair
// names the files it left alone and the one that stopped it; the run's own
// roll-back and completion, which may run once memory has run out, name
// nothing and move files with the room the plan made.
struct RepairSteps {
    FileMover& mover;
    const HeldFolders& folders;             // where every name of the run is acted on
    std::uint32_t volume = 0;               // the install folder's
    // Every move of the commit was made by this process and is on the disk:
    // none is made again.
    bool movesMade = false;
    std::size_t keptLeftToDelete = SIZE_MAX;  // for tests: a run stopped among its deletions
    bool changed = false;                   // a game file was put back, or a file of the run's taken out of place
    // The install folder, for the paths the player is told of; none are
    // written when null.
    const std::wstring* installFolder = nullptr;
    bool stopped = false;                   // a file could not be moved or deleted
    std::wstring blocked{};                 // the first path that could not be moved or deleted
    bool blockedByOther = false;            // ... because someone else's file is there
    // Files at the record's names that are not the run's.
    std::vector<std::wstring> leftAlone{};

    void leave(const RunFile& file, RunName name) {
        if (installFolder != nullptr) {
            leftAlone.push_back(destinationPathIn(*installFolder, file.name(name)));
        }
    }

    bool stopAt(const RunFile& file, RunName name, bool byOther = false) {
        if (!stopped) {
            stopped = true;
            blockedByOther = byOther;
            if (installFolder != nullptr) {
                blocked = destinationPathIn(*installFolder, file.name(name));
            }
        }
        return false;
    }
};

// Puts back every file of a run stopped before its commit was recorded:
// in reverse order, so that a destination listed twice gets back what the
// first of its files found there. Every file is tried even after a
// failure. True when nothing of the run's is left out of place.
bool restoreAll(const std::vector<RunFile>& files, RepairSteps& steps);

// Finishes every file of a run whose commit was recorded, in list order, as
// the commit moved them; every file is tried even after a failure. True when
// every file is in place and no kept file is left.
bool finishAll(const std::vector<RunFile>& files, RepairSteps& steps);

// What became of one stopped run's record.
enum class RepairOutcome {
    none,         // no record, or one whose run had changed no game file: deleted
    restored,     // the folder was put back as before the stopped run
    completed,    // the stopped run had put every file in place: finished
    unreadable,   // a record not to be followed: left as it is
    throughLink,  // a path of the record leads through a link: nothing done, the record stays
    failed,       // a step failed: the record stays for the next start
    postponed,    // the gate said not now (the game runs there): nothing done, the record stays
    busy,         // another copy of the program runs or repairs (another session): nothing done
    lockRefused,  // the run lock can't be made as the program's (core/RunLock.h): nothing done
    foreignRecords,  // the records key is someone else's (copy/RunRecord.h): nothing done
    // Its folder is not there (renamed, or on a drive not plugged in): the
    // record stays, to be followed once the folder is back.
    folderMissing,
    forgotten,    // its folder is not there, and the player let the record go
};

struct RunRepair {
    RepairOutcome outcome = RepairOutcome::none;
    std::wstring folder;  // the install folder the run used
    std::wstring place;   // where the record is (for a record left as it is); the records key (foreignRecords)
    std::wstring link;    // the link found, as the record names it (throughLink)
    std::wstring blocked; // the first path that could not be moved or deleted (failed)
    bool blockedByOther = false;  // what is there is someone else's file, in the way of the game's own
    // Files at the record's names that are not the run's: left untouched.
    std::vector<std::wstring> leftAlone{};
};

// Asked with a stopped run's folder and its game's executable (as its record
// names them) before anything there is touched; false postpones that run's
// repair. For a folder that is not there,
// `forgetsMissingFolder` asks whether its record goes (the game was removed)
// or stays (the folder may come back); without it the record stays.
struct RepairGate {
    bool (*mayRepair)(const std::wstring& folder, const std::wstring& game, void* context) = nullptr;
    bool (*forgetsMissingFolder)(const std::wstring& folder, void* context) = nullptr;
    void* context = nullptr;
};

// Repairs the stopped runs recorded under `recordsKey`: every one, whatever
// folder it used, or only those of `onlyFolder` (the same folder however its
// text is spelled); one outcome for each record repaired.
std::vector<RunRepair> repairStoppedRuns(const std::wstring& recordsKey, RepairGate gate = {},
                                         const std::wstring* onlyFolder = nullptr);

// The copy as one change of the install folder: every file is first written
// beside its destination under a staged name, then all are moved into place
// at once, the old files kept aside until the end. A record where only an
// administrator writes (copy/RunRecord.h), flushed to the disk before the
// first change, holds the install folder and the names, and the identity of
// every file the run makes or moves, recorded before any move; so a run
// stopped at any moment is put back (or, once every file was in place,
// finished) by this run or by the next start, whatever folder it used, and
// only its own files are ever moved or deleted (copy/OwnFiles.h). Nothing is
// ever created, opened, moved or deleted through a link below the install
// folder.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/CopyPlan.h"
#include "copy/HeldFolders.h"
#include "copy/OwnFiles.h"
#include "copy/RunRecord.h"
#include "copy/RunRepair.h"
#include "copy/record_form.h"
#include "core/HandleOwners.h"
#include "core/PatchFileEntry.h"

class CopyTransaction {
public:
    // The record goes under HKEY_LOCAL_MACHINE\<recordsKey>, naming the
    // game (an empty executable: none), whose running holds its repair.
    CopyTransaction(const std::wstring& recordsKey, const RecordedGame& game);
    CopyTransaction(const CopyTransaction&) = delete;
    CopyTransaction& operator=(const CopyTransaction&) = delete;
    // Lets go of the record and nothing else: an object dropped without a
    // roll back or a completion is a run that stopped there, which the next
    // start repairs.
    ~CopyTransaction() = default;

    // Takes the copy's plan (copy/CopyPlan.h): one planned file for each
    // entry with a known size, in list order, in its install folder.
    void plan(CopyPlan plan);
    // The planned files, with what the run has recorded of them.
    const std::vector<RunFile>& files() const { return plan_.files; }
    bool committed() const { return committed_; }

    // Holds the install folder and every folder below it the plan names
    // (copy/HeldFolders.h) until the run ends; what stops the run when
    // they can't all be held (a link among them, as the record spells it up
    // to it). Every later step acts through these folders.
    HeldFolders::Result holdFolders();

    // Whether the destination of planned file `planned`, when it replaces
    // one, can still be moved aside: not protected, not a folder, not held.
    bool destinationStillReplaceable(std::size_t planned) const;

    // Creates the record (a new one, never over another) and flushes it;
    // false when it can't be written, and nothing was changed.
    bool writeRecord();

    // Creates the staged file of planned file `planned` (its place in the
    // plan), never over anything, and records its identity before a byte is
    // written. The run holds it open, shared for reading alone, until it is
    // moved into place (or the run is undone): no other program can write
    // it, so what the copy wrote and checked is what goes into place. Null:
    // nothing was created, or what was could not be recorded and is gone
    // again.
    HANDLE createStaged(std::size_t planned);
    // Once every byte of the staged file is written: its time of last write
    // is fixed, and its whole identity is kept for the record. False when it
    // can't be read.
    bool stagedWritten(std::size_t planned);

    // The moves of the commit: two for a file that replaces another, one for
    // a new file. For tests, which stop a run after any of them.
    std::size_t commitStepCount() const {
        std::size_t steps = 0;
        for (const RunFile& file : plan_.files) {
            steps += file.replaces() ? 2 : 1;
        }
        return steps;
    }
    // First records, flushed, the identity of every staged file and of every
    // file to be moved aside, read from the disk now; then makes up to
    // `stepLimit` moves in list order, each only of the file recorded and
    // never over anything. False when the record or a move failed.
    bool commit(std::size_t stepLimit = SIZE_MAX);

    // Once every file is in place, each staged file flushed to the disk
    // before it was closed: flushes every folder the moves changed, so that
    // no move can be lost once the commit is recorded, then records that the
    // commit is complete, then deletes up to `keptLimit` kept files (those
    // recorded) and, when none is left, the record. False when a folder
    // could not be flushed or the record could not be written (the folder is
    // still as the commit left it, and may be rolled back).
    bool complete(std::size_t keptLimit = SIZE_MAX);

    // For tests only: asked before each write to the record with its text
    // (false fails that write), and before each move of the commit.
    void setRecordSeam(RunRecord::WriteSeam seam, void* context) { record_.setWriteSeam(seam, context); }
    void setMoveSeam(void (*seam)(void* context), void* context) {
        moveSeam_ = seam;
        moveSeamContext_ = context;
    }
    // For tests only: flushes a folder the moves changed, in place of
    // FlushFileBuffers.
    void setFolderFlushSeam(BOOL(WINAPI* flush)(HANDLE folder)) { flushFolder_ = flush; }

    // Undoes what this run did, and only that, as the next start's repair
    // does: each file judged by the identity found at its names, in
    // reverse, so that only the run's own files move or go. Deletes the
    // record when every step succeeded.
    bool rollBack();

private:
    bool recordIdentities();
    bool recordKeptIdentity(std::size_t planned);
    // Moves the file planned file `planned` replaces to its kept name,
    // through a handle whose identity was just compared.
    bool moveAside(std::size_t planned);
    // Moves planned file `planned`'s staged file into place through the
    // handle that wrote it.
    bool moveStagedIn(std::size_t planned);
    // Lets go of every staged file still held, so that the undo and the end
    // find them at their names.
    void releaseStaged();
    // Records `now` as the identity of `recorded` when a move changed it.
    bool recordIdentityNow(std::size_t planned, IdentityRole role, RecordedFile& recorded, const FileIdentity& now);

    // The serial of the install folder's volume, read once by the plan: the
    // volume of every file the run identifies.
    std::uint32_t volume() const { return volume_.value_or(0); }

    std::wstring recordsKey_;
    RecordedGame game_;
    std::optional<std::uint32_t> volume_;
    // Its files are the record's plan, and gain the identities as the run
    // learns them.
    CopyPlan plan_;
    bool committed_ = false;
    // The folders every name of the run lies in, held until it ends.
    HeldFolders folders_;
    RunRecord record_;
    FileMover mover_;
    // The identities recorded before the moves; its room is made by the plan.
    std::string identities_;
    // Each planned file's staged file, held from its creation to the end of
    // the moves: as many handles as files (under Wine, one descriptor each).
    std::vector<UniqueHandle> staged_;
    bool identitiesRecorded_ = false;
    std::size_t moved_ = 0;
    void (*moveSeam_)(void* context) = nullptr;
    void* moveSeamContext_ = nullptr;
    BOOL(WINAPI* flushFolder_)(HANDLE folder) = FlushFileBuffers;
};

// What a copy records while it changes anything in the install folder, so
// that a run stopped at any moment (killed, crashed, a power cut) can be
// undone, or finished, by the next start: the plan's names, then the
// identities of the files it handles as it learns them, then that the
// commit is complete. How the record's parts are written and read back;
// where and in which values they are kept is copy/RunRecord.h's business.
//
// The plan: for each planned file, in list order, three names relative to
// the install folder: its destination, its staged name (where the new
// content is written first) and its kept name (where the old content waits
// until the end), or newFileMark when the destination is new.
//
// The identities: records of identityRecordSize bytes, little-endian,
// added as the run goes on:
//   the planned file's place (32 bits), the role (32 bits), the file's
//   index on the volume, its size and its time of last write (64 bits each)
// The roles: "made" (a staged file as it is created: its index alone, the
// size and time 0), "staged" (a staged file once written) and "kept" (the
// file moved aside, before the moves); then, for a move that changed a
// file's index, the staged or kept file's identity after it (IdentityRole).
// The volume is the record's one, the install folder's.
//
// A file at one of the run's names is the run's own only when its identity
// is the one recorded: anything else found there is someone else's, and is
// never moved or deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_identity.h"

// What a record knows of one file of the run.
struct RecordedFile {
    enum class Known : unsigned char {
        nothing,  // not recorded: no file at its name is the run's
        made,     // created, maybe still being written: volume and index alone
        whole,    // written and closed, or the original moved aside: all four
    };
    Known known = Known::nothing;
    FileIdentity identity;

    // Whether the file found is the one recorded.
    bool recognises(const FileIdentity& found) const;
    bool operator==(const RecordedFile&) const = default;
};

// The three names of a planned file.
enum class RunName { destination, staged, kept };

// Where one planned file's names are acted on: the held folder they lie in
// (copy/HeldFolders.h), and where their bare names there start in the names
// the record holds (the three share their folder).
struct HeldPlace {
    std::size_t folder = 0;
    std::size_t leafStart = 0;
};

// One file of a run, in one place: the names its record holds and what it
// knows of the files at them; their full paths; and, for the run that
// planned it, where the list and the plan put it.
struct RunFile {
    RunFile() = default;
    RunFile(std::wstring destination, std::wstring staged, std::wstring kept, RecordedFile stagedFile = {},
            RecordedFile keptFile = {})
        : destination(std::move(destination)), staged(std::move(staged)), kept(std::move(kept)),
          stagedFile(stagedFile), keptFile(keptFile) {}

    // As the record holds them: names relative to the install folder.
    std::wstring destination;
    std::wstring staged;
    std::wstring kept;  // empty: the destination did not exist, the file is new
    RecordedFile stagedFile;
    RecordedFile keptFile;

    // Where its names are acted on, once the run holds its folders.
    HeldPlace place;

    // Known to the run that planned it alone (a run read back from its
    // record has none of these).
    static constexpr std::size_t notListed = SIZE_MAX;
    static constexpr std::size_t noEarlierFile = SIZE_MAX;
    std::size_t listed = notListed;  // its place in the list of files
    std::wstring destinationName;    // as the settings spell it: what the player's boxes name
    // For a destination an earlier planned file fills: that file's place in
    // the plan, whose staged file is what this one moves aside.
    // noEarlierFile: the file found on the disk, or none.
    std::size_t keptIsStagedOf = noEarlierFile;

    bool replaces() const { return !kept.empty(); }
    // One of its names, relative to the install folder.
    const std::wstring& name(RunName which) const {
        return which == RunName::destination ? destination : which == RunName::staged ? staged : kept;
    }
    // The bare name of `which` in its held folder.
    std::wstring_view leaf(RunName which) const {
        const std::wstring& relative = name(which);
        const std::size_t start = place.leafStart < relative.size() ? place.leafStart : relative.size();
        return std::wstring_view(relative.data() + start, relative.size() - start);
    }
    // The same file of a run as its record tells it: names and identities.
    bool operator==(const RunFile& other) const {
        return destination == other.destination && staged == other.staged && kept == other.kept &&
               stagedFile == other.stagedFile && keptFile == other.keptFile;
    }
};

// A run as its record tells it.
struct RecordedRun {
    std::vector<RunFile> files;
    bool committed = false;

    bool operator==(const RecordedRun&) const = default;
};

// The names a staged or kept copy of `destination` may take: the
// destination with "~new" or "~old" and, when that is taken, a number.
std::wstring stagedNameOf(const std::wstring& destination, unsigned attempt);
std::wstring keptNameOf(const std::wstring& destination, unsigned attempt);

// The kept name of a planned file whose destination is new: no file name
// holds it.
inline constexpr wchar_t newFileMark[] = L"*";

// The plan's names, three for each planned file, as the record keeps them:
// pieces of NUL-ended names, each piece ended by one more NUL (a registry
// REG_MULTI_SZ), holding whole files, and at most `pieceLength` code units
// unless one file's names alone are longer; none for no file.
std::vector<std::wstring> recordedNamePieces(const std::vector<RunFile>& files, std::size_t pieceLength);
// Adds the names of one such piece to `names`; false when it is not one
// (an empty name, or the NULs missing).
bool addRecordedNames(const std::wstring& piece, std::vector<std::wstring>& names);

inline constexpr std::size_t identityRecordSize = 32;
using IdentityRecord = unsigned char[identityRecordSize];

// Which identity: a staged file's as it is created or once written, a
// kept one's; and, where a move changed a file's index (FAT32, exFAT give a
// file the index of its place in its folder), the staged or the kept file's
// as it is after that move, in place of the earlier.
enum class IdentityRole : std::uint32_t { made = 1, staged = 2, kept = 3, stagedAfterMove = 4, keptAfterMove = 5 };

// Writes the identity record of planned file `file` into `record`.
// Allocates nothing: the run adds these while memory may have run out.
void writeIdentityRecord(IdentityRole role, std::size_t file, const FileIdentity& identity, IdentityRecord& record);

// Adds to `records` the records the run writes before its moves: each staged
// file's whole identity and each kept one's. Allocates nothing when
// `records` has room for two records a planned file.
void addMoveIdentities(const std::vector<RunFile>& files, std::string& records);

// The parts of a record as read back.
struct RecordParts {
    std::vector<std::wstring> names;  // the plan's, in order
    std::uint64_t fileCount = 0;      // the number of planned files the plan was written with
    std::uint32_t volume = 0;         // the install folder's
    std::string identities;           // every identity record, in the order added
    bool committed = false;
};

enum class RecordReading {
    followed,    // read, and every name is one the copy could have written
    unreadable,  // not a record of this program, or cut short
    foreign,     // names something outside the install folder, or not beside its destination
};

// Reads a record's parts. Only a record that reads back exactly as the
// copy writes it, and whose names all stay inside the install folder beside
// their destinations, is followed.
RecordReading readRecord(const RecordParts& parts, RecordedRun& run);

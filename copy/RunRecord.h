// Where a copy keeps its record (copy/record_form.h: the plan and the
// identities) while it changes anything: a key of the program's own below
// HKEY_LOCAL_MACHINE, in the game key's view, owned by Administrators and
// open to Administrators and SYSTEM alone (the record names the player's
// folders and files). Nothing a player or a stranger can write is ever
// followed: the game folder may be writable by every user, and a records
// key someone else owns is neither read nor written.
//
// Under the records key, one subkey per run ("1", "2", ...) holds typed
// values. Written once, when the record is made, in this order:
//   "names 0", "names 1", ...  the plan's names (REG_MULTI_SZ), three a
//                              planned file, each value whole files and
//                              at most namesPieceLength code units, so that
//                              a plan of thousands of files makes no one
//                              large value
//   "files"                    the number of planned files (REG_DWORD)
//   "volume"                   the install folder's volume serial (REG_DWORD)
//   "game", "title", "company" the game the run patched (REG_SZ; an empty
//                              executable: none named), whose running from
//                              the folder holds the repair, whichever patch
//                              program repairs it
//   "folder"                   the install folder as the run used it
//                              (REG_SZ), last: a record without it was cut
//                              short before anything changed
// Then added as the run goes on, each write a new value, none rewritten:
//   "identities 0", ...        identity records (REG_BINARY), each value at
//                              most identitiesPieceSize bytes
//   "committed"                1 (REG_DWORD), once every file is in place
// A record with any other value, or one of another type, is not followed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/record_form.h"
#include "core/HandleOwners.h"

// The game a run patched, as its record names it.
struct RecordedGame {
    std::wstring executable;  // empty: none named
    std::wstring title;
    std::wstring company;

    bool operator==(const RecordedGame&) const = default;
};

// The value written once every file is in place.
inline constexpr wchar_t committedValue[] = L"committed";

class RunRecord {
public:
    RunRecord() = default;
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // A new subkey under `recordsKey` holding the plan of `files` (their
    // names alone), the volume, the game and the folder, flushed to the
    // disk. False when it can't be written: nothing is left then.
    bool create(const std::wstring& recordsKey, const std::wstring& folder, std::uint32_t volume,
                const RecordedGame& game, const std::vector<RunFile>& files);
    // Adds identity records (copy/record_form.h), left for the system to flush:
    // what a power cut may lose must leave a record that still reads, and
    // is followed, without it. Allocates nothing.
    bool add(const unsigned char* records, std::size_t size);
    // The same, flushed.
    bool append(const std::string& records);
    // Records, flushed, that every file is in place.
    bool commit();

    // Asked with the value's name before each value is written; false makes
    // that write fail, as a full registry would. For tests only.
    using WriteSeam = bool (*)(const wchar_t* value, void* context);
    void setWriteSeam(WriteSeam seam, void* context) {
        writeSeam_ = seam;
        seamContext_ = context;
    }
    // Deletes the record; true when it is gone. Allocates nothing.
    bool remove();

private:
    bool setValue(const wchar_t* name, DWORD type, const void* bytes, std::size_t size);

    RegistryKey records_;
    std::wstring name_;
    RegistryKey key_;
    unsigned identityPieces_ = 0;
    WriteSeam writeSeam_ = nullptr;
    void* seamContext_ = nullptr;
};

inline constexpr std::size_t namesPieceLength = 8192;
inline constexpr std::size_t identitiesPieceSize = 2048 * identityRecordSize;

// What the records key is to the program.
enum class RecordsKeyState {
    ours,     // owned by Administrators or SYSTEM (and, opened to write, given the administrators-only descriptor)
    missing,  // not there (opened to read)
    foreign,  // owned by anyone else: never used
    denied,   // the program may not open it as it needs (it runs without an administrator's rights)
    failed,   // can't be opened, or its security can't be read or set
};
enum class RecordsKeyUse {
    read,   // to read and delete records
    write,  // to write records: made when missing, and given the administrators-only descriptor
};
// `key` is open (with the rights to read, write and delete records) only
// when it is ours.
RecordsKeyState openRecordsKey(const std::wstring& recordsKey, RecordsKeyUse use, RegistryKey& key);

// Run's box before anything changes, when the records key can't be made or
// written as the program's own: the program runs without an
// administrator's rights, or the key is someone else's. nullopt otherwise
// (any other failure fails the record's writing, still before any change).
std::optional<std::wstring> recordsKeyRefusal(const std::wstring& recordsKey);
inline constexpr wchar_t recordsKeyDeniedText[] =
    L"このパッチを当てるには管理者の権限が必要です。管理者として実行してください。";
std::wstring foreignRecordsKeyText(const std::wstring& recordsKey);

// Makes the records key through `create` (nullptr: RegCreateKeyExW). For
// tests only: a key the program may not make (access denied).
void setRecordsKeyCreation(decltype(&RegCreateKeyExW) create);

// One record found under the records key.
struct StoredRecord {
    std::wstring name;    // its subkey
    std::wstring folder;  // empty: its writing was cut short
    RecordedGame game;
    RecordReading reading = RecordReading::unreadable;
    RecordedRun run;      // as read, when followed
};

// Every record under `recordsKey`, in the order of their subkeys' names;
// none when the key is missing or not the program's.
std::vector<StoredRecord> storedRecords(const std::wstring& recordsKey);

// Deletes one record found by storedRecords.
bool removeStoredRecord(const std::wstring& recordsKey, const std::wstring& name);

// How a record is named in a box: its full key.
std::wstring storedRecordPlace(const std::wstring& recordsKey, const std::wstring& name);

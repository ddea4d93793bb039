/*
 * Keeps each copy run's record as a numbered subkey of typed values under a records key below
 * HKEY_LOCAL_MACHINE that must be owned by administrators, and reads those records back for
 * repair. A RunRecord is filled in a fixed order: create claims a fresh subkey and writes the name
 * pieces and fixed values with "folder" last, then add and append write identity pieces, commit
 * writes "committed", and remove deletes the subkey. Every write passes through setValue, where a
 * test seam can make it fail. On the read side, storedRecords enumerates the subkeys, and
 * readStoredRecord accepts a record only when readParts finds exactly the values those writes
 * produce.
 */
#include "copy/RunRecord.h"

#include <iterator>
#include <optional>
#include <utility>

#include "core/AdministratorsOnly.h"
#include "core/GameRegistryView.h"
#include "core/decimal_text.h"

namespace {

constexpr wchar_t folderValue[] = L"folder";
constexpr wchar_t gameValue[] = L"game";
constexpr wchar_t titleValue[] = L"title";
constexpr wchar_t companyValue[] = L"company";
constexpr wchar_t filesValue[] = L"files";
constexpr wchar_t volumeValue[] = L"volume";
constexpr wchar_t namesPrefix[] = L"names ";
constexpr wchar_t identitiesPrefix[] = L"identities ";
// The values every record that was not cut short holds, beside its pieces
// and "committed".
constexpr DWORD fixedValueCount = 6;
// Subkey names tried for a new record: far more than runs ever stop.
constexpr unsigned mostRecords = 1000;

// Rights to make and enumerate subkeys, read and write values and delete; openRecordsKey adds the
// security rights it needs on top of these.
constexpr REGSAM recordsAccess = KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | DELETE;

// Only openRecordsKey calls through this pointer; create's own subkey calls go straight to
// RegCreateKeyExW.
decltype(&RegCreateKeyExW) createRecordsKey = RegCreateKeyExW;

// A numbered value's name, `prefix` and the decimal digits of `number`,
// written into `name`. Allocates nothing.
using PieceName = wchar_t[32];
// The longest prefix, "identities ", is 11 characters, and an unsigned takes at most 10 digits, so
// with the NUL the name fits in 32. For example, prefix "names " and number 12 give "names 12".
// writeWideDecimal's returned pointer marks where the NUL goes.
const wchar_t* pieceName(const wchar_t* prefix, unsigned number, PieceName& name) {
    wchar_t* at = name;
    while (*prefix != L'\0') {
        *at++ = *prefix++;
    }
    *writeWideDecimal(number, at) = L'\0';
    return name;
}

// Counts the terminating NUL, as REG_SZ stores it: "abc" gives 8 bytes.
std::size_t textBytes(const std::wstring& text) { return (text.size() + 1) * sizeof(wchar_t); }

// A value of the type wanted, as whole units of `Text` (bytes or UTF-16);
// false when it is missing, of another type or not whole units.
template <typename Text>
bool readValue(HKEY key, const wchar_t* name, DWORD wantedType, Text& value) {
    // The first query only learns the type and byte size. A size that is not a whole number of
    // units, such as 5 bytes for a wstring, is refused.
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != wantedType ||
        size % sizeof(typename Text::value_type) != 0) {
        return false;
    }
    value.resize(size / sizeof(typename Text::value_type));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS ||
        type != wantedType) {
        return false;
    }
    // Trimmed again to the bytes the second query actually wrote. A value that grew between the
    // two queries makes that query fail instead.
    value.resize(size / sizeof(typename Text::value_type));
    return true;
}

// A REG_SZ value without its terminating NULs.
bool readText(HKEY key, const wchar_t* name, std::wstring& text) {
    if (!readValue(key, name, REG_SZ, text)) {
        return false;
    }
    // Drops every trailing NUL, so text written with one NUL reads back exactly as it was given.
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return true;
}

bool readNumber(HKEY key, const wchar_t* name, DWORD& number) {
    DWORD type = 0;
    DWORD size = sizeof number;
    // The size check refuses a REG_DWORD value stored with fewer than four bytes.
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof number;
}

// The parts of the record at `key`, when it holds exactly what the copy
// writes; `folder` is read first, by the caller.
bool readParts(HKEY key, RecordParts& parts, RecordedGame& game) {
    DWORD files = 0;
    DWORD volume = 0;
    if (!readText(key, gameValue, game.executable) || !readText(key, titleValue, game.title) ||
        !readText(key, companyValue, game.company) || !readNumber(key, filesValue, files) ||
        !readNumber(key, volumeValue, volume)) {
        return false;
    }
    parts.fileCount = files;
    parts.volume = volume;
    // The six fixed values are folder, game, title, company, files and volume; folder is counted
    // here although the caller read it.
    DWORD values = fixedValueCount;
    PieceName name;
    std::wstring names;
    // Pieces are read from 0 up to the first missing number. A piece after a gap is therefore left
    // uncounted: "names 0" and "names 2" count 7 values against the 8 found, and the record is
    // refused.
    for (unsigned number = 0; readValue(key, pieceName(namesPrefix, number, name), REG_MULTI_SZ, names);
         ++number, ++values) {
        if (!addRecordedNames(names, parts.names)) {
            return false;
        }
    }
    std::string identities;
    for (unsigned number = 0; readValue(key, pieceName(identitiesPrefix, number, name), REG_BINARY, identities);
         ++number, ++values) {
        parts.identities += identities;
    }
    DWORD committed = 0;
    // "committed" is optional, but when present it must hold exactly 1.
    if (readNumber(key, committedValue, committed)) {
        if (committed != 1) {
            return false;
        }
        parts.committed = true;
        ++values;
    }
    // Any value beyond these (a piece after a gap, one of another type, a
    // name the copy never writes) is not the copy's.
    DWORD found = 0;
    // The key's own value count must equal the values accepted above, so any extra value rejects
    // the record.
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &found, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           found == values;
}

// Always returns a record carrying its subkey name. A subkey that can't be opened, or has no
// readable "folder", comes back with an empty folder, and reading stays unreadable unless every
// part reads.
StoredRecord readStoredRecord(HKEY records, const std::wstring& name) {
    StoredRecord run;
    run.name = name;
    RegistryKey key;
    if (RegOpenKeyExW(records, name.c_str(), 0, KEY_QUERY_VALUE | gameKeyView, key.receive()) != ERROR_SUCCESS) {
        return run;
    }
    if (!readText(key.get(), folderValue, run.folder)) {
        // readValue may have resized the string before failing.
        run.folder.clear();
        return run;
    }
    RecordParts parts;
    if (!run.folder.empty() && readParts(key.get(), parts, run.game)) {
        run.reading = readRecord(parts, run.run);
    }
    return run;
}

}  // namespace

bool RunRecord::setValue(const wchar_t* name, DWORD type, const void* bytes, std::size_t size) {
    // The seam is asked before the key is checked, so a test can fail any named write.
    if (writeSeam_ != nullptr && !writeSeam_(name, seamContext_)) {
        return false;
    }
    return key_.valid() && RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(bytes),
                                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

bool RunRecord::create(const std::wstring& recordsKey, const std::wstring& folder, std::uint32_t volume,
                       const RecordedGame& game, const std::vector<RunFile>& files) {
    // Composed before the record exists: memory running out here must not
    // leave a record cut short.
    const std::vector<std::wstring> pieces = recordedNamePieces(files, namesPieceLength);
    // Write use makes the records key when it is missing and sets its descriptor; anything other
    // than ours stops here.
    if (openRecordsKey(recordsKey, RecordsKeyUse::write, records_) != RecordsKeyState::ours) {
        return false;
    }
    // Never into a record that exists: it belongs to a run not yet repaired.
    for (unsigned number = 1; number <= mostRecords && !key_.valid(); ++number) {
        RegistryKey candidate;
        DWORD disposition = 0;
        const std::wstring name = wideDecimalText(number);
        // RegCreateKeyExW also opens a subkey that already exists, and only the disposition tells
        // the two apart. An existing one's handle closes when candidate leaves scope. For example,
        // with "1" and "2" present, the record becomes "3"; if every name up to 1000 exists, the
        // check below fails.
        if (RegCreateKeyExW(records_.get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE | KEY_QUERY_VALUE | gameKeyView, nullptr, candidate.receive(),
                            &disposition) != ERROR_SUCCESS) {
            return false;
        }
        if (disposition == REG_CREATED_NEW_KEY) {
            key_ = std::move(candidate);
            name_ = name;
        }
    }
    if (!key_.valid()) {
        return false;
    }
    bool written = true;
    PieceName name;
    // Name pieces come first, numbered from 0, so a record cut short here lacks "folder" and reads
    // as cut short.
    for (std::size_t number = 0; written && number < pieces.size(); ++number) {
        const std::wstring& piece = pieces[number];
        written = setValue(pieceName(namesPrefix, static_cast<unsigned>(number), name), REG_MULTI_SZ, piece.data(),
                           piece.size() * sizeof(wchar_t));
    }
    const DWORD fileCount = static_cast<DWORD>(files.size());
    const DWORD volumeSerial = volume;
    // "folder" is written last, and the flush puts the whole record on disk before create reports
    // success.
    written = written && setValue(filesValue, REG_DWORD, &fileCount, sizeof fileCount) &&
              setValue(volumeValue, REG_DWORD, &volumeSerial, sizeof volumeSerial) &&
              setValue(gameValue, REG_SZ, game.executable.c_str(), textBytes(game.executable)) &&
              setValue(titleValue, REG_SZ, game.title.c_str(), textBytes(game.title)) &&
              setValue(companyValue, REG_SZ, game.company.c_str(), textBytes(game.company)) &&
              setValue(folderValue, REG_SZ, folder.c_str(), textBytes(folder)) &&
              RegFlushKey(key_.get()) == ERROR_SUCCESS;
    if (!written) {
        // Deletes the partly written subkey, so a failed create leaves nothing behind.
        remove();
    }
    return written;
}

// Allocates nothing: the commit's end and the roll back write through here
// when memory may have run out.
bool RunRecord::add(const unsigned char* records, std::size_t size) {
    // Splits the bytes into pieces of at most identitiesPieceSize. For example, 2.5 pieces' worth
    // writes two full pieces and one half piece. identityPieces_ carries the numbering across
    // calls, so a later add continues from the next number.
    for (std::size_t start = 0; start < size; start += identitiesPieceSize) {
        const std::size_t pieceSize = size - start < identitiesPieceSize ? size - start : identitiesPieceSize;
        PieceName name;
        if (!setValue(pieceName(identitiesPrefix, identityPieces_, name), REG_BINARY, records + start, pieceSize)) {
            return false;
        }
        ++identityPieces_;
    }
    return true;
}

bool RunRecord::append(const std::string& records) {
    return add(reinterpret_cast<const unsigned char*>(records.data()), records.size()) &&
           RegFlushKey(key_.get()) == ERROR_SUCCESS;
}

bool RunRecord::commit() {
    const DWORD committed = 1;
    // Flushed before returning, so true means the commit mark is on disk.
    return setValue(committedValue, REG_DWORD, &committed, sizeof committed) && RegFlushKey(key_.get()) == ERROR_SUCCESS;
}

bool RunRecord::remove() {
    if (!key_.valid()) {
        return true;
    }
    // The record's own handle is closed before its subkey is deleted. Once key_ is invalid, a
    // second remove returns true and any later setValue fails.
    key_.reset();
    const LONG status = RegDeleteKeyExW(records_.get(), name_.c_str(), gameKeyView, 0);
    // A subkey already gone counts as removed.
    return (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) && RegFlushKey(records_.get()) == ERROR_SUCCESS;
}

RecordsKeyState openRecordsKey(const std::wstring& recordsKey, RecordsKeyUse use, RegistryKey& key) {
    const bool writing = use == RecordsKeyUse::write;
    // Only write use creates the key, asking for READ_CONTROL, WRITE_DAC and WRITE_OWNER so
    // RegSetKeySecurity below can succeed. Read use only opens, so a missing key reports missing.
    const LONG status =
        writing ? createRecordsKey(HKEY_LOCAL_MACHINE, recordsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   recordsAccess | READ_CONTROL | WRITE_DAC | WRITE_OWNER | gameKeyView, nullptr,
                                   key.receive(), nullptr)
                : RegOpenKeyExW(HKEY_LOCAL_MACHINE, recordsKey.c_str(), 0, recordsAccess | READ_CONTROL | gameKeyView,
                                key.receive());
    if (status != ERROR_SUCCESS) {
        key.reset();
        return status == ERROR_FILE_NOT_FOUND ? RecordsKeyState::missing
               : status == ERROR_ACCESS_DENIED ? RecordsKeyState::denied
                                               : RecordsKeyState::failed;
    }
    AdministratorsOnly only;
    RecordsKeyState state = RecordsKeyState::ours;
    // The key is judged by its owner; write use then also sets the administrators-only descriptor.
    if (!only.make(CONTAINER_INHERIT_ACE)) {
        state = RecordsKeyState::failed;
    } else if (!only.owns(key.get(), SE_REGISTRY_KEY)) {
        state = RecordsKeyState::foreign;
    } else if (writing && RegSetKeySecurity(key.get(),
                                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                PROTECTED_DACL_SECURITY_INFORMATION,
                                            &only.descriptor) != ERROR_SUCCESS) {
        // Set on the key made or found alike: Wine ignores the descriptor
        // handed to RegCreateKeyExW, and a key an earlier program made has
        // the default one, which lets every user read the record.
        state = RecordsKeyState::failed;
    }
    // The key is closed on every other state, so the caller's key is open only when ours.
    if (state != RecordsKeyState::ours) {
        key.reset();
    }
    return state;
}

void setRecordsKeyCreation(decltype(&RegCreateKeyExW) create) {
    // Passing nullptr restores the real RegCreateKeyExW.
    createRecordsKey = create != nullptr ? create : RegCreateKeyExW;
}

std::optional<std::wstring> recordsKeyRefusal(const std::wstring& recordsKey) {
    RegistryKey key;
    // Opening for writing makes the key and sets its descriptor when it can; the handle closes
    // when key leaves scope. Missing, failed and ours all give nullopt.
    switch (openRecordsKey(recordsKey, RecordsKeyUse::write, key)) {
    case RecordsKeyState::denied:
        return std::wstring(recordsKeyDeniedText);
    case RecordsKeyState::foreign:
        return foreignRecordsKeyText(recordsKey);
    default:
        return std::nullopt;
    }
}

std::wstring foreignRecordsKeyText(const std::wstring& recordsKey) {
    return L"レジストリの「HKEY_LOCAL_MACHINE\\" + recordsKey +
           L"」は管理者のものではないため、使えません。パッチを当てる前に、管理者に相談してください。";
}

std::vector<StoredRecord> storedRecords(const std::wstring& recordsKey) {
    std::vector<StoredRecord> runs;
    RegistryKey records;
    if (openRecordsKey(recordsKey, RecordsKeyUse::read, records) != RecordsKeyState::ours) {
        return runs;
    }
    // Registry key names hold at most 255 characters. Any enumeration error, including reaching
    // the end, ends the list.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        // Reset each pass, because RegEnumKeyExW overwrites it with the name's length.
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(records.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        runs.push_back(readStoredRecord(records.get(), name));
    }
    return runs;
}

bool removeStoredRecord(const std::wstring& recordsKey, const std::wstring& name) {
    RegistryKey records;
    // Read use does not make a missing key just to delete from it, and recordsAccess already
    // includes DELETE.
    if (openRecordsKey(recordsKey, RecordsKeyUse::read, records) != RecordsKeyState::ours) {
        return false;
    }
    const LONG status = RegDeleteKeyExW(records.get(), name.c_str(), gameKeyView, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    return RegFlushKey(records.get()) == ERROR_SUCCESS;
}

std::wstring storedRecordPlace(const std::wstring& recordsKey, const std::wstring& name) {
    // For example, recordsKey "A\B" and name "3" give "HKEY_LOCAL_MACHINE\A\B\3".
    return L"HKEY_LOCAL_MACHINE\\" + recordsKey + L'\\' + name;
}

#include "copy/record_form.h"


#include "core/decimal_text.h"
#include "core/destination_rule.h"

namespace {

// What the copy appends to a destination's name for its staged and its kept
// file, before a number when that name is taken.
constexpr wchar_t stagedMark[] = L"~new";
constexpr wchar_t keptMark[] = L"~old";

// A decimal number as the run writes it: digits only, no leading zero, no
// more than `largest`.
bool numberOf(const std::wstring& text, std::uint64_t largest, std::uint64_t& value) {
    if (text.empty() || text.size() > mostDecimalDigits || (text.size() > 1 && text[0] == L'0')) {
        return false;
    }
    value = 0;
    for (const wchar_t digit : text) {
        if (digit < L'0' || digit > L'9') {
            return false;
        }
        const unsigned units = static_cast<unsigned>(digit - L'0');
        if (units > largest || value > (largest - units) / 10) {
            return false;
        }
        value = value * 10 + units;
    }
    return true;
}

std::wstring numbered(const std::wstring& destination, const wchar_t* mark, unsigned attempt) {
    std::wstring name = destination + mark;
    if (attempt > 0) {
        name += wideDecimalText(attempt + 1);
    }
    return name;
}

// Whether `name` is `destination` with `mark` and an optional number from 2:
// the only names the copy ever gives its staged and kept files.
bool isBeside(const std::wstring& name, const std::wstring& destination, const wchar_t* mark) {
    const std::wstring prefix = destination + mark;
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    // The plan's numbers start at 2; any from 1 to nine digits is read.
    const std::wstring number = name.substr(prefix.size());
    std::uint64_t attempt = 0;
    return number.empty() || (numberOf(number, 999999999, attempt) && attempt > 0);
}

// A destination must be a name the settings could have listed, and the
// staged and kept names must sit beside it: a record that names anything
// else was not written by this program and is never followed.
bool namesStayBeside(const RunFile& entry) {
    if (entry.destination.empty() || !destinationStaysInside(entry.destination)) {
        return false;
    }
    if (!isBeside(entry.staged, entry.destination, stagedMark)) {
        return false;
    }
    return !entry.replaces() || isBeside(entry.kept, entry.destination, keptMark);
}

std::uint32_t uint32At(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint64_t uint64At(const unsigned char* at) {
    return static_cast<std::uint64_t>(uint32At(at)) | static_cast<std::uint64_t>(uint32At(at + 4)) << 32;
}

void putUint32(std::uint32_t value, unsigned char* at) {
    for (int byte = 0; byte < 4; ++byte) {
        at[byte] = static_cast<unsigned char>(value >> (8 * byte));
    }
}

void putUint64(std::uint64_t value, unsigned char* at) {
    putUint32(static_cast<std::uint32_t>(value), at);
    putUint32(static_cast<std::uint32_t>(value >> 32), at + 4);
}

// The plan's names, three a planned file; false when they are not that.
bool planOf(const RecordParts& parts, RecordedRun& run) {
    if (parts.names.size() % 3 != 0 || parts.names.size() / 3 != parts.fileCount) {
        return false;
    }
    for (std::size_t at = 0; at < parts.names.size(); at += 3) {
        const std::wstring& kept = parts.names[at + 2];
        run.files.emplace_back(parts.names[at], parts.names[at + 1],
                                     kept == newFileMark ? std::wstring() : kept);
    }
    return true;
}

// A file's identity after a move changed it: the file was recorded whole
// before the moves.
bool movedTo(RecordedFile& file, const FileIdentity& identity) {
    if (file.known != RecordedFile::Known::whole) {
        return false;
    }
    file.identity = identity;
    return true;
}

// One identity record, stored with its planned file; false when it names
// none, has a role unknown, or says again what an earlier one said (a
// "made" record may precede its "staged" one, with the same index).
bool identityOf(const unsigned char* record, std::uint32_t volume, RecordedRun& run) {
    const std::uint32_t file = uint32At(record);
    const std::uint32_t role = uint32At(record + 4);
    const FileIdentity identity{volume, uint64At(record + 8), uint64At(record + 16), uint64At(record + 24)};
    if (file >= run.files.size()) {
        return false;
    }
    RunFile& named = run.files[file];
    RecordedFile& staged = named.stagedFile;
    switch (static_cast<IdentityRole>(role)) {
    case IdentityRole::made:
        if (staged.known != RecordedFile::Known::nothing || identity.size != 0 || identity.lastWrite != 0) {
            return false;
        }
        staged = {RecordedFile::Known::made, identity};
        return true;
    case IdentityRole::staged:
        if (staged.known == RecordedFile::Known::whole ||
            (staged.known == RecordedFile::Known::made && staged.identity.index != identity.index)) {
            return false;
        }
        staged = {RecordedFile::Known::whole, identity};
        return true;
    case IdentityRole::kept:
        if (!named.replaces() || named.keptFile.known != RecordedFile::Known::nothing) {
            return false;
        }
        named.keptFile = {RecordedFile::Known::whole, identity};
        return true;
    case IdentityRole::stagedAfterMove:
        return movedTo(staged, identity);
    case IdentityRole::keptAfterMove:
        return named.replaces() && movedTo(named.keptFile, identity);
    }
    return false;
}

// Every move of a complete commit was recorded before it was made: the
// staged files whole, and each file moved aside.
bool everyMoveRecorded(const RecordedRun& run) {
    for (const RunFile& entry : run.files) {
        if (entry.stagedFile.known != RecordedFile::Known::whole ||
            (entry.replaces() && entry.keptFile.known != RecordedFile::Known::whole)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool RecordedFile::recognises(const FileIdentity& found) const {
    switch (known) {
    case Known::nothing:
        return false;
    case Known::made:
        return found.volume == identity.volume && found.index == identity.index;
    case Known::whole:
        return found == identity;
    }
    return false;
}

std::wstring stagedNameOf(const std::wstring& destination, unsigned attempt) {
    return numbered(destination, stagedMark, attempt);
}

std::wstring keptNameOf(const std::wstring& destination, unsigned attempt) {
    return numbered(destination, keptMark, attempt);
}

std::vector<std::wstring> recordedNamePieces(const std::vector<RunFile>& files, std::size_t pieceLength) {
    std::vector<std::wstring> pieces;
    for (const RunFile& file : files) {
        const std::wstring_view names[] = {file.destination, file.staged,
                                           file.replaces() ? std::wstring_view(file.kept) : newFileMark};
        const std::size_t length = names[0].size() + names[1].size() + names[2].size() + 3;
        if (pieces.empty() || pieces.back().size() + length + 1 > pieceLength) {
            pieces.emplace_back();
        }
        for (const std::wstring_view name : names) {
            pieces.back().append(name);
            pieces.back() += L'\0';
        }
    }
    for (std::wstring& piece : pieces) {
        piece += L'\0';
    }
    return pieces;
}

bool addRecordedNames(const std::wstring& piece, std::vector<std::wstring>& names) {
    if (piece.size() < 2 || piece[piece.size() - 1] != L'\0' || piece[piece.size() - 2] != L'\0') {
        return false;
    }
    std::size_t start = 0;
    while (start + 1 < piece.size()) {
        const std::size_t end = piece.find(L'\0', start);
        if (end == start) {
            return false;
        }
        names.push_back(piece.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

void writeIdentityRecord(IdentityRole role, std::size_t file, const FileIdentity& identity, IdentityRecord& record) {
    putUint32(static_cast<std::uint32_t>(file), record);
    putUint32(static_cast<std::uint32_t>(role), record + 4);
    putUint64(identity.index, record + 8);
    putUint64(role == IdentityRole::made ? 0 : identity.size, record + 16);
    putUint64(role == IdentityRole::made ? 0 : identity.lastWrite, record + 24);
}

void addMoveIdentities(const std::vector<RunFile>& files, std::string& records) {
    IdentityRecord record;
    const auto add = [&](IdentityRole role, std::size_t file, const RecordedFile& recorded) {
        if (recorded.known == RecordedFile::Known::whole) {
            writeIdentityRecord(role, file, recorded.identity, record);
            records.append(reinterpret_cast<const char*>(record), identityRecordSize);
        }
    };
    for (std::size_t file = 0; file < files.size(); ++file) {
        add(IdentityRole::staged, file, files[file].stagedFile);
        add(IdentityRole::kept, file, files[file].keptFile);
    }
}

RecordReading readRecord(const RecordParts& parts, RecordedRun& run) {
    run = RecordedRun();
    if (!planOf(parts, run) || parts.identities.size() % identityRecordSize != 0) {
        return RecordReading::unreadable;
    }
    const auto* records = reinterpret_cast<const unsigned char*>(parts.identities.data());
    for (std::size_t at = 0; at < parts.identities.size(); at += identityRecordSize) {
        if (!identityOf(records + at, parts.volume, run)) {
            return RecordReading::unreadable;
        }
    }
    run.committed = parts.committed;
    if (run.committed && !everyMoveRecorded(run)) {
        return RecordReading::unreadable;
    }
    for (const RunFile& entry : run.files) {
        if (!namesStayBeside(entry)) {
            return RecordReading::foreign;
        }
    }
    return RecordReading::followed;
}

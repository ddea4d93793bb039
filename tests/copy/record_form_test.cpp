// The copy's record, as parts: what it writes reads back the same, and
// nothing else is followed: a plan cut short, a stranger's parts, names
// outside the install folder or not beside their destination, identities
// that name no planned file or say a thing twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "copy/record_form.h"
#include "tests/support/case_name.h"

namespace {

constexpr std::uint32_t volume = 7;

const RecordedRun written{{
                          {L"a.dat", L"a.dat~new", L"a.dat~old"},
                          {L"data\\表.dat", L"data\\表.dat~new2", L""},
                          {L"data\\b c.dat", L"data\\b c.dat~new", L"data\\b c.dat~old3"},
                      },
                      false};

constexpr std::uint64_t most64 = UINT64_MAX;

RecordedFile made(std::uint64_t index) { return {RecordedFile::Known::made, {volume, index, 0, 0}}; }

RecordedFile whole(std::uint64_t index, std::uint64_t size, std::uint64_t lastWrite) {
    return {RecordedFile::Known::whole, {volume, index, size, lastWrite}};
}

// Every planned file with what a run knows of its files once it has
// recorded them before the moves, the largest numbers included.
RecordedRun withIdentities() {
    RecordedRun run = written;
    run.files[0].stagedFile = whole(1, 300, 133000000000000000u);
    run.files[0].keptFile = whole(2, 8, 132000000000000000u);
    run.files[1].stagedFile = whole(most64, most64, most64);
    run.files[2].stagedFile = whole(0, 0, 0);
    run.files[2].keptFile = whole(10, 0, 5);
    return run;
}

// The parts a run leaves once it has written `run`'s plan and the
// identities it holds.
RecordParts partsOf(const RecordedRun& run) {
    RecordParts parts;
    for (const std::wstring& piece : recordedNamePieces(run.files, 8192)) {
        EXPECT_TRUE(addRecordedNames(piece, parts.names));
    }
    parts.fileCount = run.files.size();
    parts.volume = volume;
    addMoveIdentities(run.files, parts.identities);
    parts.committed = run.committed;
    return parts;
}

std::string identityRecord(IdentityRole role, std::size_t file, const FileIdentity& identity) {
    IdentityRecord record;
    writeIdentityRecord(role, file, identity, record);
    return std::string(reinterpret_cast<const char*>(record), identityRecordSize);
}

TEST(RecordParts, ReadBackWhatTheCopyWrites) {
    for (const bool committed : {false, true}) {
        for (const bool identities : {false, true}) {
            if (committed && !identities) {
                continue;  // a commit is recorded only after every identity
            }
            RecordedRun run = identities ? withIdentities() : written;
            run.committed = committed;
            RecordedRun read;
            ASSERT_EQ(readRecord(partsOf(run), read), RecordReading::followed);
            EXPECT_EQ(read, run);
        }
    }
}

// Three names a planned file, a new destination's kept name the mark no
// file name holds; a piece holds whole files, as many as its length allows.
TEST(RecordParts, NamesAreThreeAPlannedFileInPiecesOfWholeFiles) {
    using namespace std::string_literals;
    const std::wstring first = L"a.dat\0a.dat~new\0a.dat~old\0"s;
    const std::wstring second = L"data\\表.dat\0data\\表.dat~new2\0*\0"s;
    const std::wstring third = L"data\\b c.dat\0data\\b c.dat~new\0data\\b c.dat~old3\0"s;
    const struct {
        std::size_t pieceLength;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {8192, {first + second + third + L'\0'}},
        {first.size() + second.size() + 1, {first + second + L'\0', third + L'\0'}},
        {first.size() + second.size(), {first + L'\0', second + L'\0', third + L'\0'}},
        {1, {first + L'\0', second + L'\0', third + L'\0'}},  // a file longer than a piece stands alone
    };
    for (const auto& [pieceLength, pieces] : cases) {
        EXPECT_EQ(recordedNamePieces(written.files, pieceLength), pieces) << pieceLength;
    }
    EXPECT_TRUE(recordedNamePieces({}, 8192).empty());
}

// Only what the copy writes: NUL-ended names, none empty, one more NUL.
TEST(RecordParts, APieceOfNamesReadsBackOnlyAsWritten) {
    using namespace std::string_literals;
    std::vector<std::wstring> names;
    EXPECT_TRUE(addRecordedNames(L"a\0b\0\0"s, names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b"}));
    for (const std::wstring& refused : {L""s, L"\0"s, L"a"s, L"a\0"s, L"a\0\0\0"s, L"\0\0"s, L"a\0b"s}) {
        std::vector<std::wstring> none;
        EXPECT_FALSE(addRecordedNames(refused, none)) << refused.size();
    }
}

// As the run writes them: a "made" record for each staged file as it is
// created, then every identity at once before the moves. The "made"
// records say no more than the whole ones after them.
TEST(RecordParts, MadeRecordsThenWholeOnesReadAsTheWholeIdentities) {
    const RecordedRun recorded = withIdentities();
    RecordParts parts = partsOf(written);
    RecordedRun whileStaging = written;
    for (std::size_t i = 0; i < recorded.files.size(); ++i) {
        const FileIdentity& identity = recorded.files[i].stagedFile.identity;
        whileStaging.files[i].stagedFile = made(identity.index);
        parts.identities += identityRecord(IdentityRole::made, i, identity);
    }
    RecordedRun read;
    ASSERT_EQ(readRecord(parts, read), RecordReading::followed);
    EXPECT_EQ(read, whileStaging);

    addMoveIdentities(recorded.files, parts.identities);
    parts.committed = true;
    RecordedRun committed = recorded;
    committed.committed = true;
    ASSERT_EQ(readRecord(parts, read), RecordReading::followed);
    EXPECT_EQ(read, committed);
}

// A move that gave a file another index (FAT32, exFAT) is recorded after
// it: the later identity is the file's.
TEST(RecordParts, AnIdentityAfterAMoveTakesThePlaceOfTheEarlierOne) {
    RecordedRun run = withIdentities();
    RecordParts parts = partsOf(run);
    const FileIdentity placed{volume, 77, 300, 133000000000000000u};
    const FileIdentity aside{volume, 78, 8, 132000000000000000u};
    parts.identities += identityRecord(IdentityRole::keptAfterMove, 0, aside);
    parts.identities += identityRecord(IdentityRole::stagedAfterMove, 0, placed);
    run.files[0].stagedFile.identity = placed;
    run.files[0].keptFile.identity = aside;
    RecordedRun read;
    ASSERT_EQ(readRecord(parts, read), RecordReading::followed);
    EXPECT_EQ(read, run);
}

// Little-endian, in a fixed order: a record written on one build reads the
// same on the other.
TEST(RecordParts, AnIdentityRecordIsItsFieldsInOrder) {
    const FileIdentity identity{volume, 0x0102030405060708u, 0x1112131415161718u, 0x2122232425262728u};
    EXPECT_EQ(identityRecord(IdentityRole::kept, 0x31323334u, identity),
              std::string("\x34\x33\x32\x31\x03\x00\x00\x00"
                          "\x08\x07\x06\x05\x04\x03\x02\x01"
                          "\x18\x17\x16\x15\x14\x13\x12\x11"
                          "\x28\x27\x26\x25\x24\x23\x22\x21",
                          identityRecordSize));
    // A file known only by its making: its index alone.
    EXPECT_EQ(identityRecord(IdentityRole::made, 1, identity).substr(16), std::string(16, '\0'));
}

// A file is the run's only when it is the one recorded: by volume and index
// while it was being written, by all four once whole; never when nothing is
// recorded.
TEST(RecordedFileIdentity, RecognisesOnlyTheFileRecorded) {
    const FileIdentity file{7, 42, 300, 1000};
    struct Case {
        const char* name;
        RecordedFile recorded;
        bool recognised;
    } const cases[] = {
        {"NothingRecorded", RecordedFile{}, false},
        {"MadeSameFile", made(42), true},
        {"MadeOtherIndex", made(43), false},
        {"MadeOtherVolume", {RecordedFile::Known::made, {8, 42, 0, 0}}, false},
        {"WholeSame", whole(42, 300, 1000), true},
        {"WholeOtherSize", whole(42, 301, 1000), false},
        {"WholeOtherTime", whole(42, 300, 1001), false},
        {"WholeOtherIndex", whole(41, 300, 1000), false},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        EXPECT_EQ(tried.recorded.recognises(file), tried.recognised);
    }
}

TEST(RecordParts, AnEmptyListReadsBack) {
    RecordedRun read;
    EXPECT_EQ(readRecord(partsOf(RecordedRun{}), read), RecordReading::followed);
    EXPECT_TRUE(read.files.empty());
}

TEST(RecordNames, StagedAndKeptSitBesideTheirDestination) {
    EXPECT_EQ(stagedNameOf(L"data\\a.dat", 0), L"data\\a.dat~new");
    EXPECT_EQ(stagedNameOf(L"data\\a.dat", 1), L"data\\a.dat~new2");
    EXPECT_EQ(keptNameOf(L"a.dat", 0), L"a.dat~old");
    EXPECT_EQ(keptNameOf(L"a.dat", 9), L"a.dat~old10");
}

// Parts changed from those of a plan of one replacing file ("a") and one
// new one ("b").
struct RefusedCase {
    const char* name;
    std::function<void(RecordParts&)> change;
    RecordReading reading;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) { *out << refused.name; }

class RefusedRecord : public testing::TestWithParam<RefusedCase> {};

RecordParts planOfTwo() {
    RecordParts parts;
    parts.names = {L"a", L"a~new", L"a~old", L"b", L"b~new", newFileMark};
    parts.fileCount = 2;
    parts.volume = volume;
    return parts;
}

TEST_P(RefusedRecord, IsNeverFollowed) {
    RecordParts parts = planOfTwo();
    RecordedRun read;
    ASSERT_EQ(readRecord(parts, read), RecordReading::followed);
    GetParam().change(parts);
    EXPECT_EQ(readRecord(parts, read), GetParam().reading);
}

// Changes that set the names of the first planned file.
std::function<void(RecordParts&)> names(std::wstring destination, std::wstring staged, std::wstring kept) {
    return [=](RecordParts& parts) {
        parts.names[0] = destination;
        parts.names[1] = staged;
        parts.names[2] = kept;
    };
}

// A change that adds an identity record.
std::function<void(RecordParts&)> identity(IdentityRole role, std::size_t file, FileIdentity found = {volume, 1, 2, 3}) {
    return [=](RecordParts& parts) { parts.identities += identityRecord(role, file, found); };
}

// Several changes, in turn.
std::function<void(RecordParts&)> all(std::vector<std::function<void(RecordParts&)>> changes) {
    return [=](RecordParts& parts) {
        for (const auto& change : changes) {
            change(parts);
        }
    };
}

const auto committed = [](RecordParts& parts) { parts.committed = true; };

const RefusedCase refusedCases[] = {
    // A plan that is not the one written.
    {"PlanCutShort", [](RecordParts& parts) { parts.names.resize(3); }, RecordReading::unreadable},
    {"PlanCutInsideAFile", [](RecordParts& parts) { parts.names.pop_back(); }, RecordReading::unreadable},
    {"MoreFilesThanPlanned", [](RecordParts& parts) { parts.fileCount = 3; }, RecordReading::unreadable},
    {"IdentitiesCutInsideARecord", [](RecordParts& parts) { parts.identities = std::string(31, '\0'); },
     RecordReading::unreadable},
    {"DestinationClimbsOut", names(L"..\\..\\x", L"..\\..\\x~new", newFileMark), RecordReading::foreign},
    {"DestinationOnAnotherDrive", names(L"C:\\x", L"C:\\x~new", newFileMark), RecordReading::foreign},
    {"DestinationFromRoot", names(L"\\Windows\\x", L"\\Windows\\x~new", newFileMark), RecordReading::foreign},
    {"DestinationDevice", names(L"nul", L"nul~new", newFileMark), RecordReading::foreign},
    {"StagedElsewhere", names(L"a.dat", L"other.dat", newFileMark), RecordReading::foreign},
    {"StagedClimbsOut", names(L"a.dat", L"a.dat~new\\..\\..\\x", newFileMark), RecordReading::foreign},
    {"KeptElsewhere", names(L"a.dat", L"a.dat~new", L"b.dat"), RecordReading::foreign},
    {"KeptWithOtherMark", names(L"a.dat", L"a.dat~new", L"a.dat~new2"), RecordReading::foreign},
    {"NumberWithLeadingZero", names(L"a.dat", L"a.dat~new02", newFileMark), RecordReading::foreign},
    {"NumberZero", names(L"a.dat", L"a.dat~new0", newFileMark), RecordReading::foreign},
    // Identities that name no planned file, or say what was said before.
    {"IdentityOfNoFile", identity(IdentityRole::staged, 2), RecordReading::unreadable},
    {"UnknownRole", identity(static_cast<IdentityRole>(6), 0), RecordReading::unreadable},
    {"KeptOfANewFile", identity(IdentityRole::kept, 1), RecordReading::unreadable},
    {"KeptTwice", all({identity(IdentityRole::kept, 0), identity(IdentityRole::kept, 0)}),
     RecordReading::unreadable},
    {"StagedTwice", all({identity(IdentityRole::staged, 0), identity(IdentityRole::staged, 0)}),
     RecordReading::unreadable},
    {"MadeAfterStaged", all({identity(IdentityRole::staged, 0), identity(IdentityRole::made, 0)}),
     RecordReading::unreadable},
    {"StagedNotTheFileMade",
     all({identity(IdentityRole::made, 0, {volume, 1, 0, 0}), identity(IdentityRole::staged, 0, {volume, 9, 3, 4})}),
     RecordReading::unreadable},
    {"MadeWithSize",
     [](RecordParts& parts) {
         std::string record = identityRecord(IdentityRole::made, 0, {volume, 1, 0, 0});
         record[16] = 1;
         parts.identities += record;
     },
     RecordReading::unreadable},
    // An identity after a move only follows the whole one before it.
    {"StagedAfterMoveWhileMade",
     all({identity(IdentityRole::made, 0, {volume, 1, 0, 0}), identity(IdentityRole::stagedAfterMove, 0)}),
     RecordReading::unreadable},
    {"KeptAfterMoveOfANewFile",
     all({identity(IdentityRole::staged, 1), identity(IdentityRole::keptAfterMove, 1)}), RecordReading::unreadable},
    {"KeptAfterMoveBeforeKept", identity(IdentityRole::keptAfterMove, 0), RecordReading::unreadable},
    // A commit is recorded only once every identity is.
    {"CommittedWithoutIdentities", committed, RecordReading::unreadable},
    {"CommittedWithoutKept",
     all({identity(IdentityRole::staged, 0), identity(IdentityRole::staged, 1, {volume, 5, 2, 3}), committed}),
     RecordReading::unreadable},
    {"CommittedWhileMade",
     all({identity(IdentityRole::made, 0, {volume, 1, 0, 0}), identity(IdentityRole::kept, 0, {volume, 5, 3, 4}),
          identity(IdentityRole::staged, 1, {volume, 3, 3, 4}), committed}),
     RecordReading::unreadable},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusedRecord, testing::ValuesIn(refusedCases), caseName<RefusedCase>);

}  // namespace

// The copy's transaction on a real folder: a run stopped after any step of
// its commit, then repaired from its record as the next start does it, and
// records and journals that must not be followed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "copy/CopyTransaction.h"
#include "tests/support/CopyFixture.h"
#include "tests/support/StoppedRun.h"
#include "tests/support/UnixLink.h"
#include "tests/support/case_name.h"

namespace {

// The one outcome of repairing every record under `key`; none when there
// was no record.
RepairOutcome repairOutcome(const std::wstring& key) {
    const std::vector<RunRepair> repairs = repairStoppedRuns(key);
    EXPECT_LE(repairs.size(), 1u);
    return repairs.empty() ? RepairOutcome::none : repairs[0].outcome;
}

// A patch of four files over an install folder: two replace a file there,
// one is new, and one destination is listed twice (new, then replacing the
// first one's file). An entry of unknown size is planned for nothing.
class CopyTransactionSteps : public ::testing::Test {
public:
    void SetUp() override {
        add(L"game.dat", patternBytes(300, 1));
        add(L"new.dat", patternBytes(10, 2));
        add(L"twice.dat", patternBytes(40, 3));
        files.push_back({patch.file(L"absent.dat"), L"absent.dat", noSizeMarker});
        add(L"readme.txt", "");
        add(L"twice.dat", patternBytes(50, 4));
        install.write(L"game.dat", "old game");
        install.write(L"readme.txt", "old readme");
        install.write(L"other.txt", "not in the patch");
        before = folderStateOf(install.path());
        patched = {{L"game.dat", patternBytes(300, 1)},
                   {L"new.dat", patternBytes(10, 2)},
                   {L"other.txt", "not in the patch"},
                   {L"readme.txt", ""},
                   {L"twice.dat", patternBytes(50, 4)}};
    }

    void add(const std::wstring& destination, const std::string& bytes) {
        const std::wstring source = std::to_wstring(files.size()) + L".src";
        patch.write(source, bytes);
        files.push_back({patch.file(source), destination, static_cast<std::uint32_t>(bytes.size())});
    }

    // Plans, writes the record and stages every file as the copy does (up
    // to `stagedLimit` of them, the last one only half written).
    void stage(CopyTransaction& transaction, std::size_t stagedLimit = SIZE_MAX) {
        transaction.plan(planCopy(install.path(), files));
        ASSERT_EQ(transaction.holdFolders().outcome, HeldFolders::Outcome::held);
        ASSERT_TRUE(transaction.writeRecord());
        std::size_t planned = 0;
        for (const PatchFileEntry& entry : files) {
            if (!entry.isCopied()) {
                continue;
            }
            const std::wstring path = install.file(transaction.files()[planned].staged);
            HANDLE staged = transaction.createStaged(planned);
            ASSERT_NE(staged, nullptr) << utf8(path);
            const std::string bytes = readWholeFile(entry.sourcePath);
            const bool last = planned + 1 == stagedLimit;
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(staged, bytes.data(), static_cast<DWORD>(last ? bytes.size() / 2 : bytes.size()),
                                  &written, nullptr));
            if (last) {
                return;
            }
            ASSERT_TRUE(transaction.stagedWritten(planned));
            ++planned;
        }
    }

    // A run dropped after `moves` moves of its commit, as a process killed
    // there; or, `committed`, one whose committed line reached the disk while
    // the moves after those did not (a power cut). `steps`: the commit's
    // moves in all.
    void leaveRunStoppedAfter(std::size_t moves, bool committed, std::size_t& steps) {
        CopyTransaction transaction(records.key(), RecordedGame{});
        ASSERT_NO_FATAL_FAILURE(stage(transaction));
        ASSERT_TRUE(transaction.commit(moves));
        if (committed) {
            ASSERT_TRUE(transaction.complete(0));
        }
        steps = transaction.commitStepCount();
    }

    // The patched folder as it was before the patch, for the next case.
    void backToTheStart() {
        for (const auto& [name, bytes] : before) {
            install.write(name, bytes);
        }
        DeleteFileW(install.file(L"new.dat").c_str());
        DeleteFileW(install.file(L"twice.dat").c_str());
        ASSERT_EQ(folderStateOf(install.path()), before);
    }

    TempFolder patch;
    TempFolder install;
    TestRecordsKey records;
    std::vector<PatchFileEntry> files;
    FolderState before;
    FolderState patched;
};

TEST_F(CopyTransactionSteps, PlanNamesEveryFileBesideItsDestination) {
    install.write(L"game.dat~new", "someone's file");
    CopyTransaction transaction(records.key(), RecordedGame{});
    transaction.plan(planCopy(install.path(), files));

    const std::vector<RunFile> expected = {
        {L"game.dat", L"game.dat~new2", L"game.dat~old"},
        {L"new.dat", L"new.dat~new", L""},
        {L"twice.dat", L"twice.dat~new", L""},
        {L"readme.txt", L"readme.txt~new", L"readme.txt~old"},
        // Planned already by the first entry of this destination.
        {L"twice.dat", L"twice.dat~new2", L"twice.dat~old"},
    };
    EXPECT_EQ(transaction.files(), expected);
    EXPECT_FALSE(transaction.committed());
    EXPECT_EQ(transaction.commitStepCount(), 8u);
    // Planning touches nothing.
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

TEST_F(CopyTransactionSteps, RecordHoldsTheFolderAndThePlanBeforeTheFirstFileIsStaged) {
    const RecordedGame game{L"game.exe", L"ゲーム", L"メーカー"};
    CopyTransaction transaction(records.key(), game);
    transaction.plan(planCopy(install.path(), files));
    ASSERT_EQ(transaction.holdFolders().outcome, HeldFolders::Outcome::held);
    ASSERT_TRUE(transaction.writeRecord());

    // Nothing in the install folder: the record is where only an
    // administrator writes.
    EXPECT_EQ(folderStateOf(install.path()), before);
    std::vector<StoredRecord> runs = storedRecords(records.key());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, install.path());
    EXPECT_EQ(runs[0].game, game);
    EXPECT_EQ(runs[0].reading, RecordReading::followed);
    EXPECT_EQ(runs[0].run.files, transaction.files());
    EXPECT_FALSE(runs[0].run.committed);
    // A second run gets a record of its own, never the first one's.
    CopyTransaction second(records.key(), RecordedGame{});
    second.plan(planCopy(install.path(), files));
    ASSERT_EQ(second.holdFolders().outcome, HeldFolders::Outcome::held);
    ASSERT_TRUE(second.writeRecord());
    runs = storedRecords(records.key());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0].name, runs[1].name);
    EXPECT_TRUE(transaction.rollBack());
    EXPECT_TRUE(second.rollBack());
    EXPECT_TRUE(storedRecords(records.key()).empty());
    EXPECT_EQ(folderStateOf(install.path()), before);
}

// A plan of thousands of files with long names, and their identities, is
// kept in pieces and reads back whole, committed.
TEST(RunRecordStore, LargePlanReadsBackWhole) {
    TestRecordsKey records;
    RecordedRun run;
    for (int i = 0; i < 3000; ++i) {
        const std::wstring name = L"data\\" + std::wstring(60, L'表') + std::to_wstring(i) + L".dat";
        const RecordedFile staged{RecordedFile::Known::whole, {1, 2u * i, 100, 5}};
        const RecordedFile kept{RecordedFile::Known::whole, {1, 2u * i + 1, 200, 6}};
        run.files.push_back(
            {name, name + L"~new", i % 2 == 0 ? name + L"~old" : L"", staged, i % 2 == 0 ? kept : RecordedFile{}});
    }
    run.committed = true;
    std::string identities;
    addMoveIdentities(run.files, identities);
    ASSERT_GT(identities.size(), identitiesPieceSize);
    RunRecord record;
    ASSERT_TRUE(record.create(records.key(), L"C:\\Game", 1, RecordedGame{}, run.files));
    ASSERT_TRUE(record.append(identities));
    ASSERT_TRUE(record.commit());

    const std::vector<StoredRecord> runs = storedRecords(records.key());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, L"C:\\Game");
    EXPECT_EQ(runs[0].reading, RecordReading::followed);
    EXPECT_TRUE(runs[0].run == run);
    EXPECT_TRUE(record.remove());
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

// A run killed at the moment it writes any value of its record (the write
// not made): whatever that moment, the next start puts the folder back and
// no record is left.
struct RunKilled {};

bool killAtWrite(const wchar_t*, void* context) {
    auto* writesLeft = static_cast<std::size_t*>(context);
    if ((*writesLeft)-- == 0) {
        throw RunKilled{};
    }
    return true;
}

TEST_F(CopyTransactionSteps, KilledAtAnyWriteOfTheRecordTheNextStartPutsTheFolderBack) {
    for (std::size_t k = 0;; ++k) {
        SCOPED_TRACE("killed at write " + std::to_string(k));
        std::size_t writesLeft = k;
        bool killed = false;
        {
            CopyTransaction transaction(records.key(), RecordedGame{});
            transaction.setRecordSeam(killAtWrite, &writesLeft);
            try {
                stage(transaction);
                ASSERT_TRUE(transaction.commit());
                ASSERT_TRUE(transaction.complete());
            } catch (const RunKilled&) {
                killed = true;
            }
        }
        if (!killed) {
            // Past the last write: the run ended.
            ASSERT_GT(k, 10u);
            EXPECT_EQ(folderStateOf(install.path()), patched);
            EXPECT_TRUE(storedRecords(records.key()).empty());
            break;
        }

        const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());

        EXPECT_LE(repairs.size(), 1u);
        for (const RunRepair& repair : repairs) {
            EXPECT_TRUE(repair.outcome == RepairOutcome::none || repair.outcome == RepairOutcome::restored)
                << static_cast<int>(repair.outcome);
            // Killed between creating a staged file and recording it: that
            // file is not known as the run's, and stays, named.
            EXPECT_LE(repair.leftAlone.size(), 1u);
            for (const std::wstring& left : repair.leftAlone) {
                EXPECT_NE(left.find(L"~new"), std::wstring::npos) << utf8(left);
                DeleteFileW(left.c_str());
            }
        }
        EXPECT_EQ(folderStateOf(install.path()), before);
        EXPECT_TRUE(storedRecords(records.key()).empty());
        if (HasFailure()) {
            break;
        }
    }
}

// A file's index as FAT32 or exFAT give it: from its place in its folder,
// so that a move changes it. Here: the drive's index mixed with the file's
// name as it is now.
std::uint64_t indexFollowingTheName(HANDLE file, std::uint64_t index) {
    alignas(FILE_NAME_INFO) unsigned char buffer[sizeof(FILE_NAME_INFO) + 1024 * sizeof(wchar_t)];
    if (!GetFileInformationByHandleEx(file, FileNameInfo, buffer, sizeof buffer)) {
        ADD_FAILURE() << "the name of an open file can't be read";
        return index;
    }
    const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
    std::uint64_t hash = 14695981039346656037u;
    for (DWORD at = 0; at < name->FileNameLength / sizeof(wchar_t); ++at) {
        hash = (hash ^ towlower(name->FileName[at])) * 1099511628211u;
    }
    return index ^ (hash << 20);
}

// The same steps on a drive whose indexes stay with a file (NTFS) and on
// one where a move gives it another (FAT32, exFAT).
class MovesOnAnyDrive : public CopyTransactionSteps, public ::testing::WithParamInterface<bool> {
public:
    void SetUp() override {
        CopyTransactionSteps::SetUp();
        if (GetParam()) {
            setFileIndexSeam(indexFollowingTheName);
        }
    }
    void TearDown() override { setFileIndexSeam(nullptr); }
};

INSTANTIATE_TEST_SUITE_P(Drives, MovesOnAnyDrive, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "IndexFollowsTheName" : "IndexStaysWithTheFile");
});

// The run is dropped after `k` moves, as a process killed there: the next
// start finds the folder with its record and puts it back as it was.
TEST_P(MovesOnAnyDrive, StoppedAfterAnyMoveTheNextStartPutsTheFolderBack) {
    for (std::size_t k = 0;; ++k) {
        SCOPED_TRACE("stopped after move " + std::to_string(k));
        std::size_t steps = 0;
        ASSERT_NO_FATAL_FAILURE(leaveRunStoppedAfter(k, false, steps));
        ASSERT_EQ(storedRecords(records.key()).size(), 1u);

        // Before the first move only the run's staged files were there:
        // they go, with nothing to tell.
        EXPECT_EQ(repairOutcome(records.key()), k == 0 ? RepairOutcome::none : RepairOutcome::restored);

        EXPECT_EQ(folderStateOf(install.path()), before);
        EXPECT_TRUE(storedRecords(records.key()).empty());
        if (k == steps) {
            break;  // every file was in place, the completion not yet recorded
        }
    }
}

// Dropped once the completion is recorded, with none, some or all of the
// kept files deleted: the next start finishes the copy.
TEST_P(MovesOnAnyDrive, StoppedAfterTheCommitIsRecordedTheNextStartCompletesIt) {
    for (const std::size_t keptDeleted : {0u, 1u, 2u}) {
        SCOPED_TRACE("kept files deleted: " + std::to_string(keptDeleted));
        {
            CopyTransaction transaction(records.key(), RecordedGame{});
            stage(transaction);
            if (HasFatalFailure()) {
                return;
            }
            ASSERT_TRUE(transaction.commit());
            ASSERT_TRUE(transaction.complete(keptDeleted));
        }
        ASSERT_EQ(storedRecords(records.key()).size(), 1u);

        EXPECT_EQ(repairOutcome(records.key()), RepairOutcome::completed);

        EXPECT_EQ(folderStateOf(install.path()), patched);
        ASSERT_NO_FATAL_FAILURE(backToTheStart());
    }
}

// The committed line was on the disk, but a power cut lost the moves made
// after the `k`-th (the file system keeps renames in order): the next start
// finishes the copy forward, and deletes no kept file whose new file is not
// in place.
TEST_F(CopyTransactionSteps, MovesLostAfterTheCommitWasRecordedAreMadeAgainByTheNextStart) {
    for (std::size_t k = 0;; ++k) {
        SCOPED_TRACE("moves kept by the disk: " + std::to_string(k));
        std::size_t steps = 0;
        ASSERT_NO_FATAL_FAILURE(leaveRunStoppedAfter(k, true, steps));
        ASSERT_EQ(storedRecords(records.key()).size(), 1u);

        EXPECT_EQ(repairOutcome(records.key()), RepairOutcome::completed);

        EXPECT_EQ(folderStateOf(install.path()), patched);
        EXPECT_TRUE(storedRecords(records.key()).empty());
        if (k == steps) {
            break;
        }
        ASSERT_NO_FATAL_FAILURE(backToTheStart());
    }
}

// A kept file whose new file is in no place (lost, or taken away) is not
// deleted: the game keeps it, and the record stays for a later start.
TEST_F(CopyTransactionSteps, KeptFileStaysWhileItsNewFileIsNowhere) {
    {
        CopyTransaction transaction(records.key(), RecordedGame{});
        stage(transaction);
        ASSERT_TRUE(transaction.commit());
        ASSERT_TRUE(transaction.complete(0));
    }
    ASSERT_TRUE(DeleteFileW(install.file(L"game.dat").c_str()));

    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::failed);
    EXPECT_EQ(readWholeFile(install.file(L"game.dat~old")), "old game");
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
}

// A run stopped in the middle of its moves in a folder that is then renamed
// (or whose drive is unplugged): its record is kept, and the folder is put
// back once it is there again.
TEST_F(CopyTransactionSteps, RecordWhoseFolderIsGoneIsKeptAndFollowedOnceItIsBack) {
    {
        CopyTransaction transaction(records.key(), RecordedGame{});
        stage(transaction);
        ASSERT_TRUE(transaction.commit(3));
    }
    const std::wstring elsewhere = install.path() + L"-moved";
    ASSERT_TRUE(MoveFileW(install.path().c_str(), elsewhere.c_str()));

    const std::vector<RunRepair> missing = repairStoppedRuns(records.key());
    const bool movedBack = MoveFileW(elsewhere.c_str(), install.path().c_str()) != 0;
    ASSERT_TRUE(movedBack);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].outcome, RepairOutcome::folderMissing);
    EXPECT_EQ(missing[0].folder, install.path());
    ASSERT_EQ(storedRecords(records.key()).size(), 1u);

    EXPECT_EQ(repairOutcome(records.key()), RepairOutcome::restored);
    EXPECT_EQ(folderStateOf(install.path()), before);
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

TEST_P(MovesOnAnyDrive, CompleteRunLeavesExactlyThePatchedFolder) {
    CopyTransaction transaction(records.key(), RecordedGame{});
    stage(transaction);
    ASSERT_TRUE(transaction.commit());
    ASSERT_TRUE(transaction.complete());

    EXPECT_EQ(folderStateOf(install.path()), patched);
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

// Destinations spelled as the disk also answers to them: a file's short
// name, a name ending in a dot, a folder's short name. Each is the game's
// file there: kept aside and replaced under its own long name, and left
// alone by the repair of a run stopped before anything was staged.
TEST(CopyTransactionNames, ADestinationSpelledAnotherWayIsTheFileThere) {
    TempFolder patch;
    TempFolder install;
    TestRecordsKey records;
    ASSERT_TRUE(CreateDirectoryW(install.file(L"Data Folder").c_str(), nullptr));
    install.write(L"Long Game File.dat", "old long");
    install.write(L"Data Folder\\x.dat", "old x");
    install.write(L"Data Folder\\y.dat", "old y");
    const FolderState before = folderStateOf(install.path());
    const std::wstring shortFile = shortNameOf(install.file(L"Long Game File.dat"));
    const std::wstring shortFolder = shortNameOf(install.file(L"Data Folder"));
    ASSERT_NE(shortFile, L"Long Game File.dat");
    ASSERT_NE(shortFolder, L"Data Folder");
    patch.write(L"0.src", "new long");
    patch.write(L"1.src", "new x");
    patch.write(L"2.src", "new y");
    const std::vector<PatchFileEntry> files = {{patch.file(L"0.src"), shortFile, 8},
                                               {patch.file(L"1.src"), L"Data Folder\\x.dat.", 5},
                                               {patch.file(L"2.src"), shortFolder + L"\\y.dat", 5}};
    {
        CopyTransaction stopped(records.key(), RecordedGame{});
        stopped.plan(planCopy(install.path(), files));
        for (const RunFile& entry : stopped.files()) {
            EXPECT_TRUE(entry.replaces()) << utf8(entry.destination);
        }
        EXPECT_EQ(stopped.files()[0].destination, L"Long Game File.dat");
        EXPECT_EQ(stopped.files()[1].destination, L"Data Folder\\x.dat");
        ASSERT_EQ(stopped.holdFolders().outcome, HeldFolders::Outcome::held);
        ASSERT_TRUE(stopped.writeRecord());
    }
    repairStoppedRuns(records.key());
    EXPECT_EQ(folderStateOf(install.path()), before);

    CopyTransaction transaction(records.key(), RecordedGame{});
    transaction.plan(planCopy(install.path(), files));
    ASSERT_EQ(transaction.holdFolders().outcome, HeldFolders::Outcome::held);
    ASSERT_TRUE(transaction.writeRecord());
    for (std::size_t i = 0; i < files.size(); ++i) {
        HANDLE staged = transaction.createStaged(i);
        ASSERT_NE(staged, nullptr);
        const std::string bytes = readWholeFile(files[i].sourcePath);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(staged, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_TRUE(transaction.stagedWritten(i));
    }
    ASSERT_TRUE(transaction.commit());
    ASSERT_TRUE(transaction.complete());
    const FolderState patched = {{L"Data Folder", "<folder>"},
                                 {L"Data Folder\\x.dat", "new x"},
                                 {L"Data Folder\\y.dat", "new y"},
                                 {L"Long Game File.dat", "new long"}};
    EXPECT_EQ(folderStateOf(install.path()), patched);
}

// Another program's open for writing of every staged file still at its
// staged name; how many were let through.
struct StagedWriters {
    const CopyTransaction* transaction;
    std::wstring folder;
    int tried = 0;
    int letThrough = 0;

    void tryAll() {
        for (const RunFile& file : transaction->files()) {
            const std::wstring staged = folder + L'\\' + file.staged;
            if (GetFileAttributesW(staged.c_str()) == INVALID_FILE_ATTRIBUTES) {
                continue;
            }
            ++tried;
            UniqueHandle writer(CreateFileW(staged.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (writer.valid() || GetLastError() != ERROR_SHARING_VIOLATION) {
                ++letThrough;
            }
        }
    }
    static void beforeMove(void* context) { static_cast<StagedWriters*>(context)->tryAll(); }
};

// What the copy wrote and checked is what it moves into place: a staged
// file stays open from its creation to its move, and no other program can
// open it for writing meanwhile.
TEST_F(CopyTransactionSteps, NoOtherProgramWritesAStagedFileBeforeItIsMoved) {
    CopyTransaction transaction(records.key(), RecordedGame{});
    ASSERT_NO_FATAL_FAILURE(stage(transaction));
    StagedWriters writers{&transaction, install.path()};
    writers.tryAll();
    EXPECT_EQ(writers.tried, 5);
    transaction.setMoveSeam(StagedWriters::beforeMove, &writers);

    ASSERT_TRUE(transaction.commit());
    ASSERT_TRUE(transaction.complete());

    EXPECT_GT(writers.tried, 5);
    EXPECT_EQ(writers.letThrough, 0);
    EXPECT_EQ(folderStateOf(install.path()), patched);
}

// A roll back that can't finish (another program holds the file the run
// moved aside) keeps the record, and the next start finishes it once the
// file is free.
TEST_F(CopyTransactionSteps, RollBackThatFailsKeepsTheRecordForTheNextStart) {
    CopyTransaction transaction(records.key(), RecordedGame{});
    stage(transaction);
    ASSERT_TRUE(transaction.commit(3));  // game.dat replaced, new.dat in place
    UniqueHandle holder(
        CreateFileW(install.file(L"game.dat~old").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.valid());

    EXPECT_FALSE(transaction.rollBack());
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
    EXPECT_EQ(repairOutcome(records.key()), RepairOutcome::failed);
    holder.reset();

    EXPECT_EQ(repairOutcome(records.key()), RepairOutcome::restored);
    EXPECT_EQ(folderStateOf(install.path()), before);
}

// The same stops, each undone by the run itself: the moves it counted, in
// reverse, and the staged files it made.
TEST_P(MovesOnAnyDrive, StoppedAfterAnyMoveTheRollBackPutsTheFolderBack) {
    CopyTransaction probe(records.key(), RecordedGame{});
    probe.plan(planCopy(install.path(), files));
    const std::size_t steps = probe.commitStepCount();
    for (std::size_t k = 0; k <= steps; ++k) {
        SCOPED_TRACE("rolled back after move " + std::to_string(k));
        CopyTransaction transaction(records.key(), RecordedGame{});
        ASSERT_NO_FATAL_FAILURE(stage(transaction));
        ASSERT_TRUE(transaction.commit(k));

        EXPECT_TRUE(transaction.rollBack());

        EXPECT_EQ(folderStateOf(install.path()), before);
        EXPECT_TRUE(storedRecords(records.key()).empty());
    }
}

// Killed while its k-th file was being written: the files it made go, the
// one cut short too (its identity was recorded as it was created), and
// nothing was changed to tell of.
TEST_F(CopyTransactionSteps, KilledWhileStagingTheNextStartDeletesTheStagedFilesSilently) {
    for (const std::size_t k : {1u, 3u, 5u}) {
        SCOPED_TRACE("killed while staging file " + std::to_string(k));
        {
            CopyTransaction transaction(records.key(), RecordedGame{});
            ASSERT_NO_FATAL_FAILURE(stage(transaction, k));
        }
        ASSERT_NE(folderStateOf(install.path()), before);

        const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());

        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].outcome, RepairOutcome::none);
        EXPECT_TRUE(repairs[0].leftAlone.empty());
        EXPECT_EQ(folderStateOf(install.path()), before);
        EXPECT_TRUE(storedRecords(records.key()).empty());
    }
}

// --- Files at the run's names that are not its own ---

// Where someone else puts a file once the copy is planned: at the name the
// old game.dat is to be moved aside to, at the name readme.txt is to be
// staged under, or at new.dat, a file the patch adds. The run fails there;
// undone by the run itself or, after a kill, by the next start, that file
// is untouched and every other file is as before the run.
enum class Intruded { keptName, stagedName, newDestination };
enum class Undone { byTheRun, byTheNextStart };

struct IntruderCase {
    const char* name;
    Intruded at;
    Undone undone;
};

void PrintTo(const IntruderCase& intruder, std::ostream* out) { *out << intruder.name; }

class SomeoneElsesFile : public CopyTransactionSteps, public ::testing::WithParamInterface<IntruderCase> {};

TEST_P(SomeoneElsesFile, SurvivesTheFailureAndTheUndoing) {
    const IntruderCase& intruder = GetParam();
    const std::wstring name = intruder.at == Intruded::keptName     ? L"game.dat~old"
                              : intruder.at == Intruded::stagedName ? L"readme.txt~new"
                                                                    : L"new.dat";
    {
        CopyTransaction transaction(records.key(), RecordedGame{});
        transaction.plan(planCopy(install.path(), files));
        ASSERT_EQ(transaction.holdFolders().outcome, HeldFolders::Outcome::held);
        ASSERT_TRUE(transaction.writeRecord());
        install.write(name, "someone else's");
        // readme.txt is the fourth file planned.
        const std::size_t stagedLimit = intruder.at == Intruded::stagedName ? 3 : SIZE_MAX;
        bool failed = false;
        std::size_t planned = 0;
        for (const PatchFileEntry& entry : files) {
            if (!entry.isCopied()) {
                continue;
            }
            HANDLE staged = transaction.createStaged(planned);
            if (planned == stagedLimit) {
                // Never over a file: the copy fails here.
                ASSERT_EQ(staged, nullptr);
                failed = true;
                break;
            }
            ASSERT_NE(staged, nullptr);
            const std::string bytes = readWholeFile(entry.sourcePath);
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(staged, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
            ASSERT_TRUE(transaction.stagedWritten(planned++));
        }
        if (!failed) {
            // Never over a file: a move finds the name taken.
            ASSERT_FALSE(transaction.commit());
        }
        if (intruder.undone == Undone::byTheRun) {
            EXPECT_TRUE(transaction.rollBack());
        }
    }
    if (intruder.undone == Undone::byTheNextStart) {
        const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_NE(repairs[0].outcome, RepairOutcome::failed);
        // A file at one of the run's own names is named in the repair's box.
        const std::vector<std::wstring> named =
            intruder.at == Intruded::newDestination ? std::vector<std::wstring>{}
                                                    : std::vector<std::wstring>{install.file(name)};
        EXPECT_EQ(repairs[0].leftAlone, named);
    }

    FolderState expected = before;
    expected[name] = "someone else's";
    EXPECT_EQ(folderStateOf(install.path()), expected);
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SomeoneElsesFile,
    ::testing::Values(IntruderCase{"AtAKeptNameFailingTheRun", Intruded::keptName, Undone::byTheRun},
                      IntruderCase{"AtAKeptNameAfterAKill", Intruded::keptName, Undone::byTheNextStart},
                      IntruderCase{"AtAStagedNameFailingTheRun", Intruded::stagedName, Undone::byTheRun},
                      IntruderCase{"AtAStagedNameAfterAKill", Intruded::stagedName, Undone::byTheNextStart},
                      IntruderCase{"AtANewDestinationFailingTheRun", Intruded::newDestination, Undone::byTheRun},
                      IntruderCase{"AtANewDestinationAfterAKill", Intruded::newDestination,
                                   Undone::byTheNextStart}),
    caseName<IntruderCase>);

// Killed once game.dat's new content was in place; then someone put a file
// of their own there. The old game.dat can't come back without deleting
// theirs: the repair stops, names it, and keeps the record for later.
TEST_F(CopyTransactionSteps, StoppedRunsFileReplacedBySomeoneElseIsNeverDeleted) {
    {
        CopyTransaction transaction(records.key(), RecordedGame{});
        ASSERT_NO_FATAL_FAILURE(stage(transaction));
        ASSERT_TRUE(transaction.commit(2));  // game.dat moved aside, its new content in place
    }
    ASSERT_TRUE(DeleteFileW(install.file(L"game.dat").c_str()));
    install.write(L"game.dat", "someone else's");
    const FolderState stopped = folderStateOf(install.path());

    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());

    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::failed);
    EXPECT_EQ(repairs[0].blocked, install.file(L"game.dat"));
    EXPECT_TRUE(repairs[0].blockedByOther);
    EXPECT_EQ(folderStateOf(install.path())[L"game.dat"], "someone else's");
    EXPECT_EQ(folderStateOf(install.path())[L"game.dat~old"], stopped.at(L"game.dat~old"));
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
}

// Killed once the commit was recorded; then someone put a file at a kept
// name whose old file had been deleted already. The copy is finished, and
// their file stays, named.
TEST_F(CopyTransactionSteps, FileAtAKeptNameAfterTheCommitIsLeftAndNamed) {
    {
        CopyTransaction transaction(records.key(), RecordedGame{});
        ASSERT_NO_FATAL_FAILURE(stage(transaction));
        ASSERT_TRUE(transaction.commit());
        ASSERT_TRUE(transaction.complete(1));  // game.dat~old deleted, readme.txt~old not yet
    }
    install.write(L"game.dat~old", "someone else's");

    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());

    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::completed);
    EXPECT_EQ(repairs[0].leftAlone, std::vector<std::wstring>{install.file(L"game.dat~old")});
    FolderState expected = patched;
    expected[L"game.dat~old"] = "someone else's";
    EXPECT_EQ(folderStateOf(install.path()), expected);
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

// A destination the settings spell by the short name of a file that is
// there: whether or not the plan sees the file behind that name, a run
// killed once its moves were tried leaves that file as it was at the next
// start, since only a file the run recorded is ever deleted.
TEST(RecordRepairFolder, ShortNameDestinationSurvivesAKillAndTheRepair) {
    TempFolder install;
    TempFolder patch;
    TestRecordsKey records;
    install.write(L"game data file.dat", "the game's own");
    const std::wstring shortName = shortNameOf(install.file(L"game data file.dat"));
    if (shortName.empty() || shortName == L"game data file.dat") {
        GTEST_SKIP() << "no short name here";
    }
    patch.write(L"a.src", "the patch's");
    const FolderState before = folderStateOf(install.path());
    {
        CopyTransaction transaction(records.key(), RecordedGame{});
        transaction.plan(planCopy(install.path(), {{patch.file(L"a.src"), shortName, 11}}));
        ASSERT_EQ(transaction.holdFolders().outcome, HeldFolders::Outcome::held);
        ASSERT_TRUE(transaction.writeRecord());
        HANDLE staged = transaction.createStaged(0);
        ASSERT_NE(staged, nullptr);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(staged, "the patch's", 11, &written, nullptr));
        ASSERT_TRUE(transaction.stagedWritten(0));
        transaction.commit();  // the move may find the name taken
    }

    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());

    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_NE(repairs[0].outcome, RepairOutcome::failed);
    EXPECT_EQ(folderStateOf(install.path()), before);
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

// --- Records and journals that are never followed: every file stays as it is. ---

std::string utf16Bytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

struct RefusedRecordCase {
    const char* name;
    std::vector<PlantedValue> (*values)(const std::wstring& folder);
};

void PrintTo(const RefusedRecordCase& refused, std::ostream* out) { *out << refused.name; }

class RefusedRecord : public ::testing::TestWithParam<RefusedRecordCase> {};

// A record the copy did not write as it stands, or whose names lead out of
// the folder, is left as it is, and so is every file.
TEST_P(RefusedRecord, IsLeftAsItIsWithEveryFile) {
    TempFolder parent;
    TempFolder install(parent.path() + L"\\");
    TestRecordsKey records;
    // Files that a followed record would move or delete.
    install.write(L"a.dat", "patched a");
    install.write(L"a.dat~old", "old a");
    install.write(L"a.dat~new", "staged a");
    parent.write(L"outside.dat", "outside");
    parent.write(L"outside.dat~old", "outside old");
    const FolderState before = folderStateOf(parent.path());
    const std::vector<PlantedValue> values = GetParam().values(install.path());
    ASSERT_NO_FATAL_FAILURE(plantRecord(records.key(), values));

    EXPECT_EQ(repairOutcome(records.key()), RepairOutcome::unreadable);

    EXPECT_EQ(folderStateOf(parent.path()), before);
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
}

std::vector<PlantedValue> withNames(const std::wstring& folder, std::vector<std::wstring> names) {
    return with(plannedRecordValues(folder), namesValue(L"names 0", names));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRecord,
    ::testing::Values(
        RefusedRecordCase{"NamesOutsideTheFolder",
                          [](const std::wstring& folder) {
                              return withNames(folder, {L"..\\outside.dat", L"..\\outside.dat~new",
                                                        L"..\\outside.dat~old"});
                          }},
        RefusedRecordCase{"NamesAFullPath",
                          [](const std::wstring& folder) {
                              return withNames(folder, {L"C:\\a.dat", L"C:\\a.dat~new", L"C:\\a.dat~old"});
                          }},
        RefusedRecordCase{"KeptNameNotBesideItsDestination",
                          [](const std::wstring& folder) {
                              return withNames(folder, {L"a.dat", L"a.dat~new", L"game.exe"});
                          }},
        // Two files planned, one written.
        RefusedRecordCase{"PlanCutShort",
                          [](const std::wstring& folder) {
                              return with(plannedRecordValues(folder), numberValue(L"files", 2));
                          }},
        RefusedRecordCase{"NamesWithAnEmptyOne",
                          [](const std::wstring& folder) {
                              return withNames(folder, {L"a.dat", L"", L"a.dat~old"});
                          }},
        RefusedRecordCase{"NamesOfAnotherType",
                          [](const std::wstring& folder) {
                              PlantedValue names = namesValue(L"names 0", {L"a.dat", L"a.dat~new", L"a.dat~old"});
                              names.type = REG_BINARY;
                              return with(plannedRecordValues(folder), names);
                          }},
        RefusedRecordCase{"FilesAsText",
                          [](const std::wstring& folder) {
                              return with(plannedRecordValues(folder), textValue(L"files", L"1"));
                          }},
        RefusedRecordCase{"NoGame",
                          [](const std::wstring& folder) { return without(plannedRecordValues(folder), L"game"); }},
        RefusedRecordCase{"IdentitiesAfterAGap",
                          [](const std::wstring& folder) {
                              return with(plannedRecordValues(folder),
                                          PlantedValue{L"identities 1", REG_BINARY, std::string(32, '\0')});
                          }},
        RefusedRecordCase{"CommittedNotOne",
                          [](const std::wstring& folder) {
                              return with(plannedRecordValues(folder), numberValue(L"committed", 2));
                          }},
        RefusedRecordCase{"AValueTheCopyNeverWrites",
                          [](const std::wstring& folder) {
                              return with(plannedRecordValues(folder), textValue(L"note", L"x"));
                          }},
        // A record as the text of lines an earlier form of the program kept.
        RefusedRecordCase{"EarlierForm", [](const std::wstring& folder) {
                              return std::vector<PlantedValue>{
                                  {L"0", REG_BINARY, utf16Bytes(L"patch journal 2\nreplace\ta.dat~new\ta.dat\ta.dat~old\nend\n")},
                                  textValue(L"game", L""), textValue(L"folder", folder)};
                          }}),
    caseName<RefusedRecordCase>);

// A journal in the game folder is anyone's: shaped as a stopped run's that
// replaced a.dat and made the player's b.dat, it is neither followed nor
// deleted.
TEST(RecordRepairFolder, JournalFileInTheFolderIsNeverFollowed) {
    TempFolder install;
    TestRecordsKey records;
    install.write(L"a.dat", "the player's a");
    install.write(L"a.dat~old", "planted old a");
    install.write(L"b.dat", "the player's b");
    install.write(L"~patch.journal",
                  utf16Bytes(L"patch journal 2\nreplace\ta.dat~new\ta.dat\ta.dat~old\nnew\tb.dat~new\tb.dat\nend\n"));
    const FolderState before = folderStateOf(install.path());

    EXPECT_TRUE(repairStoppedRuns(records.key()).empty());
    EXPECT_TRUE(repairStoppedRuns(records.key(), {}, &install.path()).empty());

    EXPECT_EQ(folderStateOf(install.path()), before);
}

TEST(RecordRepairFolder, RecordCutShortBeforeItsFolderIsDroppedWithNothingDone) {
    TempFolder install;
    TestRecordsKey records;
    install.write(L"a.dat", "a");
    install.write(L"a.dat~old", "old a");
    const FolderState before = folderStateOf(install.path());
    ASSERT_NO_FATAL_FAILURE(plantRecord(records.key(), without(plannedRecordValues(install.path()), L"folder")));

    EXPECT_EQ(repairOutcome(records.key()), RepairOutcome::none);

    EXPECT_TRUE(storedRecords(records.key()).empty());
    EXPECT_EQ(folderStateOf(install.path()), before);
}

// Found by the folder however its text is spelled; another folder's record
// is left to the start.
TEST(RecordRepairFolder, RecordsOfOneFolderAreFoundBySpellingsOfIt) {
    TempFolder install;
    TempFolder other;
    TestRecordsKey records;
    install.write(L"a.dat", "new a");
    install.write(L"a.dat~old", "old a");
    other.write(L"a.dat", "other's new a");
    other.write(L"a.dat~old", "other's old a");
    const std::vector<StoppedEntry> stopped{{L"a.dat", L"a.dat", L"a.dat~old"}};
    ASSERT_NO_FATAL_FAILURE(leaveStoppedRun(records.key(), install.path(), L"", stopped));
    ASSERT_NO_FATAL_FAILURE(leaveStoppedRun(records.key(), other.path(), L"", stopped));
    std::wstring spelled = install.path() + L"\\";
    CharLowerBuffW(spelled.data(), static_cast<DWORD>(spelled.size()));

    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key(), {}, &spelled);

    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::restored);
    EXPECT_EQ(repairs[0].folder, install.path());
    EXPECT_EQ(folderStateOf(install.path()), (FolderState{{L"a.dat", "old a"}}));
    EXPECT_EQ(folderStateOf(other.path()), (FolderState{{L"a.dat", "other's new a"}, {L"a.dat~old", "other's old a"}}));
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
}

// A folder of the game turned into a link to a folder outside: the plan
// names it, and a record through it is never followed.
TEST(RecordRepairFolder, LinkBelowTheFolderStopsThePlanAndTheRepair) {
    TempFolder parent;
    TempFolder install(parent.path() + L"\\");
    TestRecordsKey records;
    ASSERT_TRUE(CreateDirectoryW(parent.file(L"outside").c_str(), nullptr));
    parent.write(L"outside\\a.dat", "outside a");
    parent.write(L"outside\\a.dat~old", "outside old a");
    parent.write(L"outside\\b.dat", "outside b");
    UnixLink link(install.path(), L"data", L"../outside");
    ASSERT_TRUE(link.made()) << "no link under Wine";
    const FolderState before = folderStateOf(parent.path() + L"\\outside");

    TempFolder patch;
    patch.write(L"a.src", "new a");
    CopyTransaction transaction(records.key(), RecordedGame{});
    transaction.plan(planCopy(install.path(), {{patch.file(L"a.src"), L"data\\a.dat", 5}}));
    const HeldFolders::Result held = transaction.holdFolders();
    EXPECT_EQ(held.outcome, HeldFolders::Outcome::link);
    EXPECT_EQ(held.name, L"data");

    RunRecord record;
    const RecordedRun stopped{{{L"data\\a.dat", L"data\\a.dat~new", L"data\\a.dat~old"},
                           {L"data\\b.dat", L"data\\b.dat~new", L""}},
                          false};
    ASSERT_TRUE(record.create(records.key(), install.path(), 0, RecordedGame{}, stopped.files));
    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::throughLink);
    EXPECT_EQ(repairs[0].link, L"data");

    EXPECT_EQ(folderStateOf(parent.path() + L"\\outside"), before);
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
}

}  // namespace

namespace {

// What reached the disk, in order: a folder flushed, or a write of the
// record.
std::vector<std::wstring> diskEvents;

BOOL WINAPI loggedFolderFlush(HANDLE folder) {
    diskEvents.push_back(L"flush");
    return FlushFileBuffers(folder);
}

BOOL WINAPI failedFolderFlush(HANDLE) {
    diskEvents.push_back(L"flush");
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}

bool loggedRecordWrite(const wchar_t* value, void*) {
    diskEvents.emplace_back(value);
    return true;
}

}  // namespace

// Every folder that a move changed is flushed before the committed line is
// written: once that line is on the disk the kept files may go. A folder
// that can't be flushed leaves the commit unrecorded, to be rolled back.
TEST(CommitOnTheDisk, FoldersTheMovesChangedAreFlushedBeforeTheCommittedLine) {
    for (const bool flushFails : {false, true}) {
        SCOPED_TRACE(flushFails ? "the flush fails" : "the flush succeeds");
        TempFolder patch;
        TempFolder install;
        TestRecordsKey records;
        ASSERT_TRUE(CreateDirectoryW(install.file(L"sub").c_str(), nullptr));
        install.write(L"sub\\b.dat", "old b");
        patch.write(L"a.src", "new a");
        patch.write(L"b.src", "new b");
        const std::vector<PatchFileEntry> files = {{patch.file(L"a.src"), L"a.dat", 5},
                                                   {patch.file(L"b.src"), L"sub\\b.dat", 5}};
        diskEvents.clear();
        CopyTransaction transaction(records.key(), RecordedGame{});
        transaction.setRecordSeam(loggedRecordWrite, nullptr);
        transaction.setFolderFlushSeam(flushFails ? failedFolderFlush : loggedFolderFlush);
        transaction.plan(planCopy(install.path(), files));
        ASSERT_EQ(transaction.holdFolders().outcome, HeldFolders::Outcome::held);
        ASSERT_TRUE(transaction.writeRecord());
        for (std::size_t planned = 0; planned < files.size(); ++planned) {
            HANDLE staged = transaction.createStaged(planned);
            ASSERT_NE(staged, nullptr);
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(staged, "new", 3, &written, nullptr));
            ASSERT_TRUE(transaction.stagedWritten(planned));
        }
        ASSERT_TRUE(transaction.commit());
        const std::size_t beforeComplete = diskEvents.size();

        EXPECT_EQ(transaction.complete(), !flushFails);

        const std::vector<std::wstring> completing(diskEvents.begin() + static_cast<std::ptrdiff_t>(beforeComplete),
                                                   diskEvents.end());
        if (flushFails) {
            EXPECT_EQ(completing, std::vector<std::wstring>{L"flush"});
            EXPECT_TRUE(transaction.rollBack());
            EXPECT_EQ(readWholeFile(install.file(L"sub\\b.dat")), "old b");
        } else {
            // The install folder and its subfolder, then the line.
            ASSERT_EQ(completing.size(), 3u);
            EXPECT_EQ(completing[0], L"flush");
            EXPECT_EQ(completing[1], L"flush");
            EXPECT_EQ(completing[2], committedValue);
        }
    }
}

namespace {

// --- Folders held for the whole run: a stranger's swap of one for a link ---

// A game whose data\sub\foo.dll the patch replaces, beside a folder outside
// it with a foo.dll of its own (where a link would lead).
class SwappedFolder : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(parent.file(L"outside").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(parent.file(L"outside\\sub").c_str(), nullptr));
        parent.write(L"outside\\sub\\foo.dll", "outside foo");
        ASSERT_TRUE(CreateDirectoryW(install.file(L"data").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(install.file(L"data\\sub").c_str(), nullptr));
        install.write(L"data\\sub\\foo.dll", "old foo");
        patch.write(L"foo.src", "the publisher's foo");
        files = {{patch.file(L"foo.src"), L"data\\sub\\foo.dll", 19}};
        outsideBefore = folderStateOf(parent.file(L"outside"));
    }

    // What a stranger does: renames `folder` (below the install folder) with
    // MoveFileW and, where that goes through, puts a link to the outside
    // folder in its place. True when the rename went through.
    bool swapForALink(const std::wstring& folder, const std::wstring& target) {
        if (!MoveFileW(install.file(folder).c_str(), install.file(folder + L"-moved").c_str())) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            return false;
        }
        link = std::make_unique<UnixLink>(install.path(), folder, target);
        EXPECT_TRUE(link->made());
        return true;
    }

    void expectOutsideUntouched() { EXPECT_EQ(folderStateOf(parent.file(L"outside")), outsideBefore); }

    TempFolder patch;
    TempFolder parent;
    TempFolder install{parent.path() + L"\\"};
    TestRecordsKey records;
    std::vector<PatchFileEntry> files;
    FolderState outsideBefore;
    std::unique_ptr<UnixLink> link;
};

enum class SwapAt { beforeStaging, beforeTheCommit, duringTheMoves };

struct SwapCase {
    const char* name;
    SwapAt at;
};

void PrintTo(const SwapCase& swap, std::ostream* out) { *out << swap.name; }

class SwapDuringTheRun : public SwappedFolder, public ::testing::WithParamInterface<SwapCase> {};

struct SwapAtTheFirstMove {
    SwappedFolder* test;
    bool tried = false;
    bool renamed = false;

    static void beforeMove(void* context) {
        auto* swap = static_cast<SwapAtTheFirstMove*>(context);
        if (!swap->tried) {
            swap->tried = true;
            swap->renamed = swap->test->swapForALink(L"data", L"../outside");
        }
    }
};

// Once the run holds its folders, neither `data` nor `data\sub` can be
// renamed, at any step; the run patches the game's own file and nothing
// outside changes.
TEST_P(SwapDuringTheRun, IsRefusedAndTheRunPatchesTheGameOnly) {
    const SwapAt at = GetParam().at;
    CopyTransaction transaction(records.key(), RecordedGame{});
    SwapAtTheFirstMove swap{this};
    transaction.setMoveSeam(SwapAtTheFirstMove::beforeMove, &swap);
    transaction.plan(planCopy(install.path(), files));
    ASSERT_EQ(transaction.holdFolders().outcome, HeldFolders::Outcome::held);
    ASSERT_TRUE(transaction.writeRecord());
    if (at == SwapAt::beforeStaging) {
        EXPECT_FALSE(swapForALink(L"data", L"../outside"));
        EXPECT_FALSE(swapForALink(L"data\\sub", L"../../outside/sub"));
    }
    HANDLE staged = transaction.createStaged(0);
    ASSERT_NE(staged, nullptr);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(staged, "the publisher's foo", 19, &written, nullptr));
    ASSERT_TRUE(transaction.stagedWritten(0));
    if (at == SwapAt::beforeTheCommit) {
        EXPECT_FALSE(swapForALink(L"data", L"../outside"));
    }
    if (at != SwapAt::duringTheMoves) {
        transaction.setMoveSeam(nullptr, nullptr);
    }

    EXPECT_TRUE(transaction.commit());
    EXPECT_TRUE(transaction.complete());

    if (at == SwapAt::duringTheMoves) {
        EXPECT_TRUE(swap.tried);
        EXPECT_FALSE(swap.renamed);
    }
    expectOutsideUntouched();
    EXPECT_EQ(folderStateOf(install.path()), (FolderState{{L"data", "<folder>"},
                                                          {L"data\\sub", "<folder>"},
                                                          {L"data\\sub\\foo.dll", "the publisher's foo"}}));
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, SwapDuringTheRun,
                         ::testing::Values(SwapCase{"BeforeStaging", SwapAt::beforeStaging},
                                           SwapCase{"BeforeTheCommit", SwapAt::beforeTheCommit},
                                           SwapCase{"DuringTheMoves", SwapAt::duringTheMoves}),
                         caseName<SwapCase>);

// The start's repair waits for the game first; a stranger who swaps `data`
// for a link during that wait finds the repair holding nothing of the
// link's: it stops there, says which folder, and keeps the record.
TEST_F(SwappedFolder, DuringTheRepairsWaitIsFoundAndTheRecordKept) {
    install.write(L"data\\sub\\foo.dll", "new foo");
    install.write(L"data\\sub\\foo.dll~old", "old foo");
    ASSERT_NO_FATAL_FAILURE(leaveStoppedRun(records.key(), install.path(), L"",
                                            {{L"data\\sub\\foo.dll", L"data\\sub\\foo.dll", L"data\\sub\\foo.dll~old"}}));
    parent.write(L"outside\\sub\\foo.dll~old", "outside old foo");
    outsideBefore = folderStateOf(parent.file(L"outside"));
    RepairGate gate;
    gate.context = this;
    gate.mayRepair = [](const std::wstring&, const std::wstring&, void* context) {
        EXPECT_TRUE(static_cast<SwappedFolder*>(context)->swapForALink(L"data", L"../outside"));
        return true;
    };

    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key(), gate);

    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::throughLink);
    EXPECT_EQ(repairs[0].link, L"data");
    expectOutsideUntouched();
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
    EXPECT_EQ(readWholeFile(install.file(L"data-moved\\sub\\foo.dll~old")), "old foo");
}

// A link at the second level stops the plan's check, the hold and the
// repair alike.
TEST_F(SwappedFolder, LinkAtTheSecondLevelStopsThePlanTheRunAndTheRepair) {
    ASSERT_TRUE(swapForALink(L"data\\sub", L"../../outside/sub"));
    const CopyPlan plan = planCopy(install.path(), files);
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(refusalBeforeWriting(install.path(), plan.files[0]),
              L"「data\\sub」はリンクのため、パッチを当てられません。");
    CopyTransaction transaction(records.key(), RecordedGame{});
    transaction.plan(plan);
    const HeldFolders::Result held = transaction.holdFolders();
    EXPECT_EQ(held.outcome, HeldFolders::Outcome::link);
    EXPECT_EQ(held.name, L"data\\sub");

    parent.write(L"outside\\sub\\foo.dll~old", "outside old foo");
    outsideBefore = folderStateOf(parent.file(L"outside"));
    RunRecord record;
    const RecordedRun stopped{{{L"data\\sub\\foo.dll", L"data\\sub\\foo.dll~new", L"data\\sub\\foo.dll~old"}}, false};
    ASSERT_TRUE(record.create(records.key(), install.path(), 0, RecordedGame{}, stopped.files));
    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::throughLink);
    EXPECT_EQ(repairs[0].link, L"data\\sub");
    expectOutsideUntouched();
}

}  // namespace

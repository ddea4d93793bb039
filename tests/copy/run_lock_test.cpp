// One copy or repair at a time, whatever the Windows session: while a copy
// of the program runs (or repairs), a second one, as another session starts
// it, neither copies into a folder, nor repairs the first one's run as a
// stopped one; Run waits in its retry box. Wine has one session: the two
// contend here from two threads of one process, with the records key (and
// so the lock) of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "copy/CopyTransaction.h"
#include "copy/RepairBox.h"
#include "copy/RunRecord.h"
#include "core/RunLock.h"
#include "tests/support/CopyFixture.h"
#include "tests/support/StoppedRun.h"
#include "tests/support/case_name.h"

namespace {

// A copy of the program in another session, on a thread of its own: its
// dialog, its Run (which takes the lock on that thread, as the real dialog's
// thread does) and its worker, held at its first move (every file staged,
// the record written) until the test lets it go.
class OtherProgram {
public:
    OtherProgram(const std::wstring& recordsKey, const std::wstring& folder, PatchFileEntry file)
        : recordsKey_(recordsKey), folder_(folder), file_(std::move(file)) {}
    ~OtherProgram() { letGo(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Starts it and waits until its copy is held at its first move (true),
    // or its Run started none (false; each of its boxes answered キャンセル).
    bool start() {
        thread_.reset(CreateThread(nullptr, 0, run, this, 0, nullptr));
        EXPECT_TRUE(thread_.valid());
        EXPECT_EQ(WaitForSingleObject(reached_.get(), 30000), WAIT_OBJECT_0) << "its Run never got anywhere";
        return started_;
    }
    // The boxes its Run showed.
    const std::vector<SeenMessageBox>& boxes() const { return boxes_; }

    // Lets its copy go on, and waits until the program has ended.
    void letGo() {
        SetEvent(go_.get());
        if (thread_.valid() && WaitForSingleObject(thread_.get(), 30000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the other program was still running at the end of the test";
            TerminateThread(thread_.get(), 1);
        }
        thread_.reset();
    }
    DWORD workerExitCode() const { return workerExitCode_; }

private:
    static void beforeMove(void* context) {
        auto* self = static_cast<OtherProgram*>(context);
        SetEvent(self->reached_.get());
        WaitForSingleObject(self->go_.get(), 30000);
    }

    static DWORD WINAPI run(LPVOID parameter) {
        auto* self = static_cast<OtherProgram*>(parameter);
        TestDialog dialog;
        PatchSession session;
        session.installFolder = self->folder_;
        session.runRecords = self->recordsKey_;
        session.dialog = dialog.window();
        dialog.watch(session);
        session.files.push_back(self->file_);
        session.diskSeams.beforeMove = beforeMove;
        session.diskSeams.context = self;
        MessageBoxPresser presser(dialog.window(), [](const SeenMessageBox&, std::size_t) { return IDCANCEL; });
        self->started_ = session.startCopyJob(self->folder_.c_str());
        presser.stop();
        self->boxes_ = presser.seen();
        if (!self->started_) {
            SetEvent(self->reached_.get());
            return 0;
        }
        dialog.pumpUntilDone(session.workerThread.get(), 60000);
        GetExitCodeThread(session.workerThread.get(), &self->workerExitCode_);
        return 0;
    }

    std::wstring recordsKey_;
    std::wstring folder_;
    PatchFileEntry file_;
    UniqueHandle reached_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle go_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle thread_;
    bool started_ = false;
    std::vector<SeenMessageBox> boxes_;
    DWORD workerExitCode_ = 0xDEAD;
};

// This program's Run beside the other one: another folder, the same records.
class RunLockContention : public CopyJobFixture {
public:
    void SetUp() override {
        CopyJobFixture::SetUp();
        addEntry(L"a.bin", patternBytes(300, 50));
        install.write(L"a.bin", "old a");
        otherInstall.write(L"b.bin", "old b");
        patch.write(L"b.src", "new b");
    }

    TempFolder otherInstall;
    OtherProgram other{records.key(), otherInstall.path(), {patch.file(L"b.src"), L"b.bin", 5}};
};

TEST_F(RunLockContention, NeitherRunNorTheStartRepairWhileAnotherCopyRuns) {
    const FolderState before = folderStateOf(install.path());
    ASSERT_TRUE(other.start());
    const FolderState otherHeld = folderStateOf(otherInstall.path());
    ASSERT_EQ(storedRecords(records.key()).size(), 1u);

    // The start's repair: the other run's record is no stopped run's.
    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::busy);
    EXPECT_EQ(folderStateOf(otherInstall.path()), otherHeld);
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);

    // Run: the retry box, and nothing started on キャンセル.
    MessageBoxPresser presser(dialog.window(), [](const SeenMessageBox&, std::size_t) { return IDCANCEL; });
    EXPECT_FALSE(session.startCopyJob(install.path().c_str()));
    presser.stop();
    ASSERT_EQ(presser.seen().size(), 1u);
    EXPECT_EQ(presser.seen()[0].text, runLockBusyText);
    EXPECT_EQ(presser.seen()[0].buttons, (std::vector<int>{IDCANCEL, IDRETRY}));
    EXPECT_EQ(presser.seen()[0].owner, dialog.window());
    EXPECT_FALSE(session.workerThread.valid());

    other.letGo();
    EXPECT_EQ(other.workerExitCode(), 0u);
    EXPECT_EQ(folderStateOf(otherInstall.path()), (FolderState{{L"b.bin", "new b"}}));
    EXPECT_EQ(folderStateOf(install.path()), before);
}

// 再試行 once the other copy has ended: this one copies.
TEST_F(RunLockContention, RunRetriedOnceTheOtherCopyEndedCopies) {
    ASSERT_TRUE(other.start());

    MessageBoxPresser presser(dialog.window(), [this](const SeenMessageBox&, std::size_t) {
        other.letGo();
        return IDRETRY;
    });
    EXPECT_TRUE(session.startCopyJob(install.path().c_str()));
    presser.stop();
    ASSERT_EQ(presser.seen().size(), 1u);
    EXPECT_EQ(presser.seen()[0].text, runLockBusyText);
    EXPECT_EQ(finish(), 0u);

    EXPECT_EQ(other.workerExitCode(), 0u);
    EXPECT_EQ(folderStateOf(otherInstall.path()), (FolderState{{L"b.bin", "new b"}}));
    EXPECT_EQ(folderStateOf(install.path()), (FolderState{{L"a.bin", patternBytes(300, 50)}}));
}

// The lock is held from Run until the copy has ended, on the dialog's
// thread, whatever thread copies: another program's Run finds it taken
// while this copy's worker runs.
TEST_F(RunLockContention, RunHoldsTheLockUntilTheCopyHasEnded) {
    ASSERT_TRUE(startWith(install.path()));
    // Before the worker can get anywhere: this thread is not serving it yet.
    OtherProgram later(records.key(), otherInstall.path(), {patch.file(L"b.src"), L"b.bin", 5});
    EXPECT_FALSE(later.start());
    ASSERT_EQ(later.boxes().size(), 1u);
    EXPECT_EQ(later.boxes()[0].text, runLockBusyText);
    EXPECT_EQ(finish(), 0u);
    EXPECT_EQ(copied(L"a.bin"), patternBytes(300, 50));
    EXPECT_EQ(folderStateOf(otherInstall.path()), (FolderState{{L"b.bin", "old b"}}));
}

// The lock held by a thread of its own, as a copy of the program in another
// session holds it.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::wstring& recordsKey) : recordsKey_(recordsKey) {
        thread_.reset(CreateThread(nullptr, 0, hold, this, 0, nullptr));
        EXPECT_EQ(WaitForSingleObject(taken_.get(), 30000), WAIT_OBJECT_0);
    }
    ~LockHeldElsewhere() {
        SetEvent(release_.get());
        WaitForSingleObject(thread_.get(), 30000);
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

private:
    static DWORD WINAPI hold(LPVOID parameter) {
        auto* self = static_cast<LockHeldElsewhere*>(parameter);
        RunLock lock;
        EXPECT_EQ(lock.take(self->recordsKey_), LockTaken::taken);
        SetEvent(self->taken_.get());
        WaitForSingleObject(self->release_.get(), 30000);
        return 0;
    }

    std::wstring recordsKey_;
    UniqueHandle taken_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle thread_;
};

// A start while another copy holds the lock repairs nothing and says
// nothing: the record may be that copy's. Once it is free, the next start
// repairs.
TEST(RunLock, StartRepairsNothingWhileAnotherCopyHoldsTheLock) {
    TempFolder install;
    TestRecordsKey records;
    install.write(L"a.dat", "new a");
    install.write(L"a.dat~old", "old a");
    ASSERT_NO_FATAL_FAILURE(leaveStoppedRun(records.key(), install.path(), L"", {{L"a.dat", L"a.dat", L"a.dat~old"}}));
    const FolderState before = folderStateOf(install.path());
    {
        LockHeldElsewhere other(records.key());

        MessageBoxPresser presser(nullptr);
        const std::vector<RunRepair> repairs = repairWhenTheGameIsClosed(nullptr, records.key());
        presser.stop();

        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].outcome, RepairOutcome::busy);
        EXPECT_TRUE(presser.seen().empty());
        EXPECT_EQ(folderStateOf(install.path()), before);
        EXPECT_EQ(storedRecords(records.key()).size(), 1u);
    }

    const std::vector<RunRepair> repairs = repairStoppedRuns(records.key());
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::restored);
    EXPECT_EQ(folderStateOf(install.path()), (FolderState{{L"a.dat", "old a"}}));
}

DWORD WINAPI takeAndEnd(LPVOID key) {
    // Never let go of: the thread ends holding it.
    auto* lock = new RunLock;
    lock->take(*static_cast<std::wstring*>(key));
    return 0;
}

// The lock is the program's, one per records key, and a copy of the program
// that died holding it left it free. Under Wine, which has no private
// namespaces, it is the global mutex.
TEST(RunLock, IsOnePerRecordsKeyAndFreeOnceItsHolderDied) {
    EXPECT_EQ(runLockName(L"SOFTWARE\\patch_quill\\Unfinished runs"), L"Global\\SOFTWARE/patch_quill/Unfinished runs");
    TestRecordsKey records;
    TestRecordsKey others;
    {
        LockHeldElsewhere other(records.key());
        RunLock mine;
        EXPECT_EQ(mine.take(records.key()), LockTaken::busy);
        RunLock ofOtherRecords;
        EXPECT_EQ(ofOtherRecords.take(others.key()), LockTaken::taken);
        EXPECT_EQ(ofOtherRecords.place(), RunLock::Place::global);
    }
    // A thread that ends holding a mutex abandons it, as a killed process does.
    std::wstring key = records.key();
    UniqueHandle dying(CreateThread(nullptr, 0, takeAndEnd, &key, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(dying.get(), 30000), WAIT_OBJECT_0);
    RunLock after;
    EXPECT_EQ(after.take(records.key()), LockTaken::taken);
}

// What a stranger may put under the lock's global name first: an event, a
// mutex with no owner, one owned by the users. None is taken for the lock:
// it is refused, by every copy of the program alike, never "held" by two.
struct SquatterCase {
    const char* name;
    HANDLE (*make)(const std::wstring& name);
};

void PrintTo(const SquatterCase& squatter, std::ostream* out) { *out << squatter.name; }

class SquattedName : public ::testing::TestWithParam<SquatterCase> {};

HANDLE mutexOwnedBy(const std::wstring& name, WELL_KNOWN_SID_TYPE ownerType) {
    BYTE owner[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof owner;
    SECURITY_DESCRIPTOR descriptor;
    EXPECT_TRUE(CreateWellKnownSid(ownerType, nullptr, owner, &size));
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
    SetSecurityDescriptorDacl(&descriptor, FALSE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    return CreateMutexW(&attributes, FALSE, name.c_str());
}

TEST_P(SquattedName, IsNoLock) {
    TestRecordsKey records;
    const UniqueHandle squatter(GetParam().make(runLockName(records.key())));
    ASSERT_TRUE(squatter.valid());

    RunLock first;
    RunLock second;
    EXPECT_EQ(first.take(records.key()), LockTaken::refused);
    EXPECT_EQ(second.take(records.key()), LockTaken::refused);
}

INSTANTIATE_TEST_SUITE_P(
    Squatters, SquattedName,
    ::testing::Values(
        SquatterCase{"Event", [](const std::wstring& name) { return CreateEventW(nullptr, TRUE, FALSE, name.c_str()); }},
        SquatterCase{"MutexWithoutOwner",
                     [](const std::wstring& name) { return CreateMutexW(nullptr, FALSE, name.c_str()); }},
        SquatterCase{"MutexOfTheUsers",
                     [](const std::wstring& name) { return mutexOwnedBy(name, WinBuiltinUsersSid); }}),
    caseName<SquatterCase>);

// The system calls the lock is made with, answered by the test.
struct FakeLockSystem {
    static inline std::vector<std::wstring> mutexNames;
    static inline bool namespaceCalls = false;
    static inline bool failMutex = false;

    static HANDLE WINAPI createBoundary(LPCWSTR, ULONG) { return reinterpret_cast<HANDLE>(1); }
    static BOOL WINAPI addSid(HANDLE*, PSID) { return TRUE; }
    static HANDLE WINAPI createNamespace(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR) { return reinterpret_cast<HANDLE>(2); }
    static HANDLE WINAPI openNamespace(LPVOID, LPCWSTR) { return nullptr; }
    static BOOLEAN WINAPI closeNamespace(HANDLE, ULONG) { return TRUE; }
    static VOID WINAPI deleteBoundary(HANDLE) {}

    static FARPROC WINAPI findEntry(HMODULE module, LPCSTR name) {
        if (!namespaceCalls) {
            return GetProcAddress(module, name);
        }
        const std::string entry = name;
        const auto as = [](auto call) { return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(call)); };
        return entry == "CreateBoundaryDescriptorW"    ? as(createBoundary)
               : entry == "AddSIDToBoundaryDescriptor" ? as(addSid)
               : entry == "CreatePrivateNamespaceW"    ? as(createNamespace)
               : entry == "OpenPrivateNamespaceW"      ? as(openNamespace)
               : entry == "ClosePrivateNamespace"      ? as(closeNamespace)
               : entry == "DeleteBoundaryDescriptor"   ? as(deleteBoundary)
                                                       : nullptr;
    }
    // The name asked is noted; the mutex made has none.
    static HANDLE WINAPI createMutex(LPSECURITY_ATTRIBUTES, BOOL owned, LPCWSTR name) {
        mutexNames.push_back(name);
        if (failMutex) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        return CreateMutexW(nullptr, owned, nullptr);
    }
};

class LockSystem : public ::testing::Test {
public:
    void SetUp() override {
        FakeLockSystem::mutexNames.clear();
        FakeLockSystem::namespaceCalls = false;
        FakeLockSystem::failMutex = false;
        setRunLockSystem({FakeLockSystem::findEntry, FakeLockSystem::createMutex});
    }
    void TearDown() override { setRunLockSystem({}); }
    TestRecordsKey records;
};

// Where the system has private namespaces, the lock is made in one, after
// its prefix; where it has not (Wine), in the global namespace.
TEST_F(LockSystem, PrivateNamespaceWhereTheSystemHasOne) {
    FakeLockSystem::namespaceCalls = true;
    RunLock inNamespace;
    EXPECT_EQ(inNamespace.take(records.key()), LockTaken::taken);
    EXPECT_EQ(inNamespace.place(), RunLock::Place::privateNamespace);
    ASSERT_EQ(FakeLockSystem::mutexNames.size(), 1u);
    EXPECT_EQ(FakeLockSystem::mutexNames[0], L"patch_quill\\" + runLockName(records.key()).substr(7));

    FakeLockSystem::namespaceCalls = false;
    RunLock global;
    EXPECT_EQ(global.take(records.key()), LockTaken::taken);
    EXPECT_EQ(global.place(), RunLock::Place::global);
    EXPECT_EQ(FakeLockSystem::mutexNames.back(), runLockName(records.key()));
}

// A lock that can't be made stops Run with its box, and the start's repair
// does nothing: nothing in the game folder changes.
TEST_F(LockSystem, ALockThatCantBeMadeStopsRunAndTheRepair) {
    FakeLockSystem::failMutex = true;
    TempFolder install;
    install.write(L"a.dat", "new a");
    install.write(L"a.dat~old", "old a");
    ASSERT_NO_FATAL_FAILURE(leaveStoppedRun(records.key(), install.path(), L"", {{L"a.dat", L"a.dat", L"a.dat~old"}}));
    const FolderState before = folderStateOf(install.path());

    MessageBoxPresser presser(nullptr);
    const std::vector<RunRepair> repairs = repairWhenTheGameIsClosed(nullptr, records.key());
    presser.stop();

    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::lockRefused);
    ASSERT_EQ(presser.seen().size(), 1u);
    EXPECT_EQ(presser.seen()[0].text, runLockRefusedText);
    EXPECT_EQ(folderStateOf(install.path()), before);
    EXPECT_EQ(storedRecords(records.key()).size(), 1u);
}

class RunWithoutALock : public CopyJobFixture {
public:
    void SetUp() override {
        CopyJobFixture::SetUp();
        FakeLockSystem::mutexNames.clear();
        FakeLockSystem::namespaceCalls = false;
        FakeLockSystem::failMutex = true;
        setRunLockSystem({FakeLockSystem::findEntry, FakeLockSystem::createMutex});
    }
    void TearDown() override {
        setRunLockSystem({});
        CopyJobFixture::TearDown();
    }
};

TEST_F(RunWithoutALock, ShowsItsBoxAndStartsNothing) {
    addEntry(L"a.bin", patternBytes(300, 50));
    install.write(L"a.bin", "old a");
    const FolderState before = folderStateOf(install.path());

    EXPECT_FALSE(startWith(install.path()));

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, runLockRefusedText);
    EXPECT_FALSE(session.workerThread.valid());
    EXPECT_EQ(folderStateOf(install.path()), before);
    EXPECT_TRUE(storedRecords(records.key()).empty());
}

}  // namespace

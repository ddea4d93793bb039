// One copy or repair at a time, whatever the Windows session: while a copy
// of the program runs (or repairs), a second one, as another session starts
// it, neither copies into a folder, nor repairs the first one's run as a
// stopped one; Run waits in its retry box. Wine has one session: the two
// contend here from two threads of one process, with the records key (and
// so the lock) of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "copy/CopyTransaction.h"
#include "copy/RepairBox.h"
#include "copy/RunRecord.h"
#include "core/RunLock.h"
#include "tests/support/CopyFixture.h"
#include "tests/support/StoppedRun.h"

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
        EXPECT_TRUE(lock.take(self->recordsKey_));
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

DWORD WINAPI takeAndEnd(LPVOID name) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, static_cast<std::wstring*>(name)->c_str());
    WaitForSingleObject(mutex, 0);
    return 0;  // its handle stays open, its hold is abandoned
}

// The lock is in the global namespace, one per records key, and a copy of
// the program that died holding it left it free.
TEST(RunLock, IsGlobalPerRecordsKeyAndFreeOnceItsHolderDied) {
    EXPECT_EQ(runLockName(L"SOFTWARE\\patch_quill\\Unfinished runs"), L"Global\\SOFTWARE/patch_quill/Unfinished runs");
    TestRecordsKey records;
    TestRecordsKey others;
    {
        LockHeldElsewhere other(records.key());
        RunLock mine;
        EXPECT_FALSE(mine.take(records.key()));
        RunLock ofOtherRecords;
        EXPECT_TRUE(ofOtherRecords.take(others.key()));
    }
    // A thread that ends holding a mutex abandons it, as a killed process does.
    std::wstring name = runLockName(records.key());
    UniqueHandle dying(CreateThread(nullptr, 0, takeAndEnd, &name, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(dying.get(), 30000), WAIT_OBJECT_0);
    RunLock after;
    EXPECT_TRUE(after.take(records.key()));
}

}  // namespace

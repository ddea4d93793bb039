// The start's repair of a copy stopped part way, and the box it shows for
// each kind of record it finds.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/RepairBox.h"
#include "copy/RunRecord.h"
#include "copy/record_form.h"
#include "tests/support/CopyFixture.h"
#include "tests/support/MessageBoxPresser.h"
#include "tests/support/StoppedRun.h"

namespace {

// What a stopped run left in the records.
enum class Record { none, ofNoFile, stoppedInTheMoves, committed, foreign, planCutShort };

struct StartupCase {
    const char* name;
    Record record;
    // Whether the folder ends patched (the copy completed) rather than as before.
    bool endsPatched;
    // The box's text before the record's place, and its caption; no text: no box.
    const wchar_t* text;
    const wchar_t* caption;
};

void PrintTo(const StartupCase& startup, std::ostream* out) { *out << startup.name; }

class StartupRepair : public ::testing::TestWithParam<StartupCase> {};

// The folder as a run left it after moving a.dat aside and b.dat into place:
// a.dat's old content kept, its new one still staged; or, once its commit
// was recorded, a.dat's new content in place too. Its record, as the run
// wrote it, or as no run of the copy writes it.
void leaveRecord(Record record, const TempFolder& install, const std::wstring& recordsKey) {
    switch (record) {
    case Record::none:
        break;
    case Record::ofNoFile: {
        RunRecord empty;
        ASSERT_TRUE(empty.create(recordsKey, install.path(), 0, RecordedGame{}, {}));
        break;
    }
    case Record::stoppedInTheMoves:
        leaveStoppedRun(recordsKey, install.path(), L"", {{L"a.dat", L"a.dat~new", L"a.dat~old"}, {L"b.dat", L"b.dat", L""}});
        break;
    case Record::committed:
        leaveStoppedRun(recordsKey, install.path(), L"", {{L"b.dat", L"b.dat", L""}, {L"a.dat", L"a.dat", L"a.dat~old"}},
                        true);
        break;
    case Record::foreign:
        plantRecord(recordsKey, with(plannedRecordValues(install.path()),
                                     namesValue(L"names 0", {L"..\\a.dat", L"a.dat~new", L"a.dat~old"})));
        break;
    case Record::planCutShort:
        plantRecord(recordsKey, with(plannedRecordValues(install.path()), numberValue(L"files", 2)));
        break;
    }
}

TEST_P(StartupRepair, RepairsTheFolderAndSaysSoInOneBoxWithoutOwner) {
    const StartupCase& startup = GetParam();
    TempFolder install;
    TestRecordsKey records;
    install.write(L"a.dat~old", "old a");
    install.write(startup.record == Record::committed ? L"a.dat" : L"a.dat~new", "new a");
    install.write(L"b.dat", "new b");
    ASSERT_NO_FATAL_FAILURE(leaveRecord(startup.record, install, records.key()));
    const FolderState before = folderStateOf(install.path());

    MessageBoxPresser presser(nullptr);
    repairWhenTheGameIsClosed(nullptr, records.key());
    presser.stop();

    if (startup.text == nullptr) {
        EXPECT_TRUE(presser.seen().empty());
    } else {
        ASSERT_EQ(presser.seen().size(), 1u);
        const SeenMessageBox& box = presser.seen()[0];
        std::wstring expected = startup.text;
        if (std::wstring(startup.caption) == L"error") {
            expected += L"\n" + storedRecordPlace(records.key(), L"1");
        }
        EXPECT_EQ(box.text, expected);
        EXPECT_EQ(box.caption, startup.caption);
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    }
    const FolderState after = folderStateOf(install.path());
    if (startup.endsPatched) {
        EXPECT_EQ(after, (FolderState{{L"a.dat", "new a"}, {L"b.dat", "new b"}}));
    } else if (startup.text != nullptr && std::wstring(startup.caption) == L"") {
        // Put back: a.dat's old content in its place, b.dat (new) gone.
        EXPECT_EQ(after, (FolderState{{L"a.dat", "old a"}}));
    } else {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupRepair,
    ::testing::Values(
        StartupCase{"NoRecord", Record::none, false, nullptr, nullptr},
        // Stopped before it changed any game file: nothing to tell.
        StartupCase{"RecordOfNoFile", Record::ofNoFile, false, nullptr, nullptr},
        StartupCase{"StoppedBeforeTheCommitEnded", Record::stoppedInTheMoves, false,
                    L"前回のコピーが途中で終わっていたため、ゲームのファイルを元に戻しました。", L""},
        StartupCase{"StoppedOnceTheCommitWasRecorded", Record::committed, true,
                    L"前回のコピーが途中で終わっていたため、コピーを完了しました。", L""},
        StartupCase{"ForeignRecord", Record::foreign, false,
                    L"前回のコピーの記録が読めないため、そのままにしました。", L"error"},
        StartupCase{"PlanCutShort", Record::planCutShort, false,
                    L"前回のコピーの記録が読めないため、そのままにしました。", L"error"}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// A stopped run whose folder is not there (renamed, or on a drive not
// plugged in): one question, whose default keeps the record for a later
// start; "はい" lets it go, for a game that was removed. Nothing else is
// shown, and nothing is touched.
TEST(StartupRepairOfAMissingFolder, AsksWhetherToKeepTheRecord) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "forgotten" : "kept");
        TempFolder install;
        TestRecordsKey records;
        const std::wstring gone = install.path() + L"\\removed";
        RunRecord record;
        ASSERT_TRUE(record.create(records.key(), gone, 0, RecordedGame{}, {}));

        MessageBoxPresser presser(nullptr, [answer](const SeenMessageBox&, std::size_t) { return answer; });
        const std::vector<RunRepair> repairs = repairWhenTheGameIsClosed(nullptr, records.key());
        presser.stop();

        ASSERT_EQ(presser.seen().size(), 1u);
        const SeenMessageBox& box = presser.seen()[0];
        EXPECT_EQ(box.text, missingFolderQuestion(gone));
        EXPECT_NE(box.text.find(gone), std::wstring::npos);
        EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].outcome, answer == IDYES ? RepairOutcome::forgotten : RepairOutcome::folderMissing);
        EXPECT_EQ(storedRecords(records.key()).size(), answer == IDYES ? 0u : 1u);
        EXPECT_TRUE(namesIn(install.path()).empty());
    }
}

}  // namespace

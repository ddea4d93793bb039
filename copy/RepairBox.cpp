#include "copy/RepairBox.h"

#include "core/RunLock.h"

#include "copy/RunRecord.h"
#include "copy/StartChecks.h"
#include "copy/copy_rules.h"

namespace {

void show(HWND owner, const std::wstring& text, const wchar_t* caption) {
    MessageBoxW(owner, text.c_str(), caption, MB_OK);
}

// The files found at the record's names that were not the run's, one a
// line after the box's text; nothing when there were none.
std::wstring leftAloneLines(const RunRepair& repair) {
    if (repair.leftAlone.empty()) {
        return std::wstring();
    }
    std::wstring lines = L"\n次のファイルは前回のコピーのものではないため、そのままにしました。";
    for (const std::wstring& path : repair.leftAlone) {
        lines += L"\n「" + path + L"」";
    }
    return lines;
}

void showRepairBox(HWND owner, const RunRepair& repair) {
    switch (repair.outcome) {
    case RepairOutcome::restored:
        show(owner, L"前回のコピーが途中で終わっていたため、ゲームのファイルを元に戻しました。" + leftAloneLines(repair), L"");
        break;
    case RepairOutcome::completed:
        show(owner, L"前回のコピーが途中で終わっていたため、コピーを完了しました。" + leftAloneLines(repair), L"");
        break;
    case RepairOutcome::unreadable:
        show(owner, L"前回のコピーの記録が読めないため、そのままにしました。\n" + repair.place, L"error");
        break;
    case RepairOutcome::throughLink:
        show(owner,
             quotedName(repair.link) + L"はリンクのため、前回のコピーを元に戻せません。\n" + repair.folder,
             L"error");
        break;
    case RepairOutcome::failed:
        // The record stays: the next start follows it again, and meanwhile
        // Run into its folder refuses.
        show(owner,
             L"前回のコピーを元に戻せませんでした。「" + repair.blocked +
                 (repair.blockedByOther
                      ? L"」は前回のコピーのファイルではないため、元のファイルを戻せません。このファイルを別の場所へ移してから、"
                        L"もう一度起動してください。"
                      : L"」を移動または削除できません。このファイルを使っているプログラムを終了してから、"
                        L"もう一度起動してください。") +
                 leftAloneLines(repair),
             L"error");
        break;
    case RepairOutcome::none:
        // No game file had changed: only files someone else put at the
        // run's names are worth a word.
        if (!repair.leftAlone.empty()) {
            show(owner, L"前回のコピーが途中で終わっていました。ゲームのファイルは変わっていません。" + leftAloneLines(repair),
                 L"");
        }
        break;
    case RepairOutcome::lockRefused:
        show(owner, runLockRefusedText, L"error");
        break;
    case RepairOutcome::foreignRecords:
        show(owner, foreignRecordsKeyText(repair.place), L"error");
        break;
    case RepairOutcome::postponed:
    case RepairOutcome::busy:
    case RepairOutcome::folderMissing:
    case RepairOutcome::forgotten:
        // The player chose to wait, or to keep or forget a record whose
        // folder is not there, or another copy of the program is at work:
        // the next start, or Run, asks again.
        break;
    }
}

}  // namespace

void showRepairBoxes(HWND owner, const std::vector<RunRepair>& repairs) {
    for (const RunRepair& repair : repairs) {
        showRepairBox(owner, repair);
    }
}

namespace {

// Each record is held by its own game: a patch program of one game repairs
// another game's folder only once that game no longer runs there.
bool gameClosedIn(const std::wstring& folder, const std::wstring& game, void* owner) {
    return retryWhileRefused(static_cast<HWND>(owner), [&] { return gameRunningRefusal(folder, game); });
}

// The default button keeps the record: a drive plugged in again, or a
// folder named back, lets the next start put the game right.
bool playerForgetsFolder(const std::wstring& folder, void* owner) {
    return MessageBoxW(static_cast<HWND>(owner), missingFolderQuestion(folder).c_str(), L"", MB_YESNO | MB_DEFBUTTON2) ==
           IDYES;
}

}  // namespace

std::vector<RunRepair> repairWhenTheGameIsClosed(HWND owner, const std::wstring& recordsKey,
                                                 const std::wstring* onlyFolder) {
    const RepairGate gate{gameClosedIn, playerForgetsFolder, owner};
    std::vector<RunRepair> repairs = repairStoppedRuns(recordsKey, gate, onlyFolder);
    showRepairBoxes(owner, repairs);
    return repairs;
}

bool repairsLetTheCopyStart(const std::vector<RunRepair>& repairs) {
    for (const RunRepair& repair : repairs) {
        if (repair.outcome != RepairOutcome::none && repair.outcome != RepairOutcome::restored &&
            repair.outcome != RepairOutcome::completed) {
            return false;
        }
    }
    return true;
}

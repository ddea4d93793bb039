// The copy job's worker thread, started by PatchSession::startCopyJob.
#pragma once

#include <windows.h>

#include "copy/CopyPlan.h"

class PatchSession;

// What Run hands the worker: the session and the plan the checks passed.
struct CopyWork {
    PatchSession& session;
    CopyPlan plan;
};

// The worker thread's start routine; its parameter is a CopyWork made with
// new, which it deletes.
DWORD WINAPI copyWorker(LPVOID parameter);

// The dialog while the copy runs: the progress bar in place of the folder
// choice and the space display, the prompt "コピー中...", the focus on the
// bar. Shown by the job start on the dialog's thread.
void showProgressView(HWND dialog);

// The dialog once every file is in place: the bar full, the prompt
// "コピー終了", Run turned into "完了", enabled and focused.
void showFinishedView(HWND dialog);

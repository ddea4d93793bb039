// The lock that every copy and every repair of stopped runs holds, whatever
// the Windows session, so that a second copy of the program started in
// another session (fast user switching) neither takes a run still going on
// for a stopped one, puts its folder back under it, nor copies into the
// same folder at once. The single-instance guard (shell/WinMain.cpp) sees
// only its own session.
//
// Only administrators can make it: a mutex in a private namespace whose
// boundary is the Administrators group, with a descriptor that lets only
// Administrators and SYSTEM at it; where the system has no private
// namespaces (Wine among them: the calls are looked up at run time, since
// a static import of them aborts the process there), a mutex of the same
// descriptor in the global namespace, whose owner is checked when it exists
// already. Any user can create a mutex or an event under a global name: one
// made by anyone else is never taken for the lock, and the lock fails
// closed (no copy, no repair). A copy of the program that dies holding it
// leaves it abandoned, which the next one takes as free. A mutex belongs to
// the thread that took it: Run takes it on the dialog's thread and the
// session holds it until the run ends, the copy's worker included.
#pragma once

#include <windows.h>

#include <string>

#include "core/HandleOwners.h"

enum class LockTaken {
    taken,    // this thread holds it
    busy,     // another copy of the program holds it
    refused,  // it can't be made, or what bears its name is not the program's
};

class RunLock {
public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock of the records under `recordsKey` at once, without
    // waiting (again, for a thread that holds it already). A lock holds one
    // records key, the first it was taken for.
    LockTaken take(const std::wstring& recordsKey);

    // Where the lock was made; for tests.
    enum class Place { none, privateNamespace, global };
    Place place() const { return place_; }

private:
    bool open(const std::wstring& recordsKey);
    // False where the system has no private namespaces.
    bool openInPrivateNamespace(const std::wstring& recordsKey, SECURITY_ATTRIBUTES& attributes, PSID administrators);

    UniqueHandle mutex_;
    HANDLE namespace_ = nullptr;
    HANDLE boundary_ = nullptr;
    BOOLEAN(WINAPI* closeNamespace_)(HANDLE handle, ULONG flags) = nullptr;
    VOID(WINAPI* deleteBoundary_)(HANDLE boundary) = nullptr;
    Place place_ = Place::none;
    unsigned taken_ = 0;
};

// The lock's name for the records under `recordsKey`, in the global
// namespace (the private namespace takes the same name after its prefix).
std::wstring runLockName(const std::wstring& recordsKey);

// For tests only: the system calls the lock is made with, in place of
// GetProcAddress (the private namespace's entry points) and CreateMutexW.
struct RunLockSystem {
    FARPROC(WINAPI* findEntry)(HMODULE module, LPCSTR name) = GetProcAddress;
    HANDLE(WINAPI* createMutex)(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name) = CreateMutexW;
};
void setRunLockSystem(const RunLockSystem& system);

// Run's retry box while another copy of the program holds the lock.
inline constexpr wchar_t runLockBusyText[] =
    L"ほかのユーザーがこのパッチを実行中です。終わってから再試行してください。";
// The box when the lock can't be made as the program's: no copy, no repair.
inline constexpr wchar_t runLockRefusedText[] =
    L"このパッチは今は実行できません。Windows を再起動してからもう一度実行するか、管理者に相談してください。";

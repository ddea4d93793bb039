/*
 * Provides the run lock as a named mutex whose descriptor lets only Administrators and SYSTEM at
 * it. open first tries a private namespace bounded by the Administrators SID, through six kernel32
 * calls looked up at run time. Without them it falls back to a Global name, keeping a mutex
 * already there only when owns confirms its owner. take opens once, tries the mutex without
 * waiting and counts each success so the destructor releases as often. The file-global lockSystem
 * supplies createMutex and findEntry, and setRunLockSystem replaces it.
 */
#include "core/RunLock.h"

#include "core/AdministratorsOnly.h"
#include "core/DllDefence.h"

namespace {

RunLockSystem lockSystem;

// The private namespace's prefix, and the calls that make it (kernel32).
constexpr wchar_t namespacePrefix[] = L"patch_quill";
using CreateBoundary = HANDLE(WINAPI*)(LPCWSTR name, ULONG flags);
using AddSidToBoundary = BOOL(WINAPI*)(HANDLE* boundary, PSID sid);
using CreateNamespace = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES attributes, LPVOID boundary, LPCWSTR prefix);
using OpenNamespace = HANDLE(WINAPI*)(LPVOID boundary, LPCWSTR prefix);
using CloseNamespace = BOOLEAN(WINAPI*)(HANDLE handle, ULONG flags);
using DeleteBoundary = VOID(WINAPI*)(HANDLE boundary);

struct NamespaceCalls {
    CreateBoundary createBoundary = nullptr;
    AddSidToBoundary addSid = nullptr;
    CreateNamespace create = nullptr;
    OpenNamespace open = nullptr;
    CloseNamespace close = nullptr;
    DeleteBoundary deleteBoundary = nullptr;

    // All of them, or none: any one missing means no private namespace.
    bool find() {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        // Lookups go through lockSystem.findEntry, so whatever setRunLockSystem installed decides
        // which calls are found.
        const auto entry = [kernel](const char* name) { return lockSystem.findEntry(kernel, name); };
        createBoundary = callAs<CreateBoundary>(entry("CreateBoundaryDescriptorW"));
        addSid = callAs<AddSidToBoundary>(entry("AddSIDToBoundaryDescriptor"));
        create = callAs<CreateNamespace>(entry("CreatePrivateNamespaceW"));
        open = callAs<OpenNamespace>(entry("OpenPrivateNamespaceW"));
        close = callAs<CloseNamespace>(entry("ClosePrivateNamespace"));
        deleteBoundary = callAs<DeleteBoundary>(entry("DeleteBoundaryDescriptor"));
        return createBoundary != nullptr && addSid != nullptr && create != nullptr && open != nullptr &&
               close != nullptr && deleteBoundary != nullptr;
    }
};

}  // namespace

void setRunLockSystem(const RunLockSystem& system) { lockSystem = system; }

namespace {

// `prefix`, a backslash, then `recordsKey`: a backslash ends a namespace's
// part of a name, so the key's own separators become slashes.
std::wstring lockNameIn(const wchar_t* prefix, const std::wstring& recordsKey) {
    std::wstring name = recordsKey;
    for (wchar_t& unit : name) {
        if (unit == L'\\') {
            unit = L'/';
        }
    }
    // With prefix "Global" and the key "SOFTWARE\patch_quill\Unfinished runs", the name is
    // "Global\SOFTWARE/patch_quill/Unfinished runs".
    return prefix + (L'\\' + name);
}

}  // namespace

std::wstring runLockName(const std::wstring& recordsKey) { return lockNameIn(L"Global", recordsKey); }

RunLock::~RunLock() {
    // A mutex waited on n times by its owner must be released n times; taken_ counts the
    // successful takes.
    for (; taken_ > 0; --taken_) {
        ReleaseMutex(mutex_.get());
    }
    // The handle is closed before the namespace it was named in is closed and its boundary
    // deleted.
    mutex_.reset();
    if (namespace_ != nullptr) {
        closeNamespace_(namespace_, 0);
    }
    if (boundary_ != nullptr) {
        deleteBoundary_(boundary_);
    }
}

bool RunLock::openInPrivateNamespace(const std::wstring& recordsKey, SECURITY_ATTRIBUTES& attributes,
                                     PSID administrators) {
    NamespaceCalls calls;
    // Failing here, before place_ is set, lets open fall back to the global name.
    if (!calls.find() || (boundary_ = calls.createBoundary(namespacePrefix, 0)) == nullptr) {
        return false;
    }
    // From here the place is fixed: even if nothing opens, open answers false from the invalid
    // mutex, and take then refuses without trying the global name.
    place_ = Place::privateNamespace;
    closeNamespace_ = calls.close;
    deleteBoundary_ = calls.deleteBoundary;
    if (!calls.addSid(&boundary_, administrators)) {
        return true;  // made nothing: refused
    }
    namespace_ = calls.create(&attributes, boundary_, namespacePrefix);
    // The namespace made earlier, in this process or another, is opened with the same boundary
    // instead.
    if (namespace_ == nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        namespace_ = calls.open(boundary_, namespacePrefix);
    }
    if (namespace_ != nullptr) {
        mutex_.reset(lockSystem.createMutex(&attributes, FALSE, lockNameIn(namespacePrefix, recordsKey).c_str()));
    }
    return true;
}

bool RunLock::open(const std::wstring& recordsKey) {
    AdministratorsOnly only;
    if (!only.make()) {
        return false;
    }
    if (openInPrivateNamespace(recordsKey, only.attributes, only.administrators)) {
        return mutex_.valid();
    }
    place_ = Place::global;
    mutex_.reset(lockSystem.createMutex(&only.attributes, FALSE, runLockName(recordsKey).c_str()));
    // One that was there already is the lock only when an administrator made
    // it: anyone can make a mutex under a global name.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    // A mutex already there under another owner is dropped, so open answers false and take
    // refuses.
    if (mutex_.valid() && existed && !only.owns(mutex_.get(), SE_KERNEL_OBJECT)) {
        mutex_.reset();
    }
    return mutex_.valid();
}

LockTaken RunLock::take(const std::wstring& recordsKey) {
    // After an open that failed past its first step, place_ is set and later takes refuse at once
    // instead of opening again.
    if (!mutex_.valid() && (place_ != Place::none || !open(recordsKey))) {
        return LockTaken::refused;
    }
    // A zero timeout makes a lock held elsewhere answer busy at once. A mutex abandoned by a
    // holder that ended is taken like a free one.
    const DWORD waited = WaitForSingleObject(mutex_.get(), 0);
    if (waited == WAIT_TIMEOUT) {
        return LockTaken::busy;
    }
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        return LockTaken::refused;
    }
    ++taken_;
    return LockTaken::taken;
}

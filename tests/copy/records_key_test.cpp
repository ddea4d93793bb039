// The records key is the program's alone: made with a descriptor that lets
// Administrators and SYSTEM alone at it (the record names the player's
// folders and files); a records key someone else owns is neither followed
// at the start nor written by Run; and Run without the rights to make it
// says so before anything changes.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/RepairBox.h"
#include "copy/RunRecord.h"
#include "core/GameRegistryView.h"
#include "core/HandleOwners.h"
#include "tests/support/CopyFixture.h"
#include "tests/support/StoppedRun.h"

namespace {

RegistryKey openForSecurity(const std::wstring& key, REGSAM access) {
    RegistryKey opened;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, access | gameKeyView, opened.receive()),
              ERROR_SUCCESS);
    return opened;
}

// What a user who made the key first, or took it, leaves: the key is theirs.
void giveToUsers(const std::wstring& key) {
    BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof users;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size));
    const RegistryKey opened = openForSecurity(key, WRITE_OWNER);
    ASSERT_TRUE(opened.valid());
    ASSERT_EQ(SetSecurityInfo(opened.get(), SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION, users, nullptr, nullptr,
                              nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

// The key's owner is Administrators, and its list lets Administrators and
// SYSTEM alone at it and at the records below it (no entry of its parent's
// flows in).
void expectAdministratorsOnly(const std::wstring& key) {
    const RegistryKey opened = openForSecurity(key, READ_CONTROL);
    ASSERT_TRUE(opened.valid());
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(opened.get(), SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &list, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(isWellKnown(owner, WinBuiltinAdministratorsSid)) << "another owner";
    ASSERT_NE(list, nullptr) << "no list: everybody may";
    std::vector<WELL_KNOWN_SID_TYPE> allowed;
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void* entry = nullptr;
        ASSERT_TRUE(GetAce(list, index, &entry));
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_NE(ace->Header.AceFlags & CONTAINER_INHERIT_ACE, 0) << "not for the records below";
        PSID sid = const_cast<DWORD*>(&ace->SidStart);
        allowed.push_back(isWellKnown(sid, WinBuiltinAdministratorsSid) ? WinBuiltinAdministratorsSid
                          : isWellKnown(sid, WinLocalSystemSid)          ? WinLocalSystemSid
                                                                         : WinNullSid);
    }
    EXPECT_EQ(allowed, (std::vector<WELL_KNOWN_SID_TYPE>{WinBuiltinAdministratorsSid, WinLocalSystemSid}));
    LocalFree(descriptor);
}

bool recordIsThere(const std::wstring& recordsKey) {
    RegistryKey record;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, (recordsKey + L"\\1").c_str(), 0, KEY_QUERY_VALUE | gameKeyView,
                         record.receive()) == ERROR_SUCCESS;
}

class RecordsKey : public CopyJobFixture {
public:
    void SetUp() override {
        CopyJobFixture::SetUp();
        addEntry(L"a.dat", patternBytes(300, 50));
    }
};

// Made by the first record, or found made with the system's default
// descriptor (an earlier program's): either way Administrators' alone.
TEST_F(RecordsKey, IsAdministratorsAloneOnceARecordIsWritten) {
    for (const bool madeBefore : {false, true}) {
        SCOPED_TRACE(madeBefore ? "found made" : "made by the record");
        TestRecordsKey key;
        if (madeBefore) {
            RegistryKey made;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.key().c_str(), 0, nullptr, 0, KEY_READ | gameKeyView,
                                      nullptr, made.receive(), nullptr),
                      ERROR_SUCCESS);
        }
        RunRecord record;
        ASSERT_TRUE(record.create(key.key(), install.path(), 7, RecordedGame{}, {{L"a.dat", L"a.dat~new", L""}}));
        expectAdministratorsOnly(key.key());
        EXPECT_EQ(storedRecords(key.key()).size(), 1u);
    }
}

// A stopped run's record under a key someone else owns: whoever owns the
// key may have written it. The start follows none of it, and Run writes
// none into it; each says so, and nothing in the game folder changes.
TEST_F(RecordsKey, SomeoneElsesIsNeitherFollowedNorWritten) {
    install.write(L"a.dat", "new a");
    install.write(L"a.dat~old", "old a");
    ASSERT_NO_FATAL_FAILURE(leaveStoppedRun(records.key(), install.path(), L"", {{L"a.dat", L"a.dat", L"a.dat~old"}}));
    ASSERT_NO_FATAL_FAILURE(giveToUsers(records.key()));
    const FolderState before = folderStateOf(install.path());

    MessageBoxPresser presser(dialog.window());
    const std::vector<RunRepair> repairs = repairWhenTheGameIsClosed(dialog.window(), records.key());
    presser.stop();
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].outcome, RepairOutcome::foreignRecords);
    ASSERT_EQ(presser.seen().size(), 1u);
    EXPECT_EQ(presser.seen()[0].text, foreignRecordsKeyText(records.key()));
    EXPECT_EQ(folderStateOf(install.path()), before);
    EXPECT_TRUE(recordIsThere(records.key()));

    EXPECT_FALSE(startWith(install.path()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, foreignRecordsKeyText(records.key()));
    EXPECT_FALSE(session.workerThread.valid());
    EXPECT_EQ(folderStateOf(install.path()), before);
}

LONG WINAPI refuseCreation(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                           LPDWORD) {
    return ERROR_ACCESS_DENIED;
}

class RunWithoutRights : public RecordsKey {
public:
    void SetUp() override {
        RecordsKey::SetUp();
        setRecordsKeyCreation(refuseCreation);
    }
    void TearDown() override {
        setRecordsKeyCreation(nullptr);
        RecordsKey::TearDown();
    }
};

// A player who started the program without an administrator's rights (the
// prompt switched off): one box that says what to do, not a failed copy.
TEST_F(RunWithoutRights, SaysSoBeforeAnythingChanges) {
    install.write(L"a.dat", "old a");
    const FolderState before = folderStateOf(install.path());

    EXPECT_FALSE(startWith(install.path()));

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, recordsKeyDeniedText);
    EXPECT_FALSE(session.workerThread.valid());
    EXPECT_EQ(folderStateOf(install.path()), before);
}

}  // namespace

// A record as a copy stopped at some moment leaves it, planted by a test:
// the plan, and the identities of the run's files read from where they are
// on the disk now, as the run recorded them before it moved anything.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "copy/RunRecord.h"
#include "copy/record_form.h"
#include "core/FileProbe.h"
#include "core/GameRegistryView.h"
#include "core/HandleOwners.h"
#include "tests/support/TempFolder.h"

// One file of the plan. Its staged and kept names are the first the copy
// gives ("~new", "~old").
struct StoppedEntry {
    std::wstring destination;
    // Where the run's new file is now, relative to the folder: its staged
    // name, or its destination once moved in. Empty: never made.
    std::wstring newAt;
    // Where the file it replaces is now: its destination, or its kept name
    // once moved aside. Empty: the file is new.
    std::wstring oldAt;
};

// The whole identity of the file at `path`, as the run reads it.
inline RecordedFile recordedAt(const std::wstring& path) {
    RecordedFile file;
    UniqueHandle opened(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    EXPECT_TRUE(opened.valid()) << "nothing to record at " << utf8(path);
    if (const std::optional<FileIdentity> identity = opened.valid() ? identityOf(opened.get()) : std::nullopt) {
        file = {RecordedFile::Known::whole, *identity};
    }
    return file;
}

inline RecordedRun stoppedRunOf(const std::wstring& folder, const std::vector<StoppedEntry>& entries,
                              bool committed = false) {
    RecordedRun run;
    run.committed = committed;
    for (const StoppedEntry& stopped : entries) {
        RunFile entry{stopped.destination, stagedNameOf(stopped.destination, 0),
                           stopped.oldAt.empty() ? std::wstring() : keptNameOf(stopped.destination, 0)};
        if (!stopped.newAt.empty()) {
            entry.stagedFile = recordedAt(folder + L'\\' + stopped.newAt);
        }
        if (!stopped.oldAt.empty()) {
            entry.keptFile = recordedAt(folder + L'\\' + stopped.oldAt);
        }
        run.files.push_back(entry);
    }
    return run;
}

// The record of such a run under `recordsKey`, of the game whose executable
// is `game` (empty: none named), written as the run writes it: the plan,
// then the identities, then "committed" when the commit was recorded.
inline void leaveStoppedRun(const std::wstring& recordsKey, const std::wstring& folder, const std::wstring& game,
                            const std::vector<StoppedEntry>& entries, bool committed = false) {
    const RecordedRun run = stoppedRunOf(folder, entries, committed);
    RunRecord record;
    const std::optional<std::uint32_t> volume = volumeSerialOf(folder);
    ASSERT_TRUE(volume.has_value());
    ASSERT_TRUE(record.create(recordsKey, folder, *volume, RecordedGame{game, L"", L""}, run.files));
    std::string identities;
    addMoveIdentities(run.files, identities);
    ASSERT_TRUE(record.append(identities));
    if (committed) {
        ASSERT_TRUE(record.commit());
    }
}

// --- Records planted value by value, as no run writes them ---

struct PlantedValue {
    std::wstring name;
    DWORD type = REG_NONE;
    std::string bytes;
};

inline PlantedValue textValue(const std::wstring& name, const std::wstring& text) {
    return {name, REG_SZ,
            std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t))};
}

inline PlantedValue numberValue(const std::wstring& name, DWORD number) {
    return {name, REG_DWORD, std::string(reinterpret_cast<const char*>(&number), sizeof number)};
}

inline PlantedValue namesValue(const std::wstring& name, const std::vector<std::wstring>& strings) {
    std::wstring text;
    for (const std::wstring& string : strings) {
        text += string;
        text += L'\0';
    }
    text += L'\0';
    return {name, REG_MULTI_SZ,
            std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t))};
}

// The values of a followed record of a run that was to replace a.dat in
// `folder`, stopped before it recorded any identity.
inline std::vector<PlantedValue> plannedRecordValues(const std::wstring& folder) {
    return {namesValue(L"names 0", {L"a.dat", L"a.dat~new", L"a.dat~old"}),
            numberValue(L"files", 1),
            numberValue(L"volume", volumeSerialOf(folder).value_or(0)),
            textValue(L"game", L""),
            textValue(L"title", L""),
            textValue(L"company", L""),
            textValue(L"folder", folder)};
}

// `values` with the one named `name` taken out.
inline std::vector<PlantedValue> without(std::vector<PlantedValue> values, const std::wstring& name) {
    std::erase_if(values, [&name](const PlantedValue& value) { return value.name == name; });
    return values;
}

// `values` with `changed` in place of the value of its name, or added.
inline std::vector<PlantedValue> with(std::vector<PlantedValue> values, const PlantedValue& changed) {
    values = without(std::move(values), changed.name);
    values.push_back(changed);
    return values;
}

// A record holding exactly `values`, under `recordsKey`.
inline void plantRecord(const std::wstring& recordsKey, const std::vector<PlantedValue>& values) {
    RegistryKey record;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (recordsKey + L"\\1").c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | gameKeyView, nullptr, record.receive(), nullptr),
              ERROR_SUCCESS);
    for (const PlantedValue& value : values) {
        ASSERT_EQ(RegSetValueExW(record.get(), value.name.c_str(), 0, value.type,
                                 reinterpret_cast<const BYTE*>(value.bytes.data()),
                                 static_cast<DWORD>(value.bytes.size())),
                  ERROR_SUCCESS);
    }
}

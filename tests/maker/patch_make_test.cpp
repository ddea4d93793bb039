// patch-make run from outside, as a publisher runs it: a release from a
// sample release file (settings in UTF-8 and in code page 932, Japanese
// version texts) read back from the written program; the same inputs giving
// the same bytes; and a table of wrong inputs, each refused with its one
// line at its place, leaving nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/GameRegistryView.h"
#include "core/HandleOwners.h"
#include "tests/driver/ProgramProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/case_name.h"

namespace {

struct MakeRun {
    // 99 matches none of the exit codes the tests expect (0 to 3).
    DWORD exitCode = 99;
    std::vector<std::wstring> lines;  // without line breaks

    // True only when some output line equals `line` in full. A line that merely starts with it
    // does not count, so callers pass the whole line.
    bool has(const std::wstring& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// Lets gtest print a whole run after a failed check. Each line is turned back into UTF-8 so the
// Japanese text shows as written.
std::ostream& operator<<(std::ostream& out, const MakeRun& run) {
    out << "exit code " << run.exitCode << ", output:\n";
    for (const std::wstring& line : run.lines) {
        out << "  " << utf8FromUtf16(line) << "\n";
    }
    return out;
}

// Splits the tool's UTF-8 output at each CR LF after turning it into UTF-16. A final CR LF adds no
// empty line: for "a\r\nb\r\n", start goes 0, 3, 6 and stops at the size 6, giving "a" and "b". A
// lone LF stays inside its line.
std::vector<std::wstring> linesOf(const std::string& utf8Text) {
    std::vector<std::wstring> lines;
    const std::wstring text = utf16FromUtf8(utf8Text);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(L"\r\n", start);
        end = end == std::wstring::npos ? text.size() : end;
        lines.push_back(text.substr(start, end - start));
        // Skips the two characters of CR LF. On the last line end is the size, so start passes it
        // and the loop ends.
        start = end + 2;
    }
    return lines;
}

// Wraps a path in double quotes so a space in it keeps it one argument on the command line.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring maker() { return hostPathInWine(PATCH_MAKER); }
std::wstring stub() { return hostPathInWine(PATCH_PROGRAM); }

// Runs a command line in `folder` with its output on a pipe (UTF-8, as a
// script or a log reads it).
MakeRun runIn(const std::wstring& folder, std::wstring commandLine) {
    // Standard error is merged into the same pipe, so errors and warnings appear among the lines
    // in the order the tool wrote them.
    const ConsoleRun tool = runConsoleTool(std::move(commandLine), folder, ErrorStream::merged);
    // These are EXPECTs rather than ASSERTs, so the caller still gets an exit code and lines to
    // check and to print.
    EXPECT_EQ(tool.startError, 0u) << "did not start";
    EXPECT_TRUE(tool.ended);
    MakeRun run;
    run.exitCode = tool.exitCode;
    run.lines = linesOf(tool.output);
    return run;
}

// Puts the quoted maker path before the arguments. An empty `arguments` leaves only a trailing
// space.
MakeRun runMaker(const std::wstring& folder, const std::wstring& arguments) {
    return runIn(folder, quoted(maker()) + L" " + arguments);
}

// char8_t literals hold UTF-8 bytes. This reinterprets them as char so they compare with the bytes
// the tool reads and writes.
std::string utf8Of(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The sample release: its release file, settings, and two patch files.
const std::string sampleRelease = utf8Of(u8"; Harborlight 1.1 の修正パッチ\r\n"
                                         u8"settings,settings.txt\r\n"
                                         u8"files,files\r\n"
                                         u8"name,update\r\n"
                                         u8"version,1.1.0.0\r\n"
                                         u8"description,Harborlight 1.1 修正ファイル更新プログラム\r\n"
                                         u8"product-name,Harborlight\r\n"
                                         u8"company,潮見ソフト\r\n"
                                         u8"copyright,Copyright (C) 2025 潮見ソフト\r\n"
                                         u8"output,release\r\n");

// The settings the program reads, code page 932 with CR LF (narrow literals
// compile to code page 932).
const std::string sampleSettingsCp932 =
    "キャプション,Harborlight 1.1 修正\r\n"
    "タイトル,Harborlight\r\n"
    "社名,ハーバーライト\r\n"
    "実行ファイル,Velk.exe\r\n"
    "ファイル,データ\\ソ表.dat\r\n"
    "ファイル,sub\\b.dat\r\n";
// The same settings in UTF-8 with LF only. The program must end up holding sampleSettingsCp932
// byte for byte from either form.
const std::string sampleSettingsUtf8 = utf8Of(u8"キャプション,Harborlight 1.1 修正\n"
                                              u8"タイトル,Harborlight\n"
                                              u8"社名,ハーバーライト\n"
                                              u8"実行ファイル,Velk.exe\n"
                                              u8"ファイル,データ\\ソ表.dat\n"
                                              u8"ファイル,sub\\b.dat\n");

// A temporary folder laid out as sampleRelease names it: release.txt, settings.txt, and a files
// folder holding the two files the settings list.
struct SampleRelease {
    TempFolder folder;

    // Directories are made parent first, since CreateDirectoryW makes only the last part of a
    // path. The contents "first" (5 bytes) and "second" (6 bytes) give the sizes the digest table
    // expects.
    explicit SampleRelease(const std::string& settings, const std::string& release = sampleRelease) {
        folder.write(L"release.txt", release);
        folder.write(L"settings.txt", settings);
        CreateDirectoryW(folder.file(L"files").c_str(), nullptr);
        CreateDirectoryW(folder.file(L"files\\データ").c_str(), nullptr);
        CreateDirectoryW(folder.file(L"files\\sub").c_str(), nullptr);
        folder.write(L"files\\データ\\ソ表.dat", "first");
        folder.write(L"files\\sub\\b.dat", "second");
    }
    // `more` is appended with no separator, so callers start it with a space, as in L" --output
    // first".
    MakeRun make(const std::wstring& more = L"") const {
        return runMaker(folder.path(), L"release.txt --stub " + quoted(stub()) + more);
    }
};

// Reads one resource's raw bytes from a program loaded only as data, so the written program is
// never run. "(none)" stands for a missing resource, so one that is absent compares unequal to
// real bytes.
std::string resourceOf(const std::wstring& program, const wchar_t* type, WORD id, WORD language) {
    const LoadedModule module(
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    // Looks the resource up under 0x0411, the Windows language id for Japanese.
    const HRSRC found = FindResourceExW(module.get(), type, MAKEINTRESOURCEW(id), language);
    if (found == nullptr) {
        return "(none)";
    }
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module.get(), found)));
    return std::string(bytes, SizeofResource(module.get(), found));
}

// Reads one string of the version resource, or "(none)" when the program has no version block or
// lacks that string.
std::wstring versionText(const std::wstring& program, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<unsigned char> block(size);
    if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, block.data())) {
        return L"(none)";
    }
    void* value = nullptr;
    UINT length = 0;
    // The block 041104B0 is Japanese (0411) with code page 1200 (04B0, UTF-16). Only strings
    // written under that language and code page are found.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length)) {
        return L"(none)";
    }
    return static_cast<const wchar_t*>(value);
}

// What is left in the release's folder besides what the test put there.
std::vector<std::wstring> leftOver(const TempFolder& folder) {
    // Everything else is kept in order, so a test can compare with an exact list: {L"release"}
    // after a success, empty after a refusal.
    std::vector<std::wstring> names;
    for (const std::wstring& name : namesIn(folder.path())) {
        if (name != L"release.txt" && name != L"settings.txt" && name != L"files") {
            names.push_back(name);
        }
    }
    return names;
}

// Parameterised by the settings encoding, "Utf8Settings" or "Cp932Settings", which also names each
// instance.
class MadeRelease : public testing::TestWithParam<const char*> {};

TEST_P(MadeRelease, CarriesTheSettingsVersionTextsAndFiles) {
    const bool utf8 = std::string(GetParam()) == "Utf8Settings";
    const SampleRelease sample(utf8 ? sampleSettingsUtf8 : sampleSettingsCp932);
    const MakeRun run = sample.make();
    // An ASSERT, since every check below reads the written program.
    ASSERT_EQ(run.exitCode, 0u) << run;

    const std::wstring program = sample.folder.file(L"release\\update.exe");
    // The settings resource, type "INF" id 103, must be the code page 932, CR LF text whichever
    // encoding the settings file used.
    EXPECT_EQ(resourceOf(program, L"INF", 103, 0x0411), sampleSettingsCp932);
    EXPECT_EQ(versionText(program, L"CompanyName"), L"潮見ソフト");
    EXPECT_EQ(versionText(program, L"FileDescription"), L"Harborlight 1.1 修正ファイル更新プログラム");
    EXPECT_EQ(versionText(program, L"FileVersion"), L"1.1.0.0");
    EXPECT_EQ(versionText(program, L"ProductVersion"), L"1.1.0.0");
    EXPECT_EQ(versionText(program, L"InternalName"), L"update");
    EXPECT_EQ(versionText(program, L"OriginalFilename"), L"update.exe");
    EXPECT_EQ(versionText(program, L"LegalCopyright"), L"Copyright (C) 2025 潮見ソフト");
    EXPECT_EQ(versionText(program, L"ProductName"), L"Harborlight");
    // Without an icon the stub's stays, group and images alike.
    EXPECT_EQ(resourceOf(program, MAKEINTRESOURCEW(14), 102, 0x0411), resourceOf(stub(), MAKEINTRESOURCEW(14), 102, 0x0411));
    // The check above would also hold if both programs lacked the group, so this one makes sure
    // the icon group is present.
    EXPECT_NE(resourceOf(program, MAKEINTRESOURCEW(14), 102, 0x0411), "(none)");

    // The table of digests: each listed file's SHA-256 and size, named as
    // the settings name it (code page 932), in the settings' order.
    EXPECT_EQ(resourceOf(program, L"SHA256", 104, 0x0411),
              "a7937b64b8caa58f03721bb6bacf5c78cb235febe0e70b1b84cd99541461a08e 5 データ\\ソ表.dat\r\n"
              "16367aacb67a4a017c8da8ab95682ccb390863780f7114dda0a0e0c55644c7c4 6 sub\\b.dat\r\n");
    // Each listed file is copied under the release folder at the path its settings line gives.
    EXPECT_EQ(readWholeFile(sample.folder.file(L"release\\データ\\ソ表.dat")), "first");
    EXPECT_EQ(readWholeFile(sample.folder.file(L"release\\sub\\b.dat")), "second");
    EXPECT_EQ(leftOver(sample.folder), std::vector<std::wstring>{L"release"});

    // Each written file's digest, then the summary.
    ASSERT_EQ(run.lines.size(), 4u) << run;
    // The first line is the program's digest, 64 hex digits, then two spaces and its name.
    // Dropping the first 64 characters leaves "  update.exe".
    EXPECT_EQ(run.lines[0].substr(64), L"  update.exe");
    const std::vector<std::wstring> files(run.lines.begin() + 1, run.lines.begin() + 3);
    EXPECT_NE(std::find(files.begin(), files.end(), L"a7937b64b8caa58f03721bb6bacf5c78cb235febe0e70b1b84cd99541461a08e  データ\\ソ表.dat"), files.end()) << run;
    EXPECT_NE(std::find(files.begin(), files.end(), L"16367aacb67a4a017c8da8ab95682ccb390863780f7114dda0a0e0c55644c7c4  sub\\b.dat"), files.end()) << run;
    // 警告 0 件 agrees with exit code 0. 署名なし appears because --signing-follows was not given.
    EXPECT_EQ(run.lines[3], L"「release」に update.exe とファイル 2 個を書きました (警告 0 件、署名なし)。");
}

// The lambda uses the parameter string itself as each instance's name.
INSTANTIATE_TEST_SUITE_P(PatchMake, MadeRelease, testing::Values("Utf8Settings", "Cp932Settings"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(PatchMake, SameInputsGiveTheSameBytes) {
    const SampleRelease sample(sampleSettingsUtf8);
    // Two output folders are made from the same inputs. Any time stamp or random value written
    // into the program would make the bytes differ.
    ASSERT_EQ(sample.make(L" --output first").exitCode, 0u);
    ASSERT_EQ(sample.make(L" --output second").exitCode, 0u);
    const std::string first = readWholeFile(sample.folder.file(L"first\\update.exe"));
    // A floor on the size, so two empty or cut-short programs cannot pass just by being equal.
    EXPECT_GT(first.size(), 100000u);
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two programs' bytes.
    EXPECT_TRUE(first == readWholeFile(sample.folder.file(L"second\\update.exe")));
}

// A file two lines copy (to two places, named in another case and with /)
// has one line in the table, under the name the first line gives.
TEST(PatchMake, TheTableListsAFileOnceWhateverTheLinesNamingIt) {
    // Not const, since the settings file is rewritten after the constructor wrote the sample.
    SampleRelease sample(sampleSettingsCp932);
    sample.folder.write(L"settings.txt", sampleSettingsCp932 + "ファイル,SUB/B.DAT,copy.dat\r\n");
    const MakeRun run = sample.make();
    ASSERT_EQ(run.exitCode, 0u) << run;
    EXPECT_EQ(resourceOf(sample.folder.file(L"release\\update.exe"), L"SHA256", 104, 0x0411),
              "a7937b64b8caa58f03721bb6bacf5c78cb235febe0e70b1b84cd99541461a08e 5 データ\\ソ表.dat\r\n"
              "16367aacb67a4a017c8da8ab95682ccb390863780f7114dda0a0e0c55644c7c4 6 sub\\b.dat\r\n");
}

// Replaces the first occurrence of `from`. When it is absent, the ASSERT fails the test naming the
// text and returns from this helper with `text` unchanged.
void replaceText(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The stub's company and description are the demo game's: left out, or
// copied from the sample unchanged, they would name another publisher.
TEST(PatchMake, WarnsOfTheStubsTextsAndLeavesOutUnsignedWhenSigningFollows) {
    std::string release = sampleRelease;
    // Erases the whole description line, CR LF included: the length runs from "description," to
    // two past the next CR LF.
    const std::size_t at = release.find("description,");
    release.erase(at, release.find("\r\n", at) + 2 - at);
    replaceText(release, utf8Of(u8"company,潮見ソフト"), utf8Of(u8"company,ハーバーライト"));
    const SampleRelease sample(sampleSettingsUtf8, release);
    // --signing-follows drops 署名なし from the summary, as the last line shows.
    const MakeRun run = sample.make(L" --signing-follows");
    // Warnings alone end with exit code 1, and the program is still written.
    EXPECT_EQ(run.exitCode, 1u) << run;
    const std::wstring program = sample.folder.file(L"release\\update.exe");
    // A company equal to the stub's leaves the stub's text in place, so both programs read the
    // same.
    EXPECT_EQ(versionText(program, L"CompanyName"), versionText(stub(), L"CompanyName"));
    ASSERT_GE(run.lines.size(), 3u) << run;
    EXPECT_EQ(run.lines[0], L"release.txt:7: 警告: 会社名 (company) がスタブのまま「ハーバーライト」です。"
                            L"あなたの会社名を company に書いてください。") << run;
    // Only the start is checked, since the rest quotes the stub's description.
    EXPECT_EQ(run.lines[1].rfind(L"patch-make: 警告: ファイルの説明 (description) がスタブのまま「", 0), 0u) << run;
    EXPECT_EQ(run.lines.back(), L"「release」に update.exe とファイル 2 個を書きました (警告 2 件)。");
}

// A copyright and a product name left out would ship the demo's as well:
// each is warned of like the company.
TEST(PatchMake, WarnsOfACopyrightAndAProductNameLeftOut) {
    // Both lines are erased as in the previous test. With neither key in the release file, the
    // warnings carry patch-make: in place of a line number.
    std::string release = sampleRelease;
    for (const char* key : {"copyright,", "product-name,"}) {
        const std::size_t at = release.find(key);
        release.erase(at, release.find("\r\n", at) + 2 - at);
    }
    const SampleRelease sample(sampleSettingsUtf8, release);
    const MakeRun run = sample.make();
    EXPECT_EQ(run.exitCode, 1u) << run;
    EXPECT_TRUE(run.has(L"patch-make: 警告: 著作権 (copyright) がスタブのまま「" +
                        versionText(stub(), L"LegalCopyright") +
                        L"」です。あなたの著作権の表示を copyright に書いてください。"))
        << run;
    EXPECT_TRUE(run.has(L"patch-make: 警告: 製品名 (product-name) がスタブのまま「" +
                        versionText(stub(), L"ProductName") + L"」です。あなたの製品名を product-name に書いてください。"))
        << run;
    // Two warnings, and without --signing-follows the summary ends in 署名なし.
    EXPECT_EQ(run.lines.back(), L"「release」に update.exe とファイル 2 個を書きました (警告 2 件、署名なし)。");
}

// --convert-settings gives a settings text the verdict a release gives it:
// a text the program would refuse is not written, one with warnings is,
// with them shown.
TEST(PatchMake, ConvertsSettingsWithTheVerdictOfARelease) {
    // Each row holds the settings text, the exit code, the start of the first line, and whether
    // update.inf must exist afterwards.
    const struct {
        const char* name;
        std::string text;
        DWORD exitCode;
        std::wstring firstLine;
        bool written;
    } cases[] = {
        {"Sample", sampleSettingsUtf8, 0, L"「update.inf」に設定ファイルを書きました (コード ページ 932、CR LF)。", true},
        {"CommentsOnly", "; only a comment\r\n", 2,
         L"settings.txt: 警告: 「キャプション,」の行がありません。", false},
        {"NoExecutable", utf8Of(u8"キャプション,修正\nタイトル,ゲーム\n社名,会社\nファイル,a.dat\n"), 1,
         L"settings.txt: 警告: 「実行ファイル,」の行がありません。", true},
    };
    // A fresh folder for each row, so a file written by one row cannot satisfy the next row's
    // check.
    for (const auto& row : cases) {
        TempFolder folder;
        folder.write(L"settings.txt", row.text);
        // --convert-settings takes the text and the file to write. No release file or stub is
        // involved.
        const MakeRun run = runMaker(folder.path(), L"--convert-settings settings.txt update.inf");
        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << "\n" << run;
        ASSERT_FALSE(run.lines.empty()) << row.name;
        // rfind(x, 0) == 0 is a starts-with test: it only looks for x at position 0.
        EXPECT_EQ(run.lines[0].rfind(row.firstLine, 0), 0u) << row.name << "\n" << run;
        // GetFileAttributesW returns INVALID_FILE_ATTRIBUTES when the path does not exist. A
        // refusal (exit 2) must leave no file, and warnings (exit 1) must still write it.
        EXPECT_EQ(GetFileAttributesW(folder.file(L"update.inf").c_str()) != INVALID_FILE_ATTRIBUTES, row.written)
            << row.name;
    }
}

// EnumResourceNamesW callback: the last argument carries an int's address, incremented once per
// resource name. Returning TRUE keeps the enumeration going.
BOOL CALLBACK countResource(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// The icon replaces the stub's whole: one 128 x 128 image in 24-bit colour,
// and no image of the stub's left behind under another id.
TEST(PatchMake, CarriesTheIconAsOne128By128ImageIn24Bits) {
    const SampleRelease sample(sampleSettingsUtf8);
    const MakeRun run = sample.make(L" --icon " + quoted(hostPathInWine(PICTURES "/large.png")));
    ASSERT_EQ(run.exitCode, 0u) << run;
    const std::wstring program = sample.folder.file(L"release\\update.exe");
    // Type 14 is RT_GROUP_ICON: a 6-byte header followed by one 14-byte entry per image, so 20
    // bytes means exactly one image.
    const std::string group = resourceOf(program, MAKEINTRESOURCEW(14), 102, 0x0411);
    ASSERT_EQ(group.size(), 6u + 14u) << "one image in the group";
    // Bytes 6 and 7 are the first entry's width and height. Byte 12 is the low byte of its bit
    // count.
    EXPECT_EQ(static_cast<unsigned char>(group[6]), 128u);
    EXPECT_EQ(static_cast<unsigned char>(group[7]), 128u);
    EXPECT_EQ(static_cast<unsigned char>(group[12]), 24u);
    // Bytes 18 and 19 are the entry's image id, little-endian. Type 3 is RT_ICON, where that image
    // is stored.
    const WORD imageId = static_cast<WORD>(static_cast<unsigned char>(group[18]) | static_cast<unsigned char>(group[19]) << 8);
    const std::string image = resourceOf(program, MAKEINTRESOURCEW(3), imageId, 0x0411);
    ASSERT_GE(image.size(), 40u);
    // The image starts with a 40-byte BITMAPINFOHEADER, whose biBitCount sits at offset 14.
    EXPECT_EQ(static_cast<unsigned char>(image[14]), 24u) << "biBitCount";
    EXPECT_NE(image, resourceOf(stub(), MAKEINTRESOURCEW(3), imageId, 0x0411)) << "the stub's own picture";
    int images = 0;
    const LoadedModule module(
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    // Counts all RT_ICON resources under every id. Exactly one means none of the stub's images
    // remain beside the new one.
    EnumResourceNamesW(module.get(), MAKEINTRESOURCEW(3), countResource, reinterpret_cast<LONG_PTR>(&images));
    EXPECT_EQ(images, 1);
}

TEST(PatchMake, ReplacesAFullOutputOnlyWhenAsked) {
    const SampleRelease sample(sampleSettingsUtf8);
    // An existing release folder holding a stray file and a program named in another case.
    CreateDirectoryW(sample.folder.file(L"release").c_str(), nullptr);
    sample.folder.write(L"release\\old.txt", "old");
    sample.folder.write(L"release\\UPDATE.EXE", "the older release's program");
    const MakeRun refused = sample.make();
    // Exit 2 refuses the non-empty output folder, and old.txt must be untouched.
    EXPECT_EQ(refused.exitCode, 2u) << refused;
    EXPECT_EQ(readWholeFile(sample.folder.file(L"release\\old.txt")), "old");
    const MakeRun replaced = sample.make(L" --replace");
    EXPECT_EQ(replaced.exitCode, 0u) << replaced;
    // What the new release no longer holds is named; what it writes anew is not.
    EXPECT_EQ(replaced.lines.front(), L"「release\\old.txt」は新しいリリースにないため消しました (--replace)。")
        << replaced;
    // Exactly one deletion line: only the file the new release lacks is named, and UPDATE.EXE,
    // which the release writes anew, is not.
    EXPECT_EQ(std::count_if(replaced.lines.begin(), replaced.lines.end(),
                            [](const std::wstring& line) { return line.ends_with(L"消しました (--replace)。"); }),
              1)
        << replaced;
    // The folder now holds just what the release writes. The program is listed as update.exe, not
    // under the old upper-case name.
    EXPECT_EQ(namesIn(sample.folder.file(L"release")),
              (std::vector<std::wstring>{L"sub", L"update.exe", L"データ"}));
    // No working or backup folder is left beside release.
    EXPECT_EQ(leftOver(sample.folder), std::vector<std::wstring>{L"release"});
}

// A file whose name code page 932 lacks is named as it is, in the findings
// as in the list of digests.
TEST(PatchMake, NamesAFileOutsideCodePage932AsItIs) {
    SampleRelease sample(sampleSettingsUtf8);
    // café.txt sits in the files folder, but no settings line names it, and é has no code page 932
    // form.
    sample.folder.write(L"files\\café.txt", "menu");
    const MakeRun run = sample.make();
    // An unlisted file is a warning, exit 1, not a refusal.
    EXPECT_EQ(run.exitCode, 1u) << run;
    // (The macros spell their arguments in code page 932, which has no é.)
    const std::wstring finding = L"caf\u00E9.txt: 警告: どの「ファイル,」の行にも書かれていないため、コピーされません。"
                                 L"要るなら行を足し、要らないなら消してください。";
    // The digest list still shows the file, as two spaces and its UTF-16 name at the end of a
    // line.
    const std::wstring digestEnd = L"  caf\u00E9.txt";
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), finding), run.lines.end()) << run;
    EXPECT_NE(std::find_if(run.lines.begin(), run.lines.end(),
                           [&](const std::wstring& line) { return line.ends_with(digestEnd); }),
              run.lines.end())
        << run;
}

// With nothing to go on, how to use it (wrong usage).
TEST(PatchMake, WithoutArgumentsShowsHowToUseIt) {
    const TempFolder work;
    // No arguments at all. Exit code 3 marks wrong usage, as in the next test.
    const MakeRun run = runMaker(work.path(), L"");
    EXPECT_EQ(run.exitCode, 3u) << run;
    ASSERT_FALSE(run.lines.empty()) << run;
    EXPECT_EQ(run.lines[0].rfind(L"使い方: patch-make", 0), 0u) << run;
}

// A wrong use names what was wrong first, then shows how to use it.
TEST(PatchMake, AWrongUseNamesItsArgumentFirst) {
    // Each pair gives the arguments and the exact first line. The usage text must follow on the
    // second line.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"release.txt --ouput out", L"patch-make: エラー: 「--ouput」というオプションはありません。"},
        {L"release.txt --output", L"patch-make: エラー: 「--output」には値が要ります。"},
        {L"release.txt other.txt", L"patch-make: エラー: リリース ファイルは 1 つだけ指定してください (「other.txt」は 2 つ目です)。"},
        {L"--convert-settings settings.txt",
         L"patch-make: エラー: --convert-settings には、テキストと書く設定ファイルの 2 つを指定してください。"},
    };
    const TempFolder work;
    // The same empty folder serves every row.
    for (const auto& [arguments, line] : cases) {
        const MakeRun run = runMaker(work.path(), arguments);
        EXPECT_EQ(run.exitCode, 3u) << run;
        ASSERT_GE(run.lines.size(), 2u) << run;
        EXPECT_EQ(run.lines[0], line) << run;
        EXPECT_EQ(run.lines[1].rfind(L"使い方: patch-make", 0), 0u) << run;
    }
}

// Through the command interpreter, its output redirected to a file: the
// same UTF-8 lines.
TEST(PatchMake, RunsThroughCmdWithItsOutputInAFile) {
    const SampleRelease sample(sampleSettingsUtf8);
    // cmd /c removes an outer pair of quotes from a command like this, so the whole command is
    // wrapped once more to keep the maker's quoted path. Output goes to made.txt, not to the pipe.
    MakeRun run = runIn(sample.folder.path(), L"cmd /c \"" + quoted(maker()) + L" release.txt --stub " +
                                                  quoted(stub()) + L" > made.txt\"");
    // cmd ends with the exit code of the command it ran.
    EXPECT_EQ(run.exitCode, 0u);
    // The file must hold the same UTF-8, CR LF lines as the pipe, read back with the same split.
    const std::vector<std::wstring> lines = linesOf(readWholeFile(sample.folder.file(L"made.txt")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"「release」に update.exe とファイル 2 個を書きました (警告 0 件、署名なし)。");
}

// One refused input: `spoil` changes the sample before the run.
struct WrongCase {
    const char* name;
    std::function<void(SampleRelease&)> spoil;
    std::wstring arguments;  // after the release file and the stub
    DWORD exitCode;
    std::wstring line;  // the start of the one line printed
};

// gtest calls this to print a parameter, so a failing case shows its name instead of raw bytes.
void PrintTo(const WrongCase& row, std::ostream* out) { *out << row.name; }

class Wrong : public testing::TestWithParam<WrongCase> {};

// Always starts from sampleRelease, not the file on disk, so each call makes exactly one change
// from the sample.
void replaceInRelease(SampleRelease& sample, const std::string& from, const std::string& to) {
    std::string release = sampleRelease;
    release.replace(release.find(from), from.size(), to);
    sample.folder.write(L"release.txt", release);
}

// The sample's settings with `to` in place of `from`.
std::function<void(SampleRelease&)> settingsWith(const char8_t* from, const char8_t* to) {
    // The captured pointers are string literals with static storage, so they stay valid until the
    // lambda runs.
    return [from, to](SampleRelease& sample) {
        std::string settings = sampleSettingsUtf8;
        replaceText(settings, utf8Of(from), utf8Of(to));
        sample.folder.write(L"settings.txt", settings);
    };
}

TEST_P(Wrong, IsRefusedAtItsPlaceLeavingNothing) {
    SampleRelease sample(sampleSettingsUtf8);
    // The spoiling comes after the constructor laid out the valid sample, so each case differs
    // from it by one change.
    GetParam().spoil(sample);
    const MakeRun run = sample.make(GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run;
    ASSERT_FALSE(run.lines.empty()) << run;
    EXPECT_EQ(run.lines[0].rfind(GetParam().line, 0), 0u) << run;
    // Nothing besides the inputs may remain after a refusal: no release folder, not even an empty
    // one.
    EXPECT_EQ(leftOver(sample.folder), std::vector<std::wstring>{}) << run;
}

// For cases whose wrong input lies in the arguments only.
const auto nothing = [](SampleRelease&) {};

INSTANTIATE_TEST_SUITE_P(
    PatchMake, Wrong,
    testing::Values(
        WrongCase{"MissingSettingsFile", [](SampleRelease& s) { DeleteFileW(s.folder.file(L"settings.txt").c_str()); },
                  L"", 2, L"release.txt:2: エラー: 「settings.txt」がありません。"},
        WrongCase{"MissingFilesFolder", [](SampleRelease& s) { replaceInRelease(s, "files,files", "files,patch"); },
                  L"", 2, L"release.txt:3: エラー: 「patch」がありません。"},
        WrongCase{"SettingsWithAYenSign", settingsWith(u8"sub\\", u8"sub¥"), L"", 2,
                  L"settings.txt:6: エラー: 「¥」はコード ページ 932 で「\\」に変わります。パスの区切りには「\\」と書いてください。"},
        WrongCase{"SettingsListingAMissingFile",
                  [](SampleRelease& s) { DeleteFileW(s.folder.file(L"files\\sub\\b.dat").c_str()); }, L"", 2,
                  L"settings.txt:6: エラー: "},
        WrongCase{"StubThatIsNotThisProgram", nothing, L" --stub " + quoted(hostPathInWine(PATCH_CHECKER)), 2,
                  L"patch-make: エラー: 「" + hostPathInWine(PATCH_CHECKER) + L"」はこのパッチ プログラムではありません"},
        WrongCase{"UnknownKey", [](SampleRelease& s) { replaceInRelease(s, "name,update", "nam,update"); }, L"", 2,
                  L"release.txt:4: エラー: 「nam」というキーはありません。"},
        WrongCase{"KeyTwice", [](SampleRelease& s) { replaceInRelease(s, "output,release", "name,again"); }, L"", 2,
                  L"release.txt:10: エラー: 「name」は 4 行目にもあります。どちらか一方にしてください。"},
        WrongCase{"BadVersion", [](SampleRelease& s) { replaceInRelease(s, "version,1.1.0.0", "version,1.1.0.70000"); },
                  L"", 2, L"release.txt:5: エラー: バージョン「1.1.0.70000」が読めません。"},
        WrongCase{"BadName", [](SampleRelease& s) { replaceInRelease(s, "name,update", "name,bin\\update"); }, L"", 2,
                  L"release.txt:4: エラー: 「bin\\update」はプログラムの名前にできません。"},
        WrongCase{"NoOutput", [](SampleRelease& s) { replaceInRelease(s, "output,release\r\n", ""); }, L"", 3,
                  L"patch-make: エラー: --output を指定してください。"},
        WrongCase{"EmptyReleaseFile", [](SampleRelease& s) { s.folder.write(L"release.txt", ""); }, L"", 2,
                  L"release.txt:1: エラー: リリース ファイルに「キー,値」の行が一つもありません。"},
        WrongCase{"OutputInAMissingFolder",
                  [](SampleRelease& s) { replaceInRelease(s, "output,release", "output,nowhere\\release"); }, L"", 2,
                  L"release.txt:10: エラー: 出力フォルダ「nowhere\\release」を置くフォルダ「nowhere」がありません。"},
        WrongCase{"RelativeOutputOptionInAMissingFolder", nothing, L" --output out\\rel", 2,
                  L"patch-make: エラー: 出力フォルダ「out\\rel」を置くフォルダ「out」がありません。"},
        WrongCase{"EmptySettingsFile", [](SampleRelease& s) { s.folder.write(L"settings.txt", ""); }, L"", 2,
                  L"settings.txt:1: エラー: 設定のテキストが空です。"},
        WrongCase{"YenSignInTheCaption", settingsWith(u8"1.1", u8"¥1.1"), L"", 2,
                  L"settings.txt:1: エラー: 「¥」はコード ページ 932 で「\\」に変わります。円記号を表示するなら全角の「￥」(U+FFE5) と書いてください。"},
        WrongCase{"ReleaseFileThatIsAFolder",
                  [](SampleRelease& s) {
                      // Deletes the release file and makes a folder of the same name, so the path
                      // exists but is not a file.
                      DeleteFileW(s.folder.file(L"release.txt").c_str());
                      CreateDirectoryW(s.folder.file(L"release.txt").c_str(), nullptr);
                  },
                  L"", 2, L"patch-make: エラー: 「release.txt」はフォルダです。リリース ファイルを指定してください。"},
        WrongCase{"DescriptionTooLongForAFileProperty",
                  [](SampleRelease& s) {
                      // 40000 characters against a limit of 4096 per file property. The message
                      // reports the count.
                      replaceInRelease(s, utf8Of(u8"description,Harborlight 1.1 修正ファイル更新プログラム"),
                                       "description," + std::string(40000, 'x'));
                  },
                  L"", 2,
                  L"release.txt:6: エラー: 「description」が長すぎます (40000 文字)。ファイルのプロパティは 4096 文字までです。"},
        WrongCase{"CopyrightTooLongForAFileProperty", nothing, L" --copyright " + std::wstring(4097, L'c'), 2,
                  L"patch-make: エラー: 「copyright」が長すぎます (4097 文字)。"},
        WrongCase{"YenSignInTheCompany", settingsWith(u8"ハーバーライト", u8"¥ハーバーライト"), L"", 2,
                  L"settings.txt:3: エラー: 「¥」はコード ページ 932 で「\\」に変わり、レジストリのキーの区切りになります。"}),
    caseName<WrongCase>);

}  // namespace

namespace {

// The download's sample makes a release as it stands, with the stub beside
// patch-make: the one warning is the demo's company, which the sample says
// to replace.
TEST(PatchMake, TheDownloadsSampleMakesARelease) {
    const TempFolder work;
    const std::wstring dist = hostPathInWine(PATCH_DIST);
    // --output release puts the release in the empty work folder, where the checks below read it.
    const MakeRun run = runIn(work.path(), quoted(dist + L"\\patch-make.exe") + L" " +
                                               quoted(dist + L"\\sample\\release.txt") + L" --output release");
    EXPECT_EQ(run.exitCode, 1u) << run;
    ASSERT_FALSE(run.lines.empty());
    // Counts lines carrying the warning marker. Exactly one must appear, and it must be the
    // company warning on the first line.
    int warnings = 0;
    for (const std::wstring& line : run.lines) {
        warnings += line.find(L": 警告: ") != std::wstring::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1) << run;
    EXPECT_NE(run.lines[0].find(L"会社名 (company) がスタブのまま"), std::wstring::npos) << run;
    EXPECT_EQ(run.lines.back(), L"「release」に update.exe とファイル 2 個を書きました (警告 1 件、署名なし)。");
    const std::wstring program = work.file(L"release\\update.exe");
    EXPECT_EQ(versionText(program, L"InternalName"), L"update");
    // The sample's files are copied under their own names next to update.exe.
    EXPECT_EQ(namesIn(work.file(L"release")),
              (std::vector<std::wstring>{L"harbor.dat", L"lighthouse.pak", L"update.exe"}));
}

}  // namespace

namespace {

// A release is the same whatever its maker has installed: the game's entry
// in this machine's registry, naming a folder without the game, changes
// nothing in what patch-make says or writes.
TEST(PatchMake, IsTheSameWhateverThisMachineHasInstalled) {
    std::string settings = sampleSettingsUtf8;
    // Sets 社名 to a company no other test here uses, so the key made below belongs to this test
    // alone.
    replaceText(settings, utf8Of(u8"社名,ハーバーライト"), utf8Of(u8"社名,潮見試験工房"));
    const SampleRelease sample(settings);
    const TempFolder notTheGame;
    // The key path is built from the settings' 社名 and the title Harborlight.
    const std::wstring key = L"SOFTWARE\\潮見試験工房\\Harborlight";
    HKEY created = nullptr;
    // Needs write access to HKEY_LOCAL_MACHINE. The test stops here if the key cannot be made.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE | gameKeyView,
                              nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // The handle is held in RegistryKey for the rest of the test.
    const RegistryKey owned(created);
    const std::wstring path = notTheGame.path();
    // The size in bytes counts the terminating null: a path of 20 characters is written as 42
    // bytes.
    RegSetValueExW(created, L"path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    const MakeRun run = sample.make();
    // The company's whole key tree is removed as soon as the run is over, before the outcome is
    // checked.
    deleteGameKeyTree(L"潮見試験工房");
    EXPECT_EQ(run.exitCode, 0u) << run;
    for (const std::wstring& line : run.lines) {
        // No line may speak of an install location, so the registry entry must not reach the
        // output.
        EXPECT_EQ(line.find(L"インストール先"), std::wstring::npos) << run;
    }
}

}  // namespace

// The byte rules of patch-check: what a settings text's bytes are, which
// lines look like a key but carry none, and the small comparisons behind the
// folder findings.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "checker/finding.h"
#include "checker/settings_lint.h"
#include "tests/support/case_name.h"

namespace {

using namespace std::string_literals;

// "タイトル,港" in UTF-8, and the same in code page 932 (the sources are
// compiled to code page 932).
const std::string utf8Title = "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB,\xE6\xB8\xAF";
// Its bytes come from the compiler's execution encoding, so the code-page-932 rows below test what
// they claim only while that encoding stays code page 932.
const std::string cp932Title = "タイトル,港";

// One row of the encoding table: the raw text, the encoding `checkEncoding` should report, and the
// 1-based line it should point at, where 0 means no line is named.
struct EncodingCase {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    int line;
};

// gtest prints a parameter through a `PrintTo` found by argument-dependent lookup, so failures
// show the row's name rather than its raw bytes.
void PrintTo(const EncodingCase& encodingCase, std::ostream* out) { *out << encodingCase.name; }

class Encoding : public testing::TestWithParam<EncodingCase> {};

// Both fields are compared, so a right encoding reported at the wrong line still fails.
TEST_P(Encoding, IsToldWithItsLine) {
    const EncodingCheck check = checkEncoding(GetParam().bytes);
    EXPECT_EQ(check.encoding, GetParam().encoding);
    EXPECT_EQ(check.line, GetParam().line);
}

using enum TextEncoding;

const EncodingCase encodingCases[] = {
    {"CodePage932", ";コメント\r\n" + cp932Title + "\r\nファイル,表.dat\r\n", codePage932, 0},
    {"Empty", "", codePage932, 0},
    {"AsciiOnly", "; only ascii\r\n", codePage932, 0},
    {"HalfWidthKatakana", "キャプション,ｷｬﾝｾﾙ\r\n", codePage932, 0},
    // Two half-width katakana that happen to form a UTF-8 sequence (C3 BD).
    {"HalfWidthPairThatLooksLikeUtf8", "; \xC3\xBD\r\n", codePage932, 0},
    {"Utf8", ";comment\r\n;more\n" + utf8Title + "\r\n", utf8WithoutBom, 3},
    {"Utf8WithBom", "\xEF\xBB\xBF" + utf8Title + "\r\n", utf8WithBom, 1},
    {"BomOnCodePage932", "\xEF\xBB\xBF" + cp932Title + "\r\n", bomOnCodePage932, 1},
    {"Utf16LittleEndianWithMark", "\xFF\xFE;\0a\0\r\0\n\0"s, utf16, 1},
    {"Utf16BigEndianWithMark", "\xFE\xFF\0;\0a"s, utf16, 1},
    {"Utf16WithoutMark", ";\0a\0b\0\r\0\n\0"s, utf16, 1},
    {"LeadByteBeforeLineBreak", "a\r\nb\x82\r\nc", notCodePage932, 2},
    {"LeadByteAtTheEnd", "a\nb\n\x82", notCodePage932, 3},
    {"UndefinedSingleByte", "a\r\r\xFD", notCodePage932, 3},
    {"UnassignedLeadByte", "a\n\x85\x40", notCodePage932, 2},
    {"CrLfCountsOnce", "a\r\n\r\nb\xA0", notCodePage932, 3},
};

INSTANTIATE_TEST_SUITE_P(Table, Encoding, testing::ValuesIn(encodingCases), caseName<EncodingCase>);

TEST(CtrlZ, HidesTextAfterItOnItsLine) {
    EXPECT_EQ(lineOfTextHiddenByCtrlZ("a\r\nb\x1A\r\nファイル,x\r\n"), 2);
    // A Ctrl-Z at the end, as old editors write it, hides nothing.
    EXPECT_EQ(lineOfTextHiddenByCtrlZ("a\r\nb\r\n\x1A"), 0);
    // A text without any Ctrl-Z gives 0, the same answer as a harmless trailing one.
    EXPECT_EQ(lineOfTextHiddenByCtrlZ("a\r\n"), 0);
}

// One row of the line table: the line, the look `lookOfLine` should give it, and the key it
// resembles, `none` when it resembles no key.
struct LookCase {
    const char* name;
    std::string line;
    LineLook look;
    SettingsKey key;
};

void PrintTo(const LookCase& lookCase, std::ostream* out) { *out << lookCase.name; }

class LineLooks : public testing::TestWithParam<LookCase> {};

TEST_P(LineLooks, AreNamedWithTheKeyTheyResemble) {
    const LineLookCheck check = lookOfLine(GetParam().line);
    EXPECT_EQ(check.look, GetParam().look);
    EXPECT_EQ(check.key, GetParam().key);
}

using enum LineLook;
using enum SettingsKey;

// Rows fix the precedence among faults. "LeadingSpaceAndFullWidthComma" expects `leadingSpace`, so
// a leading space outranks the comma. "LongerNameWins" expects `executableName` although the text
// also contains the file key. "UnknownKeyLikeText" has a key's shape but resembles no key, so it
// is `unknown`.
const LookCase lookCases[] = {
    {"Empty", "", ignoredAsIntended, none},
    {"Comment", ";ファイル,a.dat", ignoredAsIntended, none},
    {"IndentedComment", "  ;x", ignoredAsIntended, none},
    {"SpacesOnly", " \t", ignoredAsIntended, none},
    {"LeadingSpace", " ファイル,a.dat", leadingSpace, file},
    {"LeadingTab", "\tタイトル,x", leadingSpace, title},
    {"LeadingFullWidthSpace", "　社名,x", leadingSpace, company},
    {"LeadingSpaceAndFullWidthComma", " ファイル，a.dat", leadingSpace, file},
    {"FullWidthComma", "ファイル，a.dat", fullWidthComma, file},
    {"IdeographicComma", "キャプション、x", fullWidthComma, caption},
    {"KeyWithoutComma", "タイトル", keyWithoutComma, title},
    {"KeyFollowedByText", "実行ファイルVelk.exe", keyWithoutComma, executableName},
    {"KeyFollowedByColon", "ファイル:a.dat", keyWithoutComma, file},
    {"LongerNameWins", "実行ファイル a.exe", keyWithoutComma, executableName},
    {"MisspeltLongKey", "キャプシャン,x", misspeltKey, caption},
    {"MisspeltShortKey", "会社名,x", misspeltKey, company},
    {"MisspeltFileKey", "フアイル,a.dat", misspeltKey, file},
    {"HalfWidthKatakanaKey", "ﾌｧｲﾙ,a.dat", misspeltKey, file},
    {"HalfWidthKatakanaExecutableKey", "実行ﾌｧｲﾙ,a.exe", misspeltKey, executableName},
    {"UnknownText", "version 1.1", unknown, none},
    {"UnknownKeyLikeText", "バージョン,1.1", unknown, none},
    {"NulEndsTheLine", "\0ファイル,a"s, ignoredAsIntended, none},
};

INSTANTIATE_TEST_SUITE_P(Table, LineLooks, testing::ValuesIn(lookCases), caseName<LookCase>);

TEST(SourceNames, WildcardsAndNearMisses) {
    EXPECT_TRUE(hasWildcard("*.pak"));
    EXPECT_TRUE(hasWildcard("a?.dat"));
    EXPECT_FALSE(hasWildcard("表.dat"));
    // The nearest listed name is chosen over the shorter one, letter case alone still counts as a
    // match, and an unrelated list yields an empty string.
    EXPECT_EQ(closestName("bgm_v21.pak", {"readme.txt", "bgm_v2.1.pak", "bgm.pak"}), "bgm_v2.1.pak");
    EXPECT_EQ(closestName("BGM.PAK", {"bgm.pak"}), "bgm.pak");
    EXPECT_EQ(closestName("harbor.dat", {"lighthouse.pak"}), "");
}

// A backslash separates registry keys; the trail byte 0x5C of ソ and 表 is
// none.
TEST(KeyParts, AStrayBackslashOrSoftwareIsNamed) {
    // Only a leading, trailing or doubled backslash, or a SOFTWARE prefix in either case followed
    // by a backslash, is flagged; "SOFTWARE" on its own and the empty string pass.
    const std::pair<const char*, KeyPartProblem> cases[] = {
        {"ハーバーライト", KeyPartProblem::none},
        {"Harbor\\Light", KeyPartProblem::none},  // a subkey: some installers write one
        {"ソ", KeyPartProblem::none},
        {"表", KeyPartProblem::none},
        {"", KeyPartProblem::none},
        {"Harbor\\", KeyPartProblem::trailingBackslash},
        {"表\\", KeyPartProblem::trailingBackslash},
        {"Harbor\\\\Light", KeyPartProblem::doubledBackslash},
        {"\\Harbor", KeyPartProblem::doubledBackslash},
        {"SOFTWARE\\Harbor", KeyPartProblem::software},
        {"software\\Harbor", KeyPartProblem::software},
        {"SOFTWARE", KeyPartProblem::none},
    };
    for (const auto& [value, problem] : cases) {
        // Streaming the value names the failing input, since one loop runs every case.
        EXPECT_EQ(keyPartProblemOf(value), problem) << value;
    }
}

TEST(Lines, CountBreaksAsTheProgramDoes) {
    const std::string text = "a\r\nb\rc\nd\n\re";
    EXPECT_EQ(lineOfOffset(text, 0), 1);
    EXPECT_EQ(lineOfOffset(text, 3), 2);  // b, after CR LF
    EXPECT_EQ(lineOfOffset(text, 5), 3);  // c, after a lone CR
    EXPECT_EQ(lineOfOffset(text, 7), 4);  // d
    EXPECT_EQ(lineOfOffset(text, 10), 6);  // e, after LF then CR: an empty line between
}

TEST(Report, FormatAndExitCode) {
    EXPECT_EQ(formatFinding({Severity::error, L"patch.inf", 12, L"x"}), L"patch.inf:12: エラー: x。");
    EXPECT_EQ(formatFinding({Severity::warning, L"a.dat", 0, L"y"}), L"a.dat: 警告: y。");
    // A text closed already keeps its one full stop.
    EXPECT_EQ(formatFinding({Severity::note, L"a.dat", 0, L"z。"}), L"a.dat: メモ: z。");
    EXPECT_EQ(formatFinding({Severity::note, L"a.dat", 0, L""}), L"a.dat: メモ: 。");
    // A name code page 932 lacks, as it is.
    EXPECT_EQ(formatFinding({Severity::warning, L"caf\u00E9.txt", 0, L"y"}), L"caf\u00E9.txt: 警告: y。");
    // The exit code follows the worst severity: none or notes give 0, any warning 1, any error 2.
    EXPECT_EQ(exitCodeOf({}), 0);
    EXPECT_EQ(exitCodeOf({{Severity::note, L"a", 0, L""}}), 0);
    EXPECT_EQ(exitCodeOf({{Severity::warning, L"a", 0, L""}, {Severity::note, L"a", 0, L""}}), 1);
    EXPECT_EQ(exitCodeOf({{Severity::warning, L"a", 0, L""}, {Severity::error, L"a", 0, L""}}), 2);
}

}  // namespace

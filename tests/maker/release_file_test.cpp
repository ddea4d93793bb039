// The release file as patch-make reads it: "key,value" lines in UTF-8, and
// each slip stopped at its line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "maker/release_file.h"
#include "tests/support/case_name.h"

namespace {

// A u8 literal is char8_t in C++20, so its bytes are passed on as char to give the reader the raw
// UTF-8 it would find in a file.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The sample covers each accepted form at once: a leading byte-order mark, a comment line, a blank
// line, spaces and a tab around key and value, an indented comment and CR LF endings.
TEST(ReleaseFile, ReadsTheSampleWithCommentsBlankLinesAndTrimming) {
    const ReleaseFile file = readReleaseFile(utf8(u8"\uFEFF; Harborlight 1.1 の修正パッチ\r\n"
                                                  u8"settings,settings.txt\r\n"
                                                  u8"\r\n"
                                                  u8"  name ,\tupdate  \r\n"
                                                  u8"   ; indented comment\r\n"
                                                  u8"company,ハーバーライト\r\n"
                                                  u8"copyright,Copyright (C) 2025, ハーバーライト\r\n"
                                                  u8"output,release"));
    // ASSERT, not EXPECT, so a refused file stops here before values.at() throws on a missing key.
    ASSERT_EQ(file.problem, L"");
    ASSERT_EQ(file.values.size(), 5u);
    EXPECT_EQ(file.values.at(L"settings").text, L"settings.txt");
    EXPECT_EQ(file.values.at(L"settings").line, 2);
    EXPECT_EQ(file.values.at(L"name").text, L"update");
    EXPECT_EQ(file.values.at(L"name").line, 4);
    EXPECT_EQ(file.values.at(L"company").text, L"ハーバーライト");
    // Only the first comma separates: a value may hold more.
    EXPECT_EQ(file.values.at(L"copyright").text, L"Copyright (C) 2025, ハーバーライト");
    EXPECT_EQ(file.values.at(L"output").text, L"release");
    EXPECT_EQ(file.values.at(L"output").line, 8);
}

// CR is dropped before the value is taken, and a blank line counts as a line under both endings.
TEST(ReleaseFile, LfAndCrLfGiveTheSameLines) {
    const ReleaseFile lf = readReleaseFile("name,a\n\nversion,1.0\n");
    const ReleaseFile crLf = readReleaseFile("name,a\r\n\r\nversion,1.0\r\n");
    ASSERT_EQ(lf.problem, L"");
    ASSERT_EQ(crLf.problem, L"");
    EXPECT_EQ(lf.values.at(L"version").line, 3);
    EXPECT_EQ(crLf.values.at(L"version").line, 3);
    EXPECT_EQ(crLf.values.at(L"name").text, L"a");
}

TEST(ReleaseFile, SigningKeysAreAccepted) {
    const ReleaseFile file =
        readReleaseFile("sign-pkcs12,k.pfx\nsign-password-file,p.txt\nsign-timestamp-url,http://t.example\n");
    EXPECT_EQ(file.problem, L"");
    EXPECT_EQ(file.values.size(), 3u);
}

// Each row gives the bytes fed to the reader, the line the reader must stop at and the exact
// message it must give.
struct StoppedCase {
    const char* name;
    std::string bytes;
    int line;
    std::wstring problem;
};

// gtest prints a parameter through this overload, so a failure shows the row's name rather than
// its raw bytes.
void PrintTo(const StoppedCase& row, std::ostream* out) { *out << row.name; }

class Stopped : public testing::TestWithParam<StoppedCase> {};

TEST_P(Stopped, AtItsLine) {
    const ReleaseFile file = readReleaseFile(GetParam().bytes);
    EXPECT_EQ(file.errorLine, GetParam().line);
    EXPECT_EQ(file.problem, GetParam().problem);
    // A stopped file keeps no values at all, not the ones read before its slip.
    EXPECT_TRUE(file.values.empty());
}

const std::wstring emptyRelease =
    L"リリース ファイルに「キー,値」の行が一つもありません。少なくとも出力フォルダを書いてください (例: output,release)。";

INSTANTIATE_TEST_SUITE_P(
    ReleaseFile, Stopped,
    testing::Values(
        StoppedCase{"UnknownKey", "name,a\r\n; c\r\nicons,a.png\r\n", 3,
                    L"「icons」というキーはありません。settings, icon, files, name, version, product-version, "
                    L"description, product-name, company, copyright, output, sign-pkcs12, sign-password-file, "
                    L"sign-timestamp-url のどれかを書いてください。"},
        StoppedCase{"KeyTwice", "name,a\n\nversion,1\nname,b\n", 4,
                    L"「name」は 1 行目にもあります。どちらか一方にしてください。"},
        StoppedCase{"MissingComma", "name,a\noutput release\n", 2,
                    L"「output release」にコンマがありません。「キー,値」の形で書いてください (例: name,update)。"},
        StoppedCase{"EmptyValue", "name,a\ncompany,  \n", 2,
                    L"「company」の値がありません。値を書くか、この行を消してください。"},
        StoppedCase{"KeyNotTrimmedAwayIntoAnother", "na me,a\n", 1,
                    L"「na me」というキーはありません。settings, icon, files, name, version, product-version, "
                    L"description, product-name, company, copyright, output, sign-pkcs12, sign-password-file, "
                    L"sign-timestamp-url のどれかを書いてください。"},
        StoppedCase{"Empty", "", 1, emptyRelease},
        StoppedCase{"CommentsAndBlankLinesOnly", "; Harborlight\r\n\r\n  ; 1.1\r\n", 1, emptyRelease},
        StoppedCase{"NotUtf8", "name,a\r\ncompany,\x83\x6E\x81\x5B\r\n", 2,
                    L"UTF-8 ではないバイトがあります。リリース ファイルは UTF-8 で保存してください。"},
        // Notepad's "UTF-16 LE", with its mark and without: named as the
        // settings text's same slip is.
        StoppedCase{"Utf16WithItsMark", std::string("\xFF\xFEn\0a\0m\0e\0,\0a\0\r\0\n\0", 18), 1,
                    L"UTF-16 で保存されています。リリース ファイルは UTF-8 で保存し直してください。"},
        StoppedCase{"Utf16WithoutAMark", std::string("n\0a\0m\0e\0,\0a\0", 12), 1,
                    L"UTF-16 で保存されています。リリース ファイルは UTF-8 で保存し直してください。"}),
    caseName<StoppedCase>);

}  // namespace

// The version resource's bytes laid out as Windows reads them, and the rules
// of its numbers, texts and the program's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "maker/version_resource.h"
#include "tests/support/case_name.h"

namespace {

// Reads a little-endian 16-bit value; bytes 0x34, 0x00 give 52. at() throws past the end, so a
// wrong length fails the test instead of reading outside the buffer.
std::uint16_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// Low word first, then the high word shifted up 16 bits.
std::uint32_t dword(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return word(bytes, at) | (static_cast<std::uint32_t>(word(bytes, at + 2)) << 16);
}

// A node's header is three 16-bit words (total length, value length, type), so its UTF-16 key
// starts at offset 6 and runs to a zero word.
std::wstring keyAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::wstring key;
    for (std::size_t i = at + 6; word(bytes, i) != 0; i += 2) {
        key += static_cast<wchar_t>(word(bytes, i));
    }
    return key;
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// Where a node's value starts: after its header and key, on a 32-bit boundary.
std::size_t valueAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // For the root key VS_VERSION_INFO (15 characters) this is 6 + 16 × 2 = 38, rounded to 40.
    return aligned(at + 6 + (keyAt(bytes, at).size() + 1) * 2);
}

// A child as read from its header: its offset, its three header words and its key.
struct Node {
    std::size_t at;
    std::uint16_t length;
    std::uint16_t valueLength;
    std::uint16_t type;
    std::wstring key;
};

// The children of the node at `at`, whose value takes `valueBytes` bytes.
std::vector<Node> childrenOf(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t valueBytes) {
    // The caller gives the value's size in bytes, because a node's value length is not always
    // counted in bytes.
    std::vector<Node> children;
    // A node's first word is its whole length, children included, so its children end there.
    const std::size_t end = at + word(bytes, at);
    // Each child begins on a 4-byte boundary after the parent's value, and each next one after the
    // previous child's length.
    for (std::size_t child = aligned(valueAt(bytes, at) + valueBytes); child < end;
         child = aligned(child + word(bytes, child))) {
        children.push_back({child, word(bytes, child), word(bytes, child + 2), word(bytes, child + 4),
                            keyAt(bytes, child)});
    }
    return children;
}

TEST(VersionResource, IsTheTreeWindowsReads) {
    VersionFields fields;
    fields.fileVersion = {1, 2, 3, 65535};
    fields.productVersion = {7, 0, 0, 1};
    fields.companyName = L"ハーバーライト";
    fields.fileDescription = L"Harborlight 1.1 修正ファイル更新プログラム";
    fields.fileVersionText = L"1.2.3.65535";
    fields.internalName = L"update";
    fields.legalCopyright = L"Copyright (C) 2025 ハーバーライト";
    fields.originalFilename = L"update.exe";
    fields.productName = L"Harborlight";
    fields.productVersionText = L"7.0.0.1";
    const std::vector<std::uint8_t> bytes = versionResourceBytes(fields);

    // The root's length must cover the whole buffer, no more and no less.
    ASSERT_EQ(word(bytes, 0), bytes.size());
    EXPECT_EQ(keyAt(bytes, 0), L"VS_VERSION_INFO");
    // The fixed part is the 52-byte VS_FIXEDFILEINFO.
    EXPECT_EQ(word(bytes, 2), 52);  // the fixed part
    // Type 0: the root's value is binary.
    EXPECT_EQ(word(bytes, 4), 0);
    const std::size_t fixed = valueAt(bytes, 0);
    EXPECT_EQ(fixed % 4, 0u);
    // From here the fields of VS_FIXEDFILEINFO are checked at their offsets: signature, structure
    // version, file version, product version, flags mask, then OS and file type.
    EXPECT_EQ(dword(bytes, fixed), 0xFEEF04BDu);
    EXPECT_EQ(dword(bytes, fixed + 4), 0x00010000u);
    EXPECT_EQ(dword(bytes, fixed + 8), 0x00010002u);
    // The low half of the file version: 3 shifted up 16 bits, plus 65535, gives 0x0003FFFF.
    EXPECT_EQ(dword(bytes, fixed + 12), 0x0003FFFFu);
    EXPECT_EQ(dword(bytes, fixed + 16), 0x00070000u);
    EXPECT_EQ(dword(bytes, fixed + 20), 0x00000001u);
    EXPECT_EQ(dword(bytes, fixed + 24), 0x3Fu);
    EXPECT_EQ(dword(bytes, fixed + 32), 0x00040004u);
    EXPECT_EQ(dword(bytes, fixed + 36), 1u);

    // 52, since the root's value is the fixed part that precedes its children.
    const std::vector<Node> blocks = childrenOf(bytes, 0, 52);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].key, L"StringFileInfo");
    EXPECT_EQ(blocks[0].type, 1);
    EXPECT_EQ(blocks[1].key, L"VarFileInfo");
    // VarFileInfo ends exactly where the buffer does, so no bytes trail the tree.
    EXPECT_EQ(blocks[1].at + blocks[1].length, bytes.size());

    const std::vector<Node> tables = childrenOf(bytes, blocks[0].at, 0);
    ASSERT_EQ(tables.size(), 1u);
    // Language 0x0411 (Japanese) and code page 0x04B0 (1200, Unicode), the same pair the
    // Translation value holds.
    EXPECT_EQ(tables[0].key, L"041104B0");
    const std::vector<Node> strings = childrenOf(bytes, tables[0].at, 0);
    // The order in which the strings must appear, one after another.
    const std::pair<std::wstring, std::wstring> expected[] = {
        {L"CompanyName", fields.companyName},         {L"FileDescription", fields.fileDescription},
        {L"FileVersion", fields.fileVersionText},     {L"InternalName", fields.internalName},
        {L"LegalCopyright", fields.legalCopyright},   {L"OriginalFilename", fields.originalFilename},
        {L"ProductName", fields.productName},         {L"ProductVersion", fields.productVersionText},
    };
    ASSERT_EQ(strings.size(), std::size(expected));
    for (std::size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(strings[i].key, expected[i].first);
        EXPECT_EQ(strings[i].type, 1);
        // Counted in characters, with the terminator.
        EXPECT_EQ(strings[i].valueLength, expected[i].second.size() + 1);
        std::wstring text;
        for (std::size_t k = 0; k < expected[i].second.size(); ++k) {
            // Each character is one UTF-16 code unit, read from where the string's value starts.
            text += static_cast<wchar_t>(word(bytes, valueAt(bytes, strings[i].at) + 2 * k));
        }
        EXPECT_EQ(text, expected[i].second) << i;
        // The terminator counted in valueLength follows the text.
        EXPECT_EQ(word(bytes, valueAt(bytes, strings[i].at) + 2 * expected[i].second.size()), 0);
    }

    const std::vector<Node> variables = childrenOf(bytes, blocks[1].at, 0);
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables[0].key, L"Translation");
    EXPECT_EQ(variables[0].type, 0);
    // A binary value is counted in bytes: one 32-bit language and code page pair.
    EXPECT_EQ(variables[0].valueLength, 4);
    // Low word language 0x0411, high word code page 0x04B0.
    EXPECT_EQ(dword(bytes, valueAt(bytes, variables[0].at)), 0x04B00411u);
}

// Every length the resource keeps is 16 bits: with each text at its
// longest (the publisher's four at longestPropertyText, the program's name
// as long as a file name can be, the versions' texts of four 5-digit
// numbers) every length still fits and is true; one text longer than a
// length can say gives no resource at all, never one whose lengths wrapped.
TEST(VersionResource, EveryLengthFitsItsSixteenBitsOrThereIsNoResource) {
    VersionFields longest;
    for (std::wstring* text :
         {&longest.companyName, &longest.fileDescription, &longest.legalCopyright, &longest.productName}) {
        *text = std::wstring(longestPropertyText, L'表');
    }
    longest.internalName = std::wstring(255, L'表');
    longest.originalFilename = longest.internalName + L".exe";
    // Four 5-digit numbers and three stops: 23 characters each.
    longest.fileVersionText = longest.productVersionText = L"65535.65535.65535.65535";
    const std::vector<std::uint8_t> bytes = versionResourceBytes(longest);
    // The buffer is checked as non-empty first, so the reads below have bytes to read.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(word(bytes, 0), bytes.size());
    const std::vector<Node> blocks = childrenOf(bytes, 0, 52);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].at + blocks[1].length, bytes.size());

    VersionFields tooLong;
    // 40000 characters take 80000 bytes, more than the 65535 a 16-bit length can say.
    tooLong.fileDescription = std::wstring(40000, L'表');
    EXPECT_TRUE(versionResourceBytes(tooLong).empty());
}

struct NumbersCase {
    const char* name;
    std::wstring text;
    bool valid;
    VersionNumbers numbers;
};

void PrintTo(const NumbersCase& row, std::ostream* out) { *out << row.name; }

class Numbers : public testing::TestWithParam<NumbersCase> {};

TEST_P(Numbers, AreOneToFourFrom0To65535) {
    // Starting at 9 shows that parts left out are set to 0, not left as they were.
    VersionNumbers numbers{9, 9, 9, 9};
    EXPECT_EQ(versionNumbersFrom(GetParam().text, numbers), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(numbers, GetParam().numbers);
    }
}

// Leading zeros are accepted (007 gives 7); 65536 is one more than 16 bits hold; a 20-digit number
// must be refused, not wrapped; a sign, a space, a letter, an empty part and a full-width digit
// are each refused.
INSTANTIATE_TEST_SUITE_P(VersionResource, Numbers,
                         testing::Values(NumbersCase{"One", L"1", true, {1, 0, 0, 0}},
                                         NumbersCase{"Two", L"1.2", true, {1, 2, 0, 0}},
                                         NumbersCase{"Four", L"1.1.0.0", true, {1, 1, 0, 0}},
                                         NumbersCase{"LargestAndLeadingZeros", L"65535.007.0.0", true, {65535, 7, 0, 0}},
                                         NumbersCase{"Five", L"1.2.3.4.5", false, {}},
                                         NumbersCase{"TooLarge", L"1.65536", false, {}},
                                         NumbersCase{"FarTooLarge", L"99999999999999999999", false, {}},
                                         NumbersCase{"Empty", L"", false, {}},
                                         NumbersCase{"TrailingStop", L"1.2.", false, {}},
                                         NumbersCase{"EmptyPart", L"1..2", false, {}},
                                         NumbersCase{"Sign", L"-1", false, {}},
                                         NumbersCase{"Letter", L"1.0a", false, {}},
                                         NumbersCase{"Space", L"1. 0", false, {}},
                                         NumbersCase{"FullWidthDigit", L"１.0", false, {}}),
                         caseName<NumbersCase>);

// Empty text is accepted; CR, LF, tab and 0x1F are refused as control characters.
TEST(VersionResource, PropertyTextsHoldNoControlCharacter) {
    EXPECT_TRUE(isPropertyText(L"Copyright (C) 2025 ハーバーライト"));
    EXPECT_TRUE(isPropertyText(L""));
    EXPECT_FALSE(isPropertyText(L"two\r\nlines"));
    EXPECT_FALSE(isPropertyText(L"tab\there"));
    EXPECT_FALSE(isPropertyText(std::wstring(L"a\x1F")));
}

struct NameCase {
    const char* name;
    std::wstring given;
    const wchar_t* programName;  // nullptr: refused
};

void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class ProgramName : public testing::TestWithParam<NameCase> {};

TEST_P(ProgramName, IsAPlainFileName) {
    // The out-parameter starts as a sentinel, so a refused name is seen to leave it untouched.
    std::wstring name = L"unchanged";
    const bool valid = programNameFrom(GetParam().given, name);
    EXPECT_EQ(valid, GetParam().programName != nullptr);
    EXPECT_EQ(name, valid ? GetParam().programName : L"unchanged");
}

// A trailing ".exe" is dropped in any case, and an inner stop is kept; ".exe" alone leaves nothing
// and is refused, and "update .exe" is refused for the space left at its end; folders, drive
// colons, the characters *?"<>| and control characters are refused, as is a leading or trailing
// stop or space.
INSTANTIATE_TEST_SUITE_P(VersionResource, ProgramName,
                         testing::Values(NameCase{"Plain", L"update", L"update"},
                                         NameCase{"ExeDropped", L"update.exe", L"update"},
                                         NameCase{"ExeInCapitalsDropped", L"Update.EXE", L"Update"},
                                         NameCase{"InnerStopKept", L"update.v2", L"update.v2"},
                                         NameCase{"Japanese", L"修正パッチ", L"修正パッチ"},
                                         NameCase{"OnlyExe", L".exe", nullptr},
                                         NameCase{"Empty", L"", nullptr},
                                         NameCase{"Folder", L"bin\\update", nullptr},
                                         NameCase{"Slash", L"bin/update", nullptr},
                                         NameCase{"Colon", L"c:update", nullptr},
                                         NameCase{"Star", L"up*", nullptr},
                                         NameCase{"Question", L"up?", nullptr},
                                         NameCase{"Quote", L"up\"", nullptr},
                                         NameCase{"Angles", L"<up>", nullptr},
                                         NameCase{"Bar", L"up|date", nullptr},
                                         NameCase{"ControlCharacter", L"up\tdate", nullptr},
                                         NameCase{"LeadingStop", L".update", nullptr},
                                         NameCase{"LeadingSpace", L" update", nullptr},
                                         NameCase{"TrailingStop", L"update.", nullptr},
                                         NameCase{"TrailingSpace", L"update ", nullptr},
                                         NameCase{"TrailingSpaceBeforeExe", L"update .exe", nullptr}),
                         caseName<NameCase>);

}  // namespace

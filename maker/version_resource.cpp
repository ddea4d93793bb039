/*
 * Builds the bytes of a module's version resource and checks the texts and numbers meant for it.
 * versionResourceBytes assembles a tree of Node objects: a root holding the fixed numeric part, a
 * string table of eight texts under StringFileInfo, and a Translation entry under VarFileInfo.
 * Each Node is turned into little-endian bytes when it is added to its parent, so a child must be
 * complete before add. A node whose lengths outgrow 16 bits yields empty bytes, and that makes
 * every ancestor empty too.
 */
#include "maker/version_resource.h"

namespace {

// One node of the resource's tree: its length, its value's length, its type
// (0 binary, 1 text), its key, then its value and its children, each on a
// 32-bit boundary.
class Node {
public:
    // The largest length a 16-bit length field can hold.
    static constexpr std::size_t mostLength = 0xFFFF;

    Node(const std::wstring& key, std::uint16_t type) : key_(key), type_(type) {}

    void binaryValue(const std::vector<std::uint8_t>& bytes) {
        value_ = bytes;
        // For a binary value the length is counted in bytes.
        valueLength_ = bytes.size();
    }
    void textValue(const std::wstring& text) {
        value_.clear();
        // Stored as UTF-16 little-endian, low byte first, with a two-byte terminator.
        for (const wchar_t unit : text) {
            value_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            value_.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
        }
        value_.push_back(0);
        value_.push_back(0);
        valueLength_ = text.size() + 1;  // in characters, with the terminator
    }
    // The child is turned into bytes now, so later changes to it are not seen.
    void add(const Node& child) { children_.push_back(child.bytes()); }

    // Empty when a length does not fit its 16 bits.
    std::vector<std::uint8_t> bytes() const {
        // Six header bytes are reserved and filled in last, once the total length is known.
        // Example: the key Translation (11 units plus the terminator) gives 6 + 24 = 30 bytes,
        // padded to 32 before the value.
        std::vector<std::uint8_t> out(6, 0);
        for (const wchar_t unit : key_) {
            out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            out.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
        }
        out.push_back(0);
        out.push_back(0);
        pad(out);
        out.insert(out.end(), value_.begin(), value_.end());
        for (const std::vector<std::uint8_t>& child : children_) {
            if (child.empty()) {
                return {};
            }
            pad(out);
            out.insert(out.end(), child.begin(), child.end());
        }
        // The total covers the header, key, value and all children, with no padding after the last
        // part.
        if (out.size() > mostLength || valueLength_ > mostLength) {
            return {};
        }
        put16(out, 0, static_cast<std::uint16_t>(out.size()));
        put16(out, 2, static_cast<std::uint16_t>(valueLength_));
        put16(out, 4, type_);
        return out;
    }

private:
    static void pad(std::vector<std::uint8_t>& out) {
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
    static void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
        out[at] = static_cast<std::uint8_t>(value & 0xFF);
        out[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    std::wstring key_;
    std::uint16_t type_;
    std::size_t valueLength_ = 0;
    std::vector<std::uint8_t> value_;
    std::vector<std::vector<std::uint8_t>> children_;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

std::uint32_t high(const VersionNumbers& numbers) { return (std::uint32_t{numbers[0]} << 16) | numbers[1]; }
std::uint32_t low(const VersionNumbers& numbers) { return (std::uint32_t{numbers[2]} << 16) | numbers[3]; }

// The fixed part, as resources/version.rc declares it.
std::vector<std::uint8_t> fixedPart(const VersionFields& fields) {
    std::vector<std::uint8_t> out;
    put32(out, 0xFEEF04BD);  // the signature
    put32(out, 0x00010000);  // the structure's version
    put32(out, high(fields.fileVersion));
    put32(out, low(fields.fileVersion));
    put32(out, high(fields.productVersion));
    put32(out, low(fields.productVersion));
    put32(out, 0x3F);        // VS_FFI_FILEFLAGSMASK
    put32(out, 0);           // no flags
    put32(out, 0x00040004);  // VOS_NT_WINDOWS32
    put32(out, 1);           // VFT_APP
    put32(out, 0);           // VFT2_UNKNOWN
    put32(out, 0);           // no date
    put32(out, 0);
    return out;
}

}  // namespace

std::vector<std::uint8_t> versionResourceBytes(const VersionFields& fields) {
    Node root(L"VS_VERSION_INFO", 0);
    root.binaryValue(fixedPart(fields));

    Node table(L"041104B0", 1);
    const std::pair<const wchar_t*, const std::wstring*> texts[] = {
        {L"CompanyName", &fields.companyName},           {L"FileDescription", &fields.fileDescription},
        {L"FileVersion", &fields.fileVersionText},       {L"InternalName", &fields.internalName},
        {L"LegalCopyright", &fields.legalCopyright},     {L"OriginalFilename", &fields.originalFilename},
        {L"ProductName", &fields.productName},           {L"ProductVersion", &fields.productVersionText},
    };
    for (const auto& [key, text] : texts) {
        Node value(key, 1);
        value.textValue(*text);
        table.add(value);
    }
    Node strings(L"StringFileInfo", 1);
    strings.add(table);
    root.add(strings);

    Node translation(L"Translation", 0);
    translation.binaryValue({0x11, 0x04, 0xB0, 0x04});  // Japanese, UTF-16
    Node variables(L"VarFileInfo", 1);
    variables.add(translation);
    root.add(variables);
    // Empty when any part of the tree was too long.
    return root.bytes();
}

// Accepts one to four numbers from 0 to 65535, separated by single dots, and numbers not written
// stay 0, so "1.1" gives 1.1.0.0. A leading, trailing or double dot, a fifth number or any other
// character fails, and numbers is then left unchanged.
bool versionNumbersFrom(const std::wstring& text, VersionNumbers& numbers) {
    VersionNumbers read{};
    std::size_t count = 0;
    std::size_t at = 0;
    for (;;) {
        if (count == read.size() || at >= text.size() || text[at] < L'0' || text[at] > L'9') {
            return false;
        }
        unsigned long value = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
            value = value * 10 + static_cast<unsigned long>(text[at] - L'0');
            // Checked after each digit, so a long run of digits fails as soon as it passes 65535;
            // leading zeros are accepted.
            if (value > 65535) {
                return false;
            }
            ++at;
        }
        read[count++] = static_cast<std::uint16_t>(value);
        if (at == text.size()) {
            numbers = read;
            return true;
        }
        if (text[at] != L'.') {
            return false;
        }
        ++at;
    }
}

bool isPropertyText(const std::wstring& text) {
    for (const wchar_t unit : text) {
        // Only units below 0x20, such as tab, CR and LF, are refused.
        if (unit < 0x20) {
            return false;
        }
    }
    return true;
}

// A trailing .exe in any case is removed first, so "Update.EXE" gives "Update". name is set only
// if the rest is non-empty, one line, free of the characters Windows forbids in file names, and
// without a leading or trailing dot or space.
bool programNameFrom(const std::wstring& given, std::wstring& name) {
    std::wstring result = given;
    if (result.size() >= 4) {
        std::wstring extension = result.substr(result.size() - 4);
        for (wchar_t& unit : extension) {
            unit = unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit + 32) : unit;
        }
        if (extension == L".exe") {
            result.resize(result.size() - 4);
        }
    }
    if (result.empty() || !isPropertyText(result) || result.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos ||
        result.front() == L'.' || result.front() == L' ' || result.back() == L'.' || result.back() == L' ') {
        return false;
    }
    name = result;
    return true;
}

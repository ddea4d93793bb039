/*
 * Parses a release file of UTF-8 lines holding key,value pairs whose keys are the command line's
 * option names. readReleaseFile rejects UTF-16 and non-UTF-8 input, drops a leading byte-order
 * mark, skips blank and ';' lines, and collects each value with the line it came from. The first
 * problem ends the reading and comes back as a ReleaseFile that holds only that line and a
 * message, built by stopped.
 */
#include "maker/release_file.h"

#include "settings/text_encoding.h"

namespace {

// The keys, as the command line's options name them.
constexpr const wchar_t* releaseKeys[] = {
    L"settings",    L"icon",      L"files",     L"name",   L"version",     L"product-version",    L"description",
    L"product-name", L"company", L"copyright", L"output", L"sign-pkcs12", L"sign-password-file", L"sign-timestamp-url",
};

// Only spaces and tabs are removed, and text made of nothing but those becomes empty: " a b\t"
// gives "a b".
std::wstring trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) {
        return std::wstring();
    }
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// A result with no values, carrying only the line to point the user at and the message.
ReleaseFile stopped(int line, const std::wstring& problem) {
    ReleaseFile file;
    file.errorLine = line;
    file.problem = problem;
    return file;
}

// Builds the decimal digits from the last one forward: 12 gives "2", then "12". The do loop makes
// 0 give "0".
std::wstring lineNumber(int line) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + line % 10));
        line /= 10;
    } while (line > 0);
    return digits;
}

}  // namespace

// Exact, case-sensitive match against releaseKeys.
bool isReleaseKey(const std::wstring& key) {
    for (const wchar_t* known : releaseKeys) {
        if (key == known) {
            return true;
        }
    }
    return false;
}

ReleaseFile readReleaseFile(const std::string& bytes) {
    // The same word the settings text gets for the same slip.
    if (checkEncoding(bytes).encoding == TextEncoding::utf16) {
        return stopped(1, L"UTF-16 で保存されています。リリース ファイルは UTF-8 で保存し直してください。");
    }
    // The UTF-8 byte-order mark is dropped so that it does not stick to the first key.
    const std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    std::wstring wide;
    // The error names the line holding the first byte that is not UTF-8.
    if (!wideFromUtf8(text, wide)) {
        return stopped(lineOfOffset(text, firstNonUtf8Offset(text)),
                       L"UTF-8 ではないバイトがあります。リリース ファイルは UTF-8 で保存してください。");
    }
    ReleaseFile file;
    int line = 0;
    // The start == 0 case lets an empty file run once, reach the break below and end with the
    // no-lines error. A CRLF pair ends one line, and a lone CR or LF each end one.
    for (std::size_t start = 0; start < wide.size() || start == 0;) {
        ++line;
        std::size_t end = wide.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) {
            end = wide.size();
        }
        const std::wstring content = trimmed(wide.substr(start, end - start));
        // At end == size the compare matches nothing, so start moves past the end on the last
        // line.
        start = end + (wide.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
        if (content.empty() || content[0] == L';') {
            if (end >= wide.size()) {
                break;
            }
            continue;
        }
        // Only the first comma splits, so a value may hold commas: "output, a,b" gives the key
        // output and the value "a,b".
        const std::size_t comma = content.find(L',');
        if (comma == std::wstring::npos) {
            return stopped(line, L"「" + content +
                                     L"」にコンマがありません。「キー,値」の形で書いてください (例: name,update)。");
        }
        const std::wstring key = trimmed(content.substr(0, comma));
        const std::wstring value = trimmed(content.substr(comma + 1));
        if (!isReleaseKey(key)) {
            return stopped(line, L"「" + key +
                                     L"」というキーはありません。settings, icon, files, name, version, product-version, "
                                     L"description, product-name, company, copyright, output, sign-pkcs12, "
                                     L"sign-password-file, sign-timestamp-url のどれかを書いてください。");
        }
        // A key may appear only once, and the message gives the line of its earlier use.
        const auto earlier = file.values.find(key);
        if (earlier != file.values.end()) {
            return stopped(line, L"「" + key + L"」は " + lineNumber(earlier->second.line) +
                                     L" 行目にもあります。どちらか一方にしてください。");
        }
        if (value.empty()) {
            return stopped(line, L"「" + key + L"」の値がありません。値を書くか、この行を消してください。");
        }
        file.values[key] = {value, line};
        if (end >= wide.size()) {
            break;
        }
    }
    if (file.values.empty()) {
        return stopped(1, L"リリース ファイルに「キー,値」の行が一つもありません。"
                          L"少なくとも出力フォルダを書いてください (例: output,release)。");
    }
    return file;
}

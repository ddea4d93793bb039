#include "maker/VersionTexts.h"

#include <windows.h>

#include "core/DllDefence.h"
#include "core/HandleOwners.h"

namespace {

// The version texts a module carries, read through the system's version.dll,
// loaded here from the system folder (never imported: it is no known DLL).
struct StubVersion {
    // Each text stays empty when the stub has no such entry or its version block cannot be read.
    std::wstring company, description, copyright, productName, fileVersion, productVersion;
    VersionNumbers fileNumbers{1, 0, 0, 0};
    VersionNumbers productNumbers{1, 0, 0, 0};
};

// Each failure (no library, a missing function, no version block) returns the defaults at once, so
// the caller always gets a usable value.
StubVersion versionOf(const std::wstring& path) {
    StubVersion version;
    using SizeCall = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    using InfoCall = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryCall = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
    const LoadedModule versionLibrary(loadSystemLibrary(L"version.dll"));
    const HMODULE library = versionLibrary.get();
    if (library == nullptr) {
        return version;
    }
    const auto size = reinterpret_cast<SizeCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "GetFileVersionInfoSizeW")));
    const auto info = reinterpret_cast<InfoCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "GetFileVersionInfoW")));
    const auto query = reinterpret_cast<QueryCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "VerQueryValueW")));
    if (size == nullptr || info == nullptr || query == nullptr) {
        return version;
    }
    DWORD ignored = 0;
    // A size of 0 means there is no version block to read; the second output of this call is not
    // needed here.
    const DWORD bytes = size(path.c_str(), &ignored);
    std::vector<unsigned char> block(bytes);
    if (bytes == 0 || !info(path.c_str(), 0, bytes, block.data())) {
        return version;
    }
    // Looks up one string under the same table name versionResourceBytes writes, so texts are
    // found only when the stub's string table has that name; the text is copied out of block into
    // a new string.
    const auto text = [&](const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        if (!query(block.data(), key.c_str(), &value, &length) || value == nullptr) {
            return std::wstring();
        }
        return std::wstring(static_cast<const wchar_t*>(value));
    };
    version.company = text(L"CompanyName");
    version.description = text(L"FileDescription");
    version.copyright = text(L"LegalCopyright");
    version.productName = text(L"ProductName");
    version.fileVersion = text(L"FileVersion");
    version.productVersion = text(L"ProductVersion");
    void* fixed = nullptr;
    UINT length = 0;
    // The root query returns the fixed part, and its length is checked before the structure is
    // read. Each 32-bit half holds two numbers: a dwFileVersionMS of 0x00020001 gives 2 and 1.
    if (query(block.data(), L"\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        version.fileNumbers = {HIWORD(numbers->dwFileVersionMS), LOWORD(numbers->dwFileVersionMS),
                               HIWORD(numbers->dwFileVersionLS), LOWORD(numbers->dwFileVersionLS)};
        version.productNumbers = {HIWORD(numbers->dwProductVersionMS), LOWORD(numbers->dwProductVersionMS),
                                  HIWORD(numbers->dwProductVersionLS), LOWORD(numbers->dwProductVersionLS)};
    }
    return version;
}

// Prints the error together with where it came from and returns false, so a check can end with
// return refuse(...).
bool refuse(const std::wstring& where, const std::wstring& text) {
    say(errorLine({where, text}));
    return false;
}

}  // namespace

// Returns false at the first bad entry, after printing it, and version may then be only partly
// filled; warnings gets one line for each text left as the stub's.
bool chooseVersionTexts(const Release& release, const std::wstring& stubPath, VersionFields& version,
                        std::vector<std::wstring>& warnings) {
    // The version texts: what was given, else what the stub carries.
    const StubVersion stubVersion = versionOf(stubPath);
    version.fileVersion = stubVersion.fileNumbers;
    version.fileVersionText = stubVersion.fileVersion;
    version.productVersion = stubVersion.productNumbers;
    version.productVersionText = stubVersion.productVersion;
    for (const wchar_t* key : {L"version", L"product-version"}) {
        const Given* given = release.find(key);
        VersionNumbers numbers{};
        if (given == nullptr) {
            continue;
        }
        if (!versionNumbersFrom(given->text, numbers)) {
            return refuse(given->where, L"バージョン「" + given->text +
                                            L"」が読めません。0 から 65535 までの数を 1 つから 4 つ、"
                                            L"ピリオドで区切って書いてください (例: 1.1.0.0)。");
        }
        const bool file = key == std::wstring(L"version");
        if (!file || release.find(L"product-version") == nullptr) {
            // The product's version follows the file's unless given.
            version.productVersion = numbers;
            version.productVersionText = given->text;
        }
        if (file) {
            version.fileVersion = numbers;
            version.fileVersionText = given->text;
        }
    }
    // The stub carries the demo game's texts: a release that still shows
    // one of them would name another publisher in the file's properties and
    // the consent dialog. Each is warned of when it is not given; the
    // company and the description also when given as the stub has them
    // (copied from the sample unchanged), while a product name or copyright
    // given as the demo's is a patch of the demo game itself.
    struct TextField {
        const wchar_t* key;
        std::wstring* field;
        const std::wstring* stubText;
        const wchar_t* shownAs;  // what it is, in the warning
        const wchar_t* yours;    // what to write instead
        bool warnedWhenGivenAsTheStubs;
    };
    // The stub's texts go in first so that a key not given keeps them and the warning pass below
    // has something to compare.
    version.companyName = stubVersion.company;
    version.fileDescription = stubVersion.description;
    version.legalCopyright = stubVersion.copyright;
    version.productName = stubVersion.productName;
    const TextField texts[] = {
        {L"company", &version.companyName, &stubVersion.company, L"会社名", L"あなたの会社名", true},
        {L"description", &version.fileDescription, &stubVersion.description, L"ファイルの説明", L"あなたのパッチの説明",
         true},
        {L"copyright", &version.legalCopyright, &stubVersion.copyright, L"著作権", L"あなたの著作権の表示", false},
        {L"product-name", &version.productName, &stubVersion.productName, L"製品名", L"あなたの製品名", false},
    };
    // Each given text must be one line and no longer than longestPropertyText; the first that
    // fails ends the choice before any warning is made.
    for (const TextField& text : texts) {
        const Given* given = release.find(text.key);
        if (given != nullptr && !isPropertyText(given->text)) {
            return refuse(given->where, L"「" + std::wstring(text.key) +
                                            L"」に改行かほかの制御文字があります。1 行の文字にしてください。");
        }
        if (given != nullptr && given->text.size() > longestPropertyText) {
            return refuse(given->where, L"「" + std::wstring(text.key) + L"」が長すぎます (" +
                                            std::to_wstring(given->text.size()) + L" 文字)。ファイルのプロパティは " +
                                            std::to_wstring(longestPropertyText) + L" 文字までです。");
        }
        if (given != nullptr) {
            *text.field = given->text;
        }
    }
    for (const TextField& text : texts) {
        const Given* given = release.find(text.key);
        if (*text.field == *text.stubText && (given == nullptr || text.warnedWhenGivenAsTheStubs)) {
            warnings.push_back((given != nullptr ? given->where : std::wstring(L"patch-make")) + L": 警告: " +
                               text.shownAs + L" (" + text.key + L") がスタブのまま「" + *text.stubText + L"」です。" +
                               text.yours + L"を " + text.key + L" に書いてください。");
        }
    }
    return true;
}

/*
 * Gathers the release's values into a Release. main puts the command-line options in first, with
 * an empty base folder. addReleaseFile then adds each value of the release file that no option
 * gave, marked with the file's name and line, with the file's folder as the base for relative
 * paths. pathOf turns a value into a full path, and errorLine, say and missing shape patch-make's
 * messages.
 */
#include "maker/ReleaseOptions.h"

#include <cstdint>
#include <optional>

#include "core/ConsoleOutput.h"
#include "core/FileProbe.h"
#include "core/FileNames.h"
#include "core/decimal_text.h"
#include "core/path_text.h"
#include "maker/release_file.h"

namespace {

bool isRelative(const std::wstring& path) {
    // Rooted by a leading backslash or slash, or by a drive letter with a colon; both "C:x" and
    // "\\server\share" count as not relative.
    return !(path.size() >= 1 && (path[0] == L'\\' || path[0] == L'/')) && !(path.size() >= 2 && path[1] == L':');
}

// The keys that take a value; takesValue matches them with a leading "--", and showRelease prints
// whichever of them were given.
constexpr const wchar_t* valueOptions[] = {
    L"settings", L"icon",    L"files",     L"name",   L"version", L"product-version", L"description",
    L"product-name", L"company", L"copyright", L"output", L"stub",
    // Read by scripts/publish (patch-make itself never signs).
    L"sign-pkcs12", L"sign-password-file", L"sign-timestamp-url",
};

}  // namespace

const Given* Release::find(const wchar_t* key) const {
    const auto found = values.find(key);
    // Null when neither an option nor the release file gave the key.
    return found == values.end() ? nullptr : &found->second;
}

std::wstring Release::pathOf(const Given& given) const {
    // Example: baseFolder "D:\rel" with text "files" gives the full path of "D:\rel\files". A
    // value from an option, or an absolute value, resolves on its own.
    if (given.baseFolder.empty() || !isRelative(given.text)) {
        return fullPathOf(given.text);
    }
    return fullPathOf(given.baseFolder + L"\\" + given.text);
}

std::wstring errorLine(const Refusal& refusal) { return refusal.where + L": エラー: " + refusal.text; }

void say(const std::wstring& line) { writeToolText(ToolStream::output, line + L"\r\n"); }

std::wstring missing(const std::wstring& asGiven, const std::wstring& path, const wchar_t* whatToDo) {
    const FoundFile found = findAt(path);
    const wchar_t* what = !found.exists ? L"」がありません。" : found.isFolder ? L"」はフォルダです。" : L"」はファイルです。";
    return L"「" + asGiven + what + whatToDo;
}

bool takesValue(const std::wstring& option) {
    for (const wchar_t* name : valueOptions) {
        // The match is exact and keeps case: "--Name" does not take a value.
        if (option == std::wstring(L"--") + name) {
            return true;
        }
    }
    return false;
}

bool addReleaseFile(Release& release, const std::wstring& releaseFile) {
    const std::wstring path = fullPathOf(releaseFile);
    const std::optional<std::string> bytes = isFileAt(path) ? fileBytesAt(path) : std::nullopt;
    if (!bytes) {
        say(errorLine({L"patch-make", missing(releaseFile, path, L"リリース ファイルを指定してください。")}));
        return false;
    }
    const ReleaseFile file = readReleaseFile(*bytes);
    if (!file.problem.empty()) {
        say(errorLine({releaseFile + L":" + wideDecimalText(static_cast<std::uint64_t>(file.errorLine)),
                       file.problem}));
        return false;
    }
    for (const auto& [key, value] : file.values) {
        // Options override the file.
        if (release.values.count(key) == 0) {
            release.values[key] = {value.text,
                                   releaseFile + L":" + wideDecimalText(static_cast<std::uint64_t>(value.line)),
                                   folderOfPath(path)};
        }
    }
    return true;
}

/*
 * Lists the folders that accepted destinations need, each built as the running join of its
 * resolved components, so every parent comes before its child. A folder already met, compared as
 * Windows compares names, is skipped.
 */
#include "settings/needed_folders.h"

#include "core/sorted_keys.h"
#include "settings/byte_scan.h"
#include "settings/lead_byte.h"
#include "settings/settings_destinations.h"

namespace {

// The folder components of a name, as Windows resolves them: empty and "."
// components dropped, ".." taking back the one before it.
std::vector<std::string> resolvedFoldersOf(const std::string& name) {
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const std::string folder = folderPartOf(name);
    std::vector<std::string> components;
    std::size_t start = 0;
    std::size_t i = 0;
    for (;;) {
        const bool atEnd = i >= folder.size();
        if (atEnd || isSeparator(folder[i])) {
            // With a\.\b\..\c as the folder part, the result is a, c: "." and empty parts are
            // dropped, and ".." drops b.
            const std::string component = folder.substr(start, (atEnd ? folder.size() : i) - start);
            if (component == "..") {
                if (!components.empty()) {
                    components.pop_back();
                }
            } else if (!component.empty() && component != ".") {
                components.push_back(component);
            }
            if (atEnd) {
                return components;
            }
            start = ++i;
            continue;
        }
        // A lead byte takes its trail byte with it, so a 0x5C after it separates nothing; a lead
        // byte at the very end counts alone.
        i += isLeadByte(static_cast<unsigned char>(folder[i])) && i + 1 < folder.size() ? 2 : 1;
    }
}

}  // namespace

std::vector<std::string> foldersNeededBy(const std::vector<std::string>& destinations) {
    std::vector<std::string> folders;
    std::vector<std::string> seen;
    for (const std::string& name : destinations) {
        if (settingsDestinationProblemOf(name) != DestinationProblem::none) {
            continue;
        }
        std::string path;
        for (const std::string& component : resolvedFoldersOf(name)) {
            path += (path.empty() ? "" : "\\") + component;
            if (addSortedKey(seen, comparableName(path))) {
                folders.push_back(path);
            }
        }
    }
    return folders;
}

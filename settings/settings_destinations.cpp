/*
 * Applies the destination rule to code page 932 names after converting them to UTF-16, and tells a
 * folder name by its last component.
 */
#include "settings/settings_destinations.h"

#include "settings/byte_scan.h"
#include "settings/cp932_conversion.h"

DestinationProblem settingsDestinationProblemOf(const std::string& name) {
    std::wstring wide;
    if (!wideFromCp932(name, wide)) {
        return DestinationProblem::notCodePage932;
    }
    return destinationProblemOf(wide);
}

bool namesAFolder(const std::string& name) {
    const std::string folder = folderPartOf(name);
    // "data\" leaves "".
    const std::string last = folder.empty() ? name : name.substr(folder.size() + 1);
    return last.empty() || last == "." || last == "..";
}

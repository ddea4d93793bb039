// The publisher's tools compare a settings name as Windows opens it; the
// program never needs to (Windows does it for the program), so it lives
// apart from the scans the program carries.
#include "settings/byte_scan.h"
#include "settings/lead_byte.h"

std::string nameAsWindowsOpensIt(const std::string& name) {
    std::string opened;
    std::size_t componentStart = 0;
    const auto endComponent = [&opened, &componentStart] {
        while (opened.size() > componentStart && (opened.back() == ' ' || opened.back() == '.')) {
            opened.pop_back();
        }
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) {
            opened += name.substr(i, 2);
            ++i;
        } else if (name[i] == '\\' || name[i] == '/') {
            endComponent();
            opened += name[i];
            componentStart = opened.size();
        } else {
            opened += name[i];
        }
    }
    endComponent();
    return opened;
}

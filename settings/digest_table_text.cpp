// The table's text, which the publisher's tools write and the program only
// reads: in a file of its own, so that the program does not carry it.
#include "core/decimal_text.h"
#include "core/digest_text.h"
#include "settings/digest_table.h"

std::string digestTableText(const std::vector<DigestEntry>& entries) {
    std::string text;
    for (const DigestEntry& entry : entries) {
        text += digestHex(entry.digest) + " " + decimalText(entry.size) + " " + entry.name + "\r\n";
    }
    return text;
}

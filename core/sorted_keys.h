// A set of byte strings kept as a sorted vector: what the settings' checks
// use to find a name seen twice. The program carries no tree container (its
// balancing code alone is 2 KB). No system call: built natively too.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Adds `key` to the sorted `keys`; false when it was there already.
inline bool addSortedKey(std::vector<std::string>& keys, const std::string& key) {
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at != keys.end() && *at == key) {
        return false;
    }
    keys.insert(at, key);
    return true;
}

/*
 * Maps command-line channel names to rows of the parameter catalogue by a case-insensitive linear
 * search over the short names, and builds the blank-separated list of valid names used in error
 * messages. ChannelRowsFromNames splits the list on commas, resolves each piece through RowOf, and
 * checks the count against MaxChannels only after every name has resolved.
 */
#include "tools/ChannelNames.h"

#include "catalogue/ParameterCatalogue.h"
#include "settings/ReceiveSettings.h"

#include <cctype>

namespace {

// Compares letter by letter ignoring case and is true only when both strings end at the same
// point, so "rpm" matches neither "rpm_x" nor the reverse.
bool SameName(const std::string& given, const char* shortName) {
    std::size_t i = 0;
    for (; i < given.size() && shortName[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(given[i])) !=
            std::tolower(static_cast<unsigned char>(shortName[i])))
            return false;
    return i == given.size() && shortName[i] == '\0';
}

// The first matching row wins; -1 when no short name matches.
int RowOf(const std::string& name) {
    for (int r = 0; r < ParameterCount; ++r)
        if (SameName(name, ParameterCatalogue[r].ShortName))
            return r;
    return -1;
}

} // namespace

std::string ValidChannelNames() {
    std::string names;
    for (int r = 0; r < ParameterCount; ++r) {
        if (r > 0)
            names += ' ';
        names += ParameterCatalogue[r].ShortName;
    }
    return names;
}

bool ChannelRowsFromNames(const std::string& list, std::vector<int>& rows, std::string& error) {
    rows.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string name =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty list, a leading or trailing comma or ",," gives an empty piece and fails here,
        // e.g. "ect," fails on the piece after its comma.
        if (name.empty()) {
            error = "an empty channel name in '" + list + "'";
            return false;
        }
        const int row = RowOf(name);
        if (row < 0) {
            error = "unknown channel '" + name + "'; the channels are: " + ValidChannelNames();
            return false;
        }
        rows.push_back(row);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Checked after all names resolve, so an unknown name is reported before a list that is too
    // long.
    if (int(rows.size()) > MaxChannels) {
        error = "at most " + std::to_string(MaxChannels) + " channels";
        return false;
    }
    return true;
}

/*
 * Groups a recording's info and trailer lines under display titles and flattens them to text.
 * HeaderGroups makes three passes: first the known head keys from the info lines, in table order;
 * then every key in neither table, from info and trailer, under its own name; then the tail keys
 * from both. AddLine merges lines by title, so a group keeps the place where its first line
 * appeared.
 */
#include "trace/RecordingHeader.h"

#include <algorithm>

namespace {

struct KnownKey {
    const char* key;
    const char* title;
};

// Before the header, in the order they are shown.
const KnownKey HeadKeys[] = {
    {"program", "Program"},  {"start", "Started"},         {"port", "Port"},
    {"period", "Period"},    {"ident", "Identification"},  {"times", "Working times"},
    {"channel", "Channels"}, {"fault", "Faults at start"}, {"preroll", "Pre-roll"},
};
// After the data.
const KnownKey TailKeys[] = {
    {"end", "Statistics"},
    {"fault-end", "Faults at end"},
    {"cut", "Cut from"},
};

void AddLine(std::vector<THeaderGroup>& groups, const std::string& title, const std::string& line) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&title](const THeaderGroup& g) { return g.title == title; });
    // A title seen for the first time opens a group at the end; an unknown key spelled exactly
    // like a title joins that title's group.
    if (it == groups.end()) {
        groups.push_back({title, {}});
        it = groups.end() - 1;
    }
    it->lines.push_back(line);
}

template <std::size_t N> const char* TitleOf(const KnownKey (&keys)[N], const std::string& key) {
    for (const KnownKey& k : keys)
        if (key == k.key)
            return k.title;
    return nullptr;
}

} // namespace

std::vector<THeaderGroup> HeaderGroups(const TRecording& recording) {
    std::vector<THeaderGroup> groups;
    // Looping over the table outside and the lines inside orders groups by the table, not by the
    // file: channel before port in the file still shows Port first. Head keys are looked for in
    // info only.
    for (const KnownKey& k : HeadKeys)
        for (const TInfoLine& line : recording.info)
            if (line.key == k.key)
                AddLine(groups, k.title, line.text);
    std::vector<const TInfoLine*> all;
    for (const TInfoLine& line : recording.info)
        all.push_back(&line);
    for (const TInfoLine& line : recording.trailer)
        all.push_back(&line);
    for (const TInfoLine* line : all)
        if (!TitleOf(HeadKeys, line->key) && !TitleOf(TailKeys, line->key))
            AddLine(groups, line->key, line->text);
    for (const KnownKey& k : TailKeys)
        for (const TInfoLine* line : all)
            if (line->key == k.key)
                AddLine(groups, k.title, line->text);
    return groups;
}

std::string HeaderText(const std::vector<THeaderGroup>& groups) {
    std::string text;
    for (const THeaderGroup& g : groups)
        for (const std::string& line : g.lines)
            text += g.title + ": " + line + "\n";
    return text;
}

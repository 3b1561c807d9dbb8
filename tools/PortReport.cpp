/*
 * Renders a TPortReport as text in four parts: the adapter table, the modem manager line, one line
 * per COM link of the folder, and a "What to do" list. Each adapter becomes a row of seven cells
 * padded to shared widths, and Advice walks the same report to turn each problem it finds into one
 * line; that list is left out when nothing is found.
 */
#include "tools/PortReport.h"

#include "tools/PortAdvice.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* Empty = "-";
constexpr const char* Unknown = "?";
constexpr const char* ColumnGap = "  ";
// Latency timers above this many milliseconds get advice; the no-timer value -1 never does.
constexpr int MaxGoodLatencyMs = 1;

enum Column { ColAdapter, ColDevice, ColDriver, ColOpen, ColHeld, ColLatency, ColPort, ColCount };
using Cells = std::array<std::string, ColCount>;
const Cells Heading = {"ADAPTER", "DEVICE", "DRIVER", "OPEN", "HELD BY", "LATENCY", "PORT"};

std::string ComName(int number) {
    return "COM" + std::to_string(number);
}

std::string ProgramText(const TProgram& p) {
    return (p.Name.empty() ? std::string(Unknown) : p.Name) + " (pid " + p.Pid + ")";
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    // An empty list shows as "-" so no cell is blank.
    return text.empty() ? Empty : text;
}

Cells RowCells(const TAdapterRow& row) {
    std::vector<std::string> holders;
    for (const TProgram& p : row.Holders)
        holders.push_back(ProgramText(p));
    std::vector<std::string> ports;
    for (int n : row.Ports)
        ports.push_back(ComName(n));
    return {row.Name,
            row.Device.empty() ? "(nowhere)" : row.Device,
            row.Driver.empty() ? Unknown : row.Driver,
            AccessWord(row.Access),
            Joined(holders),
            row.LatencyMs == TAdapterRow::NoLatencyTimer ? Empty
                                                         : std::to_string(row.LatencyMs) + " ms",
            Joined(ports)};
}

// Each column's width is its longest cell over all rows, heading included; every cell but the last
// is padded to that width, then the gap follows, so a 4-character cell in a 9-wide column gets 5
// spaces plus two.
void Table(const std::vector<Cells>& rows, std::string& out) {
    std::array<std::size_t, ColCount> width{};
    for (const Cells& cells : rows)
        for (int c = 0; c < ColCount; ++c)
            width[c] = std::max(width[c], cells[c].size());
    for (const Cells& cells : rows) {
        std::string line;
        for (int c = 0; c < ColCount; ++c) {
            line += cells[c];
            if (c + 1 < ColCount)
                line += std::string(width[c] - cells[c].size(), ' ') + ColumnGap;
        }
        // Trailing spaces are cut; on a line of spaces only, npos + 1 wraps to 0 and the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
}

// Cases are checked in order: nothing there, a file that is not a link, a link leading nowhere,
// then a working link, which gets " = " and its final device only when that differs from what the
// link says.
std::string LinkLine(const TComLinkRow& com) {
    const platform::PortLink& link = com.Link;
    std::string line = ComName(com.Number) + ColumnGap;
    if (!link.exists)
        return line + "not linked";
    if (!link.isLink)
        return line + link.path + " is not a link";
    line += link.path + " -> " + link.target;
    if (link.resolved.empty())
        return line + ": leads nowhere";
    if (link.resolved != link.target)
        line += " = " + link.resolved;
    return line;
}

void Advice(const TPortReport& report, const platform::TScanRoots& roots,
            std::vector<std::string>& todo) {
    if (report.Adapters.empty())
        todo.push_back(advice::NoAdapter);
    for (const TAdapterRow& row : report.Adapters) {
        // A problem is named by its device, or by the adapter's name when it leads nowhere.
        const std::string who = (row.Device.empty() ? row.Name : row.Device) + ": ";
        if (row.Device.empty()) {
            todo.push_back(who + "leads nowhere; the adapter is unplugged or being plugged in.");
            // A dangling adapter gets only this line; access, holders and latency are not checked
            // for it.
            continue;
        }
        if (row.Access == platform::TAccess::Denied)
            todo.push_back(who + advice::NoAccess);
        if (!row.Holders.empty()) {
            std::vector<std::string> holders;
            for (const TProgram& p : row.Holders)
                holders.push_back(ProgramText(p));
            todo.push_back(who + advice::Held + Joined(holders) + ".");
        }
        if (row.LatencyMs > MaxGoodLatencyMs)
            todo.push_back(who + "the latency timer is " + std::to_string(row.LatencyMs) + " ms; " +
                           advice::LatencyTooHigh + "echo 1 | sudo tee " +
                           LatencyTimerPath(roots, row.Kernel) + ". " + advice::LatencyForGood);
    }
    if (!report.ModemManagers.empty())
        todo.push_back(advice::ModemManager);
    if (!report.AllProgramsSeen)
        todo.push_back(advice::NotAllSeen);
    bool anyLinked = false;
    for (const TComLinkRow& com : report.ComLinks) {
        // Any existing entry counts, even one that is not a link, and then the closing hint below
        // is not given.
        anyLinked = anyLinked || com.Link.exists;
        if (com.Link.isLink && com.Link.resolved.empty())
            todo.push_back(ComName(com.Number) + ": " + com.Link.path +
                           " leads nowhere: plug the adapter in, or link the port again: " +
                           advice::LinkCommand + std::to_string(com.Number) + " DEVICE");
    }
    // With adapters present but no COM entry at all, COM1 is suggested for the first adapter's
    // name.
    if (!anyLinked && !report.Adapters.empty())
        todo.push_back("No port is linked in this folder: " + std::string(advice::LinkCommand) +
                       "1 " + report.Adapters.front().Name);
}

} // namespace

const char* AccessWord(platform::TAccess access) {
    switch (access) {
    case platform::TAccess::Granted:
        return "yes";
    case platform::TAccess::Denied:
        return "no";
    case platform::TAccess::Missing:
        return "missing";
    case platform::TAccess::Unknown:
        break;
    }
    // Unknown, and any value not listed above, shows as "?".
    return Unknown;
}

std::string FormatPortReport(const TPortReport& report, const platform::TScanRoots& roots) {
    std::string out = "Serial adapters:\n";
    if (report.Adapters.empty()) {
        out += "  none\n";
    } else {
        // The heading goes in as the first row so its words also set the column widths.
        std::vector<Cells> rows{Heading};
        for (const TAdapterRow& row : report.Adapters)
            rows.push_back(RowCells(row));
        Table(rows, out);
    }

    out += "\nModem manager: ";
    if (report.ModemManagers.empty()) {
        out += "not running\n";
    } else {
        std::vector<std::string> managers;
        for (const TProgram& p : report.ModemManagers)
            managers.push_back(ProgramText(p));
        out += "running: " + Joined(managers) + "\n";
    }

    out += "\nPorts of " + report.Folder + ":\n";
    for (const TComLinkRow& com : report.ComLinks)
        out += LinkLine(com) + "\n";

    std::vector<std::string> todo;
    // The list keeps Advice's order: no adapter or each adapter's problems, then modem manager,
    // unseen programs, broken links and the link hint.
    Advice(report, roots, todo);
    if (!todo.empty()) {
        out += "\nWhat to do:\n";
        for (const std::string& line : todo)
            out += "- " + line + "\n";
    }
    return out;
}

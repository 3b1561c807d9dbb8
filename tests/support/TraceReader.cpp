/*
 * Parses trace lines of the link into TracedTry records. It also finds, in a program's standard
 * error, the first exchange that ran the full number of tries and ended on a failed one, together
 * with the line printed right after it.
 */
#include "TraceReader.h"

#include "link/BlockLink.h"
#include "link/LinkTrace.h"

#include <sstream>

namespace {
// The names a trace line's verdict is matched against; a name outside these leaves the line
// unparsed.
constexpr TReplyVerdict Verdicts[] = {TReplyVerdict::Good, TReplyVerdict::NoData,
                                      TReplyVerdict::WrongStatus, TReplyVerdict::Corrupted};
} // namespace

bool ParseTraceLine(const std::string& line, TracedTry& tried) {
    const auto at = line.find("try ");
    const auto in = line.find(" in", at);
    const auto arrow = line.find(" -> ", in);
    if (at == std::string::npos || in == std::string::npos || arrow == std::string::npos)
        return false;
    tried.Try = std::atoi(line.c_str() + at + 4);
    // Hex bytes between " in" and the arrow; the one at StatusOffset becomes Status, which stays 0
    // when the try read fewer bytes.
    std::istringstream bytes(line.substr(in + 3, arrow - in - 3));
    unsigned byte = 0;
    int index = 0;
    tried.Status = 0;
    while (bytes >> std::hex >> byte)
        if (index++ == StatusOffset)
            tried.Status = uint8_t(byte);

    std::istringstream rest(line.substr(arrow + 4));
    std::string name, word;
    char c = 0;
    int noData = 0, sumOk = 0;
    // Reads "verdict (no-data F, sum-ok F)": c swallows the parenthesis and the comma, word
    // swallows the two labels.
    if (!(rest >> name >> c >> word >> noData >> c >> word >> sumOk))
        return false;
    tried.Flags = {noData != 0, sumOk != 0};
    for (TReplyVerdict v : Verdicts)
        if (name == VerdictName(v)) {
            tried.Verdict = v;
            return true;
        }
    return false;
}

TracedFailure FirstFailedExchange(const std::string& err) {
    std::istringstream lines(err);
    std::string line;
    std::vector<TracedTry> run;
    while (std::getline(lines, line)) {
        TracedTry tried;
        if (ParseTraceLine(line, tried)) {
            // Try 1 starts a new exchange and discards any partial run before it.
            if (tried.Try == 1)
                run.clear();
            run.push_back(tried);
            continue;
        }
        // The first line that is not a try ends the run. The run counts only with exactly Tries
        // entries and a last verdict other than Good, and that line is the text the program
        // printed.
        if (int(run.size()) == TBlockLink::Tries && run.back().Verdict != TReplyVerdict::Good)
            return {run, line};
        run.clear();
    }
    return {};
}

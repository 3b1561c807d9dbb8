/*
 * Turns the command-line words into a TCliOptions in one pass: options with values are parsed and
 * range-checked as they come, bare words are collected, and the first word then picks the command,
 * whose remaining words ParseClearWords or ParsePortsWords check. Cross-checks follow: options
 * that belong to live, ports with --port or --timeout, and --seconds together with --count. All
 * work happens on a local copy written to the caller's options only on success, so a failed parse
 * leaves them untouched. --help anywhere wins before any other check; UsageText holds the matching
 * help text.
 */
#include "tools/CliArgs.h"

#include "catalogue/FaultCatalogue.h"
#include "settings/ReceiveSettings.h"
#include "tools/ChannelNames.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Compared against lowercased input, so "COM3", "com3" and "Com3" all match.
constexpr const char* ComPrefix = "com";
constexpr std::size_t ComPrefixSize = 3;

// Digits only, no sign, no blanks; value within lo..hi.
bool ParseWhole(const std::string& text, long lo, long hi, long& value) {
    if (text.empty())
        return false;
    // from_chars alone would accept a leading minus and stop early at trailing junk; this digit
    // check rejects signs, blanks and any other character up front.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    // A run of digits too large for long gives result_out_of_range, so it fails instead of
    // wrapping; lo and hi are both inclusive.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

// A decimal number with a point, above zero, whatever the locale.
bool ParsePositive(const std::string& text, double& value) {
    // A leading digit is required, so ".5", "-1", "+1", "inf" and "nan" fail before from_chars,
    // which reads with a point whatever the locale.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // value > 0 rejects "0" and "0.0"; the end check rejects trailing text such as "10s".
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
           value > 0;
}

// "com" followed by at least one digit and nothing else; "COM" alone or "com1a" is not a COM name
// and so becomes a device path in ParsePort.
bool IsComName(const std::string& text) {
    if (text.size() <= ComPrefixSize)
        return false;
    for (std::size_t i = 0; i < ComPrefixSize; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != ComPrefix[i])
            return false;
    for (std::size_t i = ComPrefixSize; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool ParsePort(const std::string& text, TPortChoice& port, std::string& error) {
    if (IsComName(text)) {
        long n = 0;
        // A COM name whose number lies outside 1..PortCount, such as "COM0", is an error rather
        // than a path.
        if (!ParseWhole(text.substr(ComPrefixSize), 1, PortCount, n)) {
            error = "--port takes COM1 to COM" + std::to_string(PortCount) +
                    " or the path of a device, not '" + text + "'";
            return false;
        }
        port.Source = TPortSource::ComIndex;
        // Stored 0-based: COM1 becomes 0.
        port.ComIndex = int(n - 1);
        return true;
    }
    // Anything that is not a COM name, e.g. "/dev/ttyUSB0" or "comX", is taken as a device path;
    // only the empty string is refused.
    if (text.empty()) {
        error = "--port needs a port";
        return false;
    }
    port.Source = TPortSource::Path;
    port.Path = text;
    return true;
}

// Exact, case-sensitive match, so "Ident" is an unknown command.
bool CommandOf(const std::string& word, TCliCommand& command) {
    struct Name {
        const char* Word;
        TCliCommand Command;
    };
    static const Name names[] = {{"ident", TCliCommand::Ident},   {"times", TCliCommand::Times},
                                 {"faults", TCliCommand::Faults}, {"clear", TCliCommand::Clear},
                                 {"live", TCliCommand::Live},     {"ports", TCliCommand::Ports}};
    for (const Name& n : names)
        if (word == n.Word) {
            command = n.Command;
            return true;
        }
    return false;
}

// words[0] is "clear" itself. "all" counts only on its own: "clear all 3" tries "all" as an index
// and fails. Repeated indexes are kept as given.
bool ParseClearWords(const std::vector<std::string>& words, TCliOptions& o, std::string& error) {
    if (words.size() < 2) {
        error = "clear needs 'all' or fault indexes";
        return false;
    }
    if (words.size() == 2 && words[1] == "all") {
        o.ClearAll = true;
        return true;
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        long index = 0;
        if (!ParseWhole(words[i], 0, FaultCount - 1, index)) {
            error = "clear takes 'all' or fault indexes from 0 to " +
                    std::to_string(FaultCount - 1) + ", not '" + words[i] + "'";
            return false;
        }
        o.ClearIndexes.push_back(int(index));
    }
    return true;
}

// ports, or ports link COMn DEVICE.
bool ParsePortsWords(const std::vector<std::string>& words, TCliOptions& o, std::string& error) {
    // Bare "ports" needs nothing more.
    if (words.size() == 1)
        return true;
    long n = 0;
    // One condition covers every wrong shape so all get the same message; "ports link com2
    // /dev/ttyUSB0" gives LinkComIndex 1.
    if (words.size() != 4 || words[1] != "link" || !IsComName(words[2]) ||
        !ParseWhole(words[2].substr(ComPrefixSize), 1, PortCount, n) || words[3].empty()) {
        error = "ports takes nothing, or 'link COMn DEVICE' with COM1 to COM" +
                std::to_string(PortCount);
        return false;
    }
    o.PortsLink = true;
    o.LinkComIndex = int(n - 1);
    o.LinkDevice = words[3];
    return true;
}

} // namespace

bool ParseCliArguments(const std::vector<std::string>& args, TCliOptions& options,
                       std::string& error) {
    TCliOptions o;
    // Scanned before anything else, so "--help" wins even beside unknown options, missing values
    // or no command, and also when it stands where another option's value would be.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            o.Command = TCliCommand::Help;
            options = o;
            return true;
        }

    std::vector<std::string> words;
    std::string liveOption; // the first option that only live takes
    bool hasSeconds = false;
    bool hasCount = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--port" || a == "--timeout" || a == "--period" ||
                                a == "--channels" || a == "--seconds" || a == "--count" ||
                                a == "--output";
        // A value-taking option as the last argument fails here, before args[++i] could read past
        // the end.
        if (takesValue && i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        // --port and --timeout serve every command; the other value options belong to live, and
        // only the first is kept so the later error names it.
        if (takesValue && a != "--port" && a != "--timeout" && liveOption.empty())
            liveOption = a;
        long whole = 0;
        if (a == "--port") {
            // ++i consumes the value, so it is never seen as a word or an option even when it
            // starts with '-': "--output -" names the file "-".
            if (!ParsePort(args[++i], o.Port, error))
                return false;
        } else if (a == "--timeout") {
            if (!ParseWhole(args[++i], MinTimeoutMs, MaxTimeoutMs, whole)) {
                error = "--timeout takes milliseconds from " + std::to_string(MinTimeoutMs) +
                        " to " + std::to_string(MaxTimeoutMs) + ", not '" + args[i] + "'";
                return false;
            }
            o.TimeoutMs = int(whole);
        } else if (a == "--period") {
            if (!ParseWhole(args[++i], MinPeriodMs, MaxPeriodMs, whole)) {
                error = "--period takes milliseconds from " + std::to_string(MinPeriodMs) + " to " +
                        std::to_string(MaxPeriodMs) + ", not '" + args[i] + "'";
                return false;
            }
            o.PeriodMs = int(whole);
        } else if (a == "--channels") {
            // ChannelRowsFromNames clears the rows first, so a later --channels replaces an
            // earlier one.
            if (!ChannelRowsFromNames(args[++i], o.ChannelRows, error))
                return false;
            o.HasChannels = true;
        } else if (a == "--seconds") {
            if (!ParsePositive(args[++i], o.Seconds)) {
                error = "--seconds takes a number of seconds above 0, not '" + args[i] + "'";
                return false;
            }
            hasSeconds = true;
        } else if (a == "--count") {
            // At least 1, up to the largest long.
            if (!ParseWhole(args[++i], 1, std::numeric_limits<long>::max(), whole)) {
                error = "--count takes a number of polls above 0, not '" + args[i] + "'";
                return false;
            }
            o.Count = whole;
            hasCount = true;
        } else if (a == "--output") {
            o.Output = args[++i];
            if (o.Output.empty()) {
                error = "--output needs a file name";
                return false;
            }
        } else if (a == "--trace") {
            // --trace takes no value and is allowed with every command.
            o.Trace = true;
        } else if (a == "--stats" || a == "--meta") {
            (a == "--stats" ? o.Stats : o.Meta) = true;
            if (liveOption.empty())
                liveOption = a;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option '" + a + "'";
            return false;
        } else {
            words.push_back(a);
        }
    }

    if (words.empty()) {
        error = "no command";
        return false;
    }
    if (!CommandOf(words[0], o.Command)) {
        error = "unknown command '" + words[0] + "'";
        return false;
    }
    if (o.Command == TCliCommand::Clear) {
        if (!ParseClearWords(words, o, error))
            return false;
    } else if (o.Command == TCliCommand::Ports) {
        if (!ParsePortsWords(words, o, error))
            return false;
    } else if (words.size() > 1) {
        error = words[0] + " takes no argument '" + words[1] + "'";
        return false;
    }
    // Checked only once the command is known, since options may come before the command word:
    // "ident --period 100" fails with "--period belongs to live".
    if (o.Command != TCliCommand::Live && !liveOption.empty()) {
        error = liveOption + " belongs to live";
        return false;
    }
    // ParsePort sets Source to ComIndex or Path, never StoreFile, so any --port fails here; a
    // --timeout is detected by TimeoutMs being nonzero.
    if (o.Command == TCliCommand::Ports &&
        (o.Port.Source != TPortSource::StoreFile || o.TimeoutMs)) {
        error = "ports looks at every adapter: it takes no --port or --timeout";
        return false;
    }
    // Either limit alone is accepted; both together are refused.
    if (hasSeconds && hasCount) {
        error = "--seconds and --count exclude each other";
        return false;
    }
    // The only place the caller's options are written.
    options = o;
    return true;
}

// Returns one string literal, so the pointer stays valid for the whole run and must not be freed.
const char* UsageText() {
    return "usage: quenbor-cli [--port COMn|PATH] COMMAND [options]\n"
           "\n"
           "Talks to the electronic block over the serial line, as the windows do.\n"
           "\n"
           "Commands:\n"
           "  ident                 identification words and the rack zero position\n"
           "  times                 the five working times, in hours and as \"%dh %dm\"\n"
           "  faults                one line per stored fault, tab-separated:\n"
           "                        index, code, name, probable reason (UTF-8)\n"
           "  clear all             clear every fault, then read the faults again\n"
           "  clear INDEX...        clear the faults with these indexes (0 to 127),\n"
           "                        then read the faults again\n"
           "  ports                 the serial adapters (device, driver, whether this\n"
           "                        user may open it, who holds it, FTDI latency\n"
           "                        timer), the modem manager, and where this folder's\n"
           "                        dosdevices/comN lead; then what to do\n"
           "  ports link COMn DEVICE\n"
           "                        link dosdevices/comN to DEVICE (its by-id name\n"
           "                        when it has one); never /dev/ttyS*\n"
           "  live                  record live data as CSV: a header of short names\n"
           "                        with units, then one line per answered poll: the\n"
           "                        milliseconds since the first poll, every channel\n"
           "                        and the operation time, at full precision\n"
           "\n"
           "Options of live:\n"
           "  --period MS           polling period, 5 to 50000 ms (default: qb_store)\n"
           "  --channels A,B,...    up to 15 channels by short name, e.g. rpm_x,ect\n"
           "                        (default: qb_store)\n"
           "  --seconds S           stop S seconds after the first poll\n"
           "  --count N             stop after N polls\n"
           "                        (without either: until Ctrl+C, SIGTERM or SIGHUP)\n"
           "  --output FILE         write the CSV to FILE (default: standard output)\n"
           "  --stats               at the end, on standard error: polls, failed\n"
           "                        exchanges, retries, cycle time median and 99th\n"
           "                        percentile\n"
           "  --meta                lines beginning with '#' around the CSV, as the\n"
           "                        windows record: the block's identification,\n"
           "                        working times and faults, the channels, lost\n"
           "                        links and the counts at the end\n"
           "\n"
           "Options:\n"
           "  --port COMn|PATH      COM1 to COM6 is dosdevices/comN in the current\n"
           "                        folder; any other name is the path of a device\n"
           "                        (default: the port of qb_store)\n"
           "  --timeout MS          how long each try waits for the reply to go on,\n"
           "                        1 to 1000 ms (default 5, the line's own); raise\n"
           "                        it for an adapter that delivers bytes late\n"
           "  --trace               every try on standard error: the frame sent, the\n"
           "                        bytes read, the verdict and the link's flags\n"
           "  --help                this text\n"
           "\n"
           "qb_store in the current folder is read as the program reads it, never\n"
           "written. A poll the block does not answer gives no line: a gap in the\n"
           "times, never a repeated value.\n"
           "\n"
           "Exit status: 0 done; 1 the block does not answer (the reason on standard\n"
           "error); 2 wrong usage; 3 the port cannot be opened (for ports link: the\n"
           "device is missing or refused); 4 the output (or the link) cannot be\n"
           "written.\n"
           "\n"
           "Example: quenbor-cli live --seconds 10 --output run.csv\n";
}

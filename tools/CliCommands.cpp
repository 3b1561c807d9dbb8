/*
 * Each one-shot command sends its requests through TCliLink::Exchange and decodes the global
 * ResponseBuffer right after each exchange, before the next request overwrites it. The decoded
 * text then goes to Print, which turns a failed write or flush into ExitOutput. RunClear ends by
 * calling RunFaults, so its output is the fresh fault list.
 */
#include "tools/CliCommands.h"

#include "tools/CliExit.h"
#include "tools/CliLink.h"
#include "record/BlockText.h"

#include <cerrno>
#include <cstring>
#include <string>

int Print(std::FILE* out, const std::string& text) {
    // Empty text counts as written whatever fputs returns, so the flush alone decides the status.
    const bool written = std::fputs(text.c_str(), out) >= 0 || text.empty();
    if (written && std::fflush(out) == 0)
        return ExitOk;
    std::fprintf(stderr, "%s: cannot write the output: %s\n", CliName, std::strerror(errno));
    return ExitOutput;
}

int RunIdent(TCliLink& link, std::FILE* out) {
    if (!link.Exchange(ReadIdentificationCommand()))
        return ExitNoAnswer;
    // Decoded here, before the working-times request replaces the reply in ResponseBuffer.
    const TIdentification id = DecodeIdentification(ResponseBuffer);
    if (!link.Exchange(ReadWorkingTimesCommand()))
        return ExitNoAnswer;
    return Print(out, IdentText(id, DecodeWorkingTimes(ResponseBuffer).RackZeroWord));
}

int RunTimes(TCliLink& link, std::FILE* out) {
    if (!link.Exchange(ReadWorkingTimesCommand()))
        return ExitNoAnswer;
    return Print(out, TimesText(DecodeWorkingTimes(ResponseBuffer)));
}

int RunFaults(TCliLink& link, std::FILE* out) {
    if (!link.Exchange(ReadFaultsCommand()))
        return ExitNoAnswer;
    return Print(out, FaultsText(ResponseBuffer));
}

int RunClear(TCliLink& link, const TCliOptions& options, std::FILE* out) {
    bool acknowledged = true;
    if (options.ClearAll)
        acknowledged = link.Exchange(ClearAllFaultsCommand());
    // Once the port is lost, the remaining indexes are skipped. The exchange runs before the &&
    // test, so one unacknowledged clear keeps acknowledged false without stopping the later ones.
    for (int index : options.ClearIndexes)
        if (!link.SendFailed())
            acknowledged = link.Exchange(ClearFaultCommand(uint8_t(index))) && acknowledged;
    if (link.SendFailed())
        return ExitNoAnswer;
    const int status = RunFaults(link, out);
    // For example, a refused clear followed by a good fault reading gives ExitNoAnswer, while a
    // failed reading keeps the reading's own status.
    return status == ExitOk && !acknowledged ? ExitNoAnswer : status;
}

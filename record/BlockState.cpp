/*
 * Reads a block's working times, identification and stored faults through a caller-given exchange,
 * leaving text for each part that was read.
 */
#include "record/BlockState.h"

#include "link/BlockLink.h"
#include "record/BlockText.h"

bool ReadStoredFaults(const TBlockExchange& exchange, std::vector<int>& faults) {
    // Found faults are appended to the existing vector; it is not cleared first.
    if (!exchange(ReadFaultsCommand()))
        return false;
    for (int i = 0; i < FaultCount; ++i)
        if (FaultIsSet(ResponseBuffer, i))
            faults.push_back(i);
    return true;
}

TBlockState ReadBlockState(const TBlockExchange& exchange) {
    TBlockState block;
    // The rack zero comes with the working times.
    if (exchange(ReadWorkingTimesCommand())) {
        const TWorkingTimes times = DecodeWorkingTimes(ResponseBuffer);
        block.TimesRead = true;
        block.Times = TimesText(times);
        // Identification is read only after the times succeed, since its text needs the rack zero
        // word from the times reply.
        if (exchange(ReadIdentificationCommand())) {
            block.IdentRead = true;
            block.Ident = IdentText(DecodeIdentification(ResponseBuffer), times.RackZeroWord);
        }
    }
    // Faults are read even when the times or the identification failed.
    block.FaultsRead = ReadStoredFaults(exchange, block.Faults);
    return block;
}

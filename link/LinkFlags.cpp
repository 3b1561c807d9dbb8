#include "link/LinkFlags.h"

#include "link/LinkTexts.h"

#include <cstddef>

namespace {

// Refusal texts in the order of the refusal codes 0x1F .. 0x6F.
constexpr const char* RefusalTexts[RefusalCodes.size()] = {
    "Control sum error.", "Incorrect command.", "Command is cancelled.",
    "Packet error.",      "Unsynchronization.", "Access restriction.Data transmit error"};

} // namespace

TLinkFlags AfterTry(TLinkFlags flags, TReplyVerdict verdict) {
    switch (verdict) {
    case TReplyVerdict::NoData:
        flags.NoData = true;
        break;
    case TReplyVerdict::WrongStatus:
        break;
    case TReplyVerdict::Corrupted:
        flags.NoData = false;
        flags.SumOk = false;
        break;
    case TReplyVerdict::Good:
        flags.NoData = false;
        flags.SumOk = true;
        break;
    }
    return flags;
}

const char* RefusalText(uint8_t status) {
    for (std::size_t i = 0; i < RefusalCodes.size(); ++i)
        if (RefusalCodes[i] == status)
            return RefusalTexts[i];
    return nullptr;
}

const char* ErrorTextFor(TLinkFlags flags, uint8_t status) {
    if (flags.NoData)
        return linktexts::NoData;
    if (!flags.SumOk)
        return linktexts::ChecksumError;
    if (const char* refusal = RefusalText(status))
        return refusal;
    // Keeping an older text would show an empty pop-up on a first loss, or
    // the reason of an earlier, different loss.
    return linktexts::ChecksumError;
}

#pragma once

#include "link/ReplyVerdict.h"

#include <cstdint>

// The exchange's flags as pure rules: how one try's verdict moves them, and
// which text the pop-up gets when ten tries have failed. The flags carry over
// from one exchange to the next, so a text depends on the whole run of
// verdicts since the last acknowledged reply; these functions make that run
// checkable without a line or a clock.
struct TLinkFlags {
    bool NoData = false; // a try read nothing beyond the echo
    bool SumOk = false;  // the last acknowledged reply passed its checksum

    bool operator==(const TLinkFlags& other) const {
        return NoData == other.NoData && SumOk == other.SumOk;
    }
};

// The flags after a try with this verdict. A refusal (a status that is not
// the acknowledge) leaves them as they are.
TLinkFlags AfterTry(TLinkFlags flags, TReplyVerdict verdict);

// The pop-up's text after ten failed tries, from the flags and the status
// byte of the last read: no data first, then a bad checksum, then the
// refusal text of a refusal code; any other status is a garbled reply and
// reads as a checksum error.
const char* ErrorTextFor(TLinkFlags flags, uint8_t status);

// The refusal text for a refusal status byte, or null for any other byte.
const char* RefusalText(uint8_t status);

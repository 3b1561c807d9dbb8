/*
 * Replays the link's recorded last exchange: each try's verdict is folded into the starting flags
 * with AfterTry, and the result, together with the status byte from the shared response buffer,
 * picks the error text.
 */
#include "LinkRecord.h"

std::string TextFromVerdicts(const TBlockLink& link) {
    TLinkFlags flags = link.LastStartFlags;
    for (int i = 0; i < link.LastTries; ++i)
        flags = AfterTry(flags, link.LastVerdicts[i]);
    return ErrorTextFor(flags, ResponseBuffer[StatusOffset]);
}

bool SomeTryWas(const TBlockLink& link, TReplyVerdict verdict) {
    for (int i = 0; i < link.LastTries; ++i)
        if (link.LastVerdicts[i] == verdict)
            return true;
    return false;
}

#include "link/ReplyVerdict.h"

#include <cstring>

TReplyVerdict JudgeReply(const TRequestFrame& request, const TResponseBuffer& response,
                         uint32_t got, int replyLength) {
    if (got <= uint32_t(EchoSize))
        return TReplyVerdict::NoData;
    // No reply of such a length fits the buffer, so none can be good.
    if (replyLength < StatusOnlyReply || replyLength > ResponseBufferSize - EchoSize)
        return TReplyVerdict::Corrupted;
    // The echo must be our own request; anything else is a garbled line.
    if (std::memcmp(response.Bytes, request.Bytes, EchoSize) != 0)
        return TReplyVerdict::Corrupted;
    if (response[StatusOffset] != StartByte)
        return TReplyVerdict::WrongStatus;
    if (got < uint32_t(EchoSize + replyLength))
        return TReplyVerdict::Corrupted; // acknowledged, but cut short
    if (replyLength > StatusOnlyReply &&
        ReplyChecksum(response, replyLength) != response[ChecksumOffset])
        return TReplyVerdict::Corrupted;
    return TReplyVerdict::Good;
}

// The verdict on one read of the exchange, from the bytes alone: a table of
// reads of the identification request (reply length 10) and of the channel
// set-up (status only), named after what arrived.
#include "link/ReplyVerdict.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const std::vector<uint8_t> IdentRequest = {0x09, 0x80, 0x00, 0x00, 0x00, 0x89};
const std::vector<uint8_t> SetChanRequest = {0x09, 0x85, 0x00, 0xB0, 0xF6, 0x84};
// Status 9, checksum 0x2D = 9 + 1 + 2 + ... + 8, then the 8 payload bytes.
const std::vector<uint8_t> IdentReply = {0x09, 0x2D, 1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(ReplyVerdict, EveryKindOfRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        std::vector<uint8_t> read; // what this read brought, echo first
        int replyLength;
        TReplyVerdict verdict;
    };
    std::vector<uint8_t> badSum = Join(IdentRequest, IdentReply);
    badSum[EchoSize + 1] ^= 0x01;
    std::vector<uint8_t> foreignEcho = Join(IdentRequest, IdentReply);
    foreignEcho[1] = 0x81;
    const Case cases[] = {
        {"good reply", IdentRequest, Join(IdentRequest, IdentReply), 10, TReplyVerdict::Good},
        {"nothing at all", IdentRequest, {}, 10, TReplyVerdict::NoData},
        {"echo only", IdentRequest, IdentRequest, 10, TReplyVerdict::NoData},
        {"echo mismatch", IdentRequest, foreignEcho, 10, TReplyVerdict::Corrupted},
        {"refusal code 2F", IdentRequest, Join(IdentRequest, {0x2F}), 10,
         TReplyVerdict::WrongStatus},
        {"refusal code 1F with a payload", IdentRequest, Join(IdentRequest, {0x1F, 0, 0}), 10,
         TReplyVerdict::WrongStatus},
        {"acknowledged but short", IdentRequest,
         Join(IdentRequest, {0x09, 0x2D, 1, 2, 3, 4, 5, 6, 7}), 10, TReplyVerdict::Corrupted},
        {"bad checksum", IdentRequest, badSum, 10, TReplyVerdict::Corrupted},
        {"status-only reply", SetChanRequest, Join(SetChanRequest, {0x09}), 1, TReplyVerdict::Good},
        {"status-only refusal", SetChanRequest, Join(SetChanRequest, {0x6F}), 1,
         TReplyVerdict::WrongStatus},
        {"reply length 0", SetChanRequest, Join(SetChanRequest, {0x09}), 0,
         TReplyVerdict::Corrupted},
        {"reply length past the buffer", IdentRequest, Join(IdentRequest, IdentReply), 2147483647,
         TReplyVerdict::Corrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRequestFrame request;
        std::copy(c.request.begin(), c.request.end(), request.Bytes);
        TResponseBuffer response;
        std::copy(c.read.begin(), c.read.end(), response.Bytes);
        EXPECT_EQ(JudgeReply(request, response, uint32_t(c.read.size()), c.replyLength), c.verdict);
    }
}

TEST(ReplyVerdict, OnlyTheBytesOfThisReadCount) {
    // The buffer still holds a whole good reply from an earlier read; this
    // read brought the echo alone, or the echo and three bytes.
    TRequestFrame request;
    std::copy(IdentRequest.begin(), IdentRequest.end(), request.Bytes);
    TResponseBuffer response;
    const std::vector<uint8_t> earlier = Join(IdentRequest, IdentReply);
    std::copy(earlier.begin(), earlier.end(), response.Bytes);
    EXPECT_EQ(JudgeReply(request, response, EchoSize, 10), TReplyVerdict::NoData);
    EXPECT_EQ(JudgeReply(request, response, EchoSize + 3, 10), TReplyVerdict::Corrupted);
    EXPECT_EQ(JudgeReply(request, response, EchoSize + 10, 10), TReplyVerdict::Good);
}

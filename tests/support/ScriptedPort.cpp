/*
 * Implements the scripted port. Every call is logged by name in Calls, each accepted send is
 * stored and resets the read counter, and reads answer from the Plan entry of the latest send.
 * Connect applies OpenWorks, and SendData applies the send-failure and hang-up settings.
 */
#include "ScriptedPort.h"

#include <algorithm>
#include <cstring>

bool ScriptedPort::Connect() {
    Calls.push_back("open");
    Open = OpenWorks;
    if (Open)
        HungUp = false;
    // A failed open reports NoSuchPort as its reason.
    failure_.kind = Open ? platform::OpenFailureKind::None : platform::OpenFailureKind::NoSuchPort;
    return Open;
}

void ScriptedPort::Disconnect() {
    Calls.push_back("close");
    Open = false;
}

bool ScriptedPort::FlushBuffers(bool, bool) {
    Calls.push_back("flush");
    return Open;
}

uint32_t ScriptedPort::SendData(const void* data, uint32_t size) {
    Calls.push_back("send");
    // SendFailsFrom counts accepted sends: with it at 2, the first two sends go through and every
    // later one returns 0.
    if (!Open || HungUp || (SendFailsFrom >= 0 && int(Sent.size()) >= SendFailsFrom))
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    Sent.emplace_back(bytes, bytes + size);
    LateTaken.push_back(false);
    readsSinceSend_ = 0;
    // With HangUpAtSend at 3, the third send is still accepted, and the line counts as hung up
    // from then on.
    if (HangUpAtSend >= 0 && int(Sent.size()) >= HangUpAtSend)
        HungUp = true;
    return size;
}

uint32_t ScriptedPort::ReadData(void* buffer, uint32_t size) {
    Calls.push_back("read");
    const std::size_t n = Sent.size();
    if (!Open || n == 0 || n > Plan.size())
        return 0;
    const Try& t = Plan[n - 1];
    const int read = readsSinceSend_++;
    // The counter moves on with every read, so a reply longer than size is cut at size and its
    // rest is never offered: the next read gets the late bytes.
    const std::vector<uint8_t>* bytes = read == 0 ? &t.reply : read == 1 ? &t.late : nullptr;
    if (!bytes)
        return 0;
    if (read == 1)
        LateTaken[n - 1] = true;
    const uint32_t count = std::min<uint32_t>(size, uint32_t(bytes->size()));
    if (count > 0)
        std::memcpy(buffer, bytes->data(), count);
    return count;
}

int ScriptedPort::Count(const std::string& call) const {
    return int(std::count(Calls.begin(), Calls.end(), call));
}

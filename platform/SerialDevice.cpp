// What every backend of SerialDevice shares: keeping the failure.
#include "platform/SerialDevice.h"

namespace platform {

bool SerialDevice::Fail(int error) {
    lastError_ = error;
    return false;
}

bool SerialDevice::FailOpen(const std::string& path, int error) {
    openFailure_ = ExplainOpenFailure(path, error);
    return Fail(error);
}

} // namespace platform

/*
 * The link's fixed user texts. PortOpenFailure is a printf format whose %d takes the port number,
 * and ChecksumError matches the first refusal text word for word.
 */
#pragma once

// Texts of the link, exactly as shown.
namespace linktexts {
constexpr const char* SendFailure = "Fails to transfer the data to the electronic block.";
constexpr const char* SendFailureCaption = "Communication error";
constexpr const char* PortOpenFailure = "Port COM%d does not exist or, is already used.";
constexpr const char* PortOpenFailureCaption = "COM-port open error";
constexpr const char* NoData = "Data not coming from the electronic block.";
constexpr const char* ChecksumError = "Control sum error.";
} // namespace linktexts

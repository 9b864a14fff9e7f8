#pragma once
// The tool's survey commands (command kind 1, and the survey stop): the
// survey parameters sent before a survey starts, the request for a
// measurement's gyro data again, stopping a measurement and stopping the
// survey. Free functions on the current connection's communicator, run on
// the thread that owns the dialogue. A refused value gives false before
// anything is sent; link failures pass through.

#include <cstdint>
#include <string>

class ICommunicator;

/// 'b' with Bin0, Bin1, Bin2 and Bin6 at indexes 0, 1, 2 and 6; the first
/// refusal ends the sequence with false.
bool bSendSurveyValues(ICommunicator* comm, int32_t bin0, int32_t bin1, int32_t bin2, int32_t bin6);
/// 'b', the index (one character) and the value (four digits), each echoed.
/// Value 0: true, nothing sent; negative or above 9999: false, nothing sent.
/// Index 9 is sent without echo; any index but 0, 1, 2, 6 and 9 is left
/// with '!' and gives false.
bool bSendSurveyValue(ICommunicator* comm, uint32_t index, int32_t value);
/// 's' and the filter code, echoed; an empty code gives false, nothing sent.
bool bSendFilterCode(ICommunicator* comm, const std::string& text);
/// The same command under the name the survey-start routines use.
inline bool bSendSurveySValue(ICommunicator* comm, const std::string& text) {
    return bSendFilterCode(comm, text);
}
/// 'l' and three digits, echoed; negative or above 999: false, nothing sent.
bool bSendSurveyLValue(ICommunicator* comm, int32_t value);
/// 'c' and three digits, echoed; below 1: true and above 999: false, in both
/// cases with nothing sent.
bool bSendSurveyCValue(ICommunicator* comm, int32_t value);
/// 'd' when on, 'p' when off.
bool bSendSurveyDPFlag(ICommunicator* comm, bool flag);
/// 'D' when on, 'X' when off.
bool bSendSurveyDXFlag(ICommunicator* comm, bool flag);
/// Up to `tries` requests, stopping (false) when the link's cancel flag is set.
bool bRequestLastGyroData(ICommunicator* comm, int32_t number, int32_t tries);
/// Empties the receive side, then 'q' and the measurement number (five
/// digits, echoed); false with nothing sent outside 1 to 99999. The caller
/// reads the gyro data packet that answers it.
bool bSendLastGyroDataRequest(ICommunicator* comm, int32_t number);
/// 'x'.
bool bStopWirelineMeasurement(ICommunicator* comm);
/// '!' as a control command; the terminal flag goes on (the tool returns to
/// its terminal when a survey stops) and stays on.
bool bStopSurvey(ICommunicator* comm);

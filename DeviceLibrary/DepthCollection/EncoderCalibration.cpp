/*
 * Holds the operator's two calibration figures as text and number together and derives the factor
 * as measured distance divided by encoder reading. One mutex guards both inputs and the factor for
 * the reset, setter, loader, saver and getters. Loading takes the stored factor as it is rather
 * than recomputing it from the loaded inputs.
 */
#include "DeviceLibrary/DepthCollection/EncoderCalibration.h"

#include "DeviceLibrary/DepthCollection/DepthIni.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"

namespace {
constexpr const char* DEFAULT_TEXT = "1.000";
constexpr const char* KEY_READING = "EncoderReading";
constexpr const char* KEY_DISTANCE = "MeasuredDistance";
constexpr const char* KEY_VALUE = "CalibratedValue";
} // namespace

bool TEncoderCalibration::TInputValue::bSetText(const std::string& text) {
    double value = 0;
    // Parsing into a local first leaves text and value untouched when the text is not a number, so
    // the pair keeps agreeing.
    if (!plat::tryStrToFloat(text, value))
        return false;
    m_text = text;
    m_value = value;
    return true;
}

TEncoderCalibration::TEncoderCalibration() {
    vReset();
}

void TEncoderCalibration::vReset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encoderReading.bSetText(DEFAULT_TEXT);
    m_measuredDistance.bSetText(DEFAULT_TEXT);
    m_calibratedValue = 1.0;
}

std::string TEncoderCalibration::sCheckInputs(const std::string& measuredDistanceText,
                                              const std::string& encoderReadingText) {
    double value = 0;
    // The checks follow bSetInputs, so the message names the input it would reject first.
    if (!plat::tryStrToFloat(encoderReadingText, value))
        return "Invalid Encoder Reading Value";
    if (value == 0.0)
        return "The encoder reading must not be 0.";
    if (!plat::tryStrToFloat(measuredDistanceText, value))
        return "Invalid Measured Distance Value";
    return {};
}

bool TEncoderCalibration::bSetInputs(const std::string& measuredDistanceText,
                                     const std::string& encoderReadingText) {
    std::lock_guard<std::mutex> lock(m_mutex);
    double reading = 0;
    // A reading of 0 would make the factor infinite (and "INF" in the file).
    if (plat::tryStrToFloat(encoderReadingText, reading) && reading == 0.0)
        return false;
    // The reading is set before the distance; if the distance text then fails, the new reading
    // stays and the factor keeps its old value.
    if (!m_encoderReading.bSetText(encoderReadingText))
        return false;
    if (!m_measuredDistance.bSetText(measuredDistanceText))
        return false;
    // Example: distance 100 over reading 98 gives about 1.0204, shown as 1.020; the divisor cannot
    // be 0 because that text was refused above.
    m_calibratedValue = m_measuredDistance.dGetValue() / m_encoderReading.dGetValue();
    return true;
}

void TEncoderCalibration::vLoad(const plat::IniFile& ini, const std::string& section) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each key defaults to the text in memory, and bSetText refuses a non-number, so a missing or
    // bad key keeps the current input.
    m_encoderReading.bSetText(ini.readString(section, KEY_READING, m_encoderReading.sGetText()));
    m_measuredDistance.bSetText(ini.readString(section, KEY_DISTANCE, m_measuredDistance.sGetText()));
    m_calibratedValue = depthini::dReadFloat(ini, section, KEY_VALUE, m_calibratedValue);
}

void TEncoderCalibration::vSave(plat::IniFile& ini, const std::string& section) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    ini.writeString(section, KEY_READING, m_encoderReading.sGetText());
    ini.writeString(section, KEY_DISTANCE, m_measuredDistance.sGetText());
    depthini::vWriteFloat(ini, section, KEY_VALUE, m_calibratedValue);
}

std::string TEncoderCalibration::sGetEncoderReadingText() const {
    return locked(m_mutex, [&] { return m_encoderReading.sGetText(); });
}

std::string TEncoderCalibration::sGetMeasuredDistanceText() const {
    return locked(m_mutex, [&] { return m_measuredDistance.sGetText(); });
}

std::string TEncoderCalibration::sGetCalibratedValueText() const {
    return plat::formatFloat("0.000", dGetCalibratedValue());
}

double TEncoderCalibration::dGetCalibratedValue() const {
    return locked(m_mutex, [&] { return m_calibratedValue; });
}

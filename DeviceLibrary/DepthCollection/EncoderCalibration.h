#pragma once
// The two figures the operator enters to calibrate a depth encoder (the
// encoder's reading and the distance measured by hand over the same run) and
// the factor derived from them, kept in the encoder's section of the depth
// tracker's settings file. The factor is shown and stored; depth readings
// are not scaled by it. Thread-safe: the settings window changes it while
// other threads may save it.

#include <mutex>
#include <string>

namespace plat {
class IniFile;
}

class TEncoderCalibration {
public:
    /// One input as entered: its text and the number it stands for, which
    /// always agree.
    class TInputValue {
    public:
        /// Takes the text when it is a number (the user's decimal
        /// separator); otherwise returns false and keeps text and value.
        bool bSetText(const std::string& text);
        const std::string& sGetText() const { return m_text; }
        double dGetValue() const { return m_value; }

    private:
        std::string m_text = "1.000";
        double m_value = 1.0;
    };

    TEncoderCalibration();

    /// Both inputs "1.000", calibrated value 1.0.
    void vReset();
    /// Sets the encoder reading, then the measured distance, and computes
    /// measured distance / encoder reading. False at the first text that is
    /// not a number (an input already set stays set), and false without
    /// changing anything when the encoder reading is 0.
    bool bSetInputs(const std::string& measuredDistanceText, const std::string& encoderReadingText);
    /// Why bSetInputs would refuse these texts, as a message for the
    /// operator; empty when they are fine.
    static std::string sCheckInputs(const std::string& measuredDistanceText,
                                    const std::string& encoderReadingText);

    /// Reads "EncoderReading", "MeasuredDistance" and "CalibratedValue" of
    /// the section; missing or unreadable keys keep the values in memory.
    void vLoad(const plat::IniFile& ini, const std::string& section);
    void vSave(plat::IniFile& ini, const std::string& section) const;

    std::string sGetEncoderReadingText() const;
    std::string sGetMeasuredDistanceText() const;
    /// The calibrated value formatted "0.000".
    std::string sGetCalibratedValueText() const;
    double dGetCalibratedValue() const;

private:
    mutable std::mutex m_mutex;
    TInputValue m_encoderReading;
    TInputValue m_measuredDistance;
    double m_calibratedValue = 1.0;
};

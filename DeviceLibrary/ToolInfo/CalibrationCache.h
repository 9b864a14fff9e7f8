#pragma once
// The last calibration reply read from a tool, with the checksum the reply
// carries: kept so that a tool which still reports that checksum need not
// send its calibration again over a slow link. Its JSON form is the
// "Calibration" member of the tool's cache file.
//
// No lock: used on the thread that talks to the tool.

#include <string>

namespace plat {
class JsonObject;
}

class TCalibrationCache {
public:
    TCalibrationCache() = default;

    /// The checksum in upper case.
    std::string sGetChecksum() const;
    const std::string& sGetResponse() const { return m_response; }
    void vSet(const std::string& checksum, const std::string& response);

    /// No member "Calibration": false, nothing changed. Otherwise takes its
    /// "Cal Response" and "Cal Checksum" (each empty when missing); true when
    /// both are non-empty.
    bool bFromJSON(const plat::JsonObject& obj);
    /// Replaces the member "Calibration" with the checksum and the reply.
    void vToJSON(plat::JsonObject& obj) const;

    static constexpr const char* JSON_KEY = "Calibration";
    static constexpr const char* CHECKSUM_KEY = "Cal Checksum";
    static constexpr const char* RESPONSE_KEY = "Cal Response";

private:
    std::string m_checksum;
    std::string m_response;
};

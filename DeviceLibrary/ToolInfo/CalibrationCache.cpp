/*
 * Stores the last calibration reply with its checksum and moves both into and out of a
 * "Calibration" JSON block; the checksum is kept as given and upper-cased only when it is read.
 */
#include "DeviceLibrary/ToolInfo/CalibrationCache.h"

#include <memory>

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

std::string TCalibrationCache::sGetChecksum() const {
    return plat::upperAscii(m_checksum);
}

void TCalibrationCache::vSet(const std::string& checksum, const std::string& response) {
    m_checksum = checksum;
    m_response = response;
}

bool TCalibrationCache::bFromJSON(const plat::JsonObject& obj) {
    const plat::JsonValue* block = obj.get(JSON_KEY);
    if (block == nullptr)
        return false;
    m_response = sReadJSONString(RESPONSE_KEY, block);
    m_checksum = sReadJSONString(CHECKSUM_KEY, block);
    return !m_response.empty() && !m_checksum.empty();
}

void TCalibrationCache::vToJSON(plat::JsonObject& obj) const {
    // Removes every existing "Calibration" pair, so a file holding duplicates ends up with exactly
    // one.
    while (obj.removePair(JSON_KEY)) {
    }
    auto block = std::make_unique<plat::JsonObject>();
    block->addPair(CHECKSUM_KEY, m_checksum);
    block->addPair(RESPONSE_KEY, m_response);
    obj.addPair(JSON_KEY, std::move(block));
}

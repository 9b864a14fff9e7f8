/*
 * Keeps a survey log's selection sets and its imported manual stations, and moves them to and from
 * a "SelectedStations" JSON block that holds three key arrays and an "Imported" array. Reading
 * merges into what is already held instead of replacing it, so a read after vClearSelection gives
 * only what the file holds. The select, deselect and clear methods edit the sets directly. Only
 * vClearSelection also drops the imported stations.
 */
#include "DeviceLibrary/SurveyData/SelectedStations.h"

#include <limits>

#include "DeviceLibrary/Logging/SettingsNotice.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

// Read and write both use entry 0 for the north-seeking set, 1 for sections and 2 for manual
// numbers, so reordering this array would swap the sets in every file written from then on.
constexpr const char* SET_KEYS[] = {"SelectedNS", "SelectedCont", "SelectedManual"};

/// A key as the logs keep it: a decimal number of 32 bits, signed numbers
/// wrapping as the older files wrote them.
bool bTryReadKey(const plat::JsonValue* value, uint32_t& key) {
    int64_t v = 0;
    // Accepts -2147483648 up to 4294967295 so that both signed and unsigned keys load; the cast
    // below turns -1 into 4294967295.
    if (!plat::tryStrToInt64(sReadJSONValueString(value), v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<uint32_t>::max())
        return false;
    key = static_cast<uint32_t>(v);
    return true;
}

void vReadKeys(const plat::JsonObject& block, const char* name, TStationKeySet& keys) {
    const plat::JsonArray* array = block.getArray(name);
    // A missing array leaves that set as it was, so a block lacking one of the three keys still
    // loads the others.
    if (array == nullptr)
        return;
    for (const auto& item : array->items()) {
        uint32_t key = 0;
        if (bTryReadKey(item.get(), key))
            keys.insert(key);
        else
            settings_notice::vLogWarning(std::string("Well path selection key dropped from ") + name +
                                             ": \"" + sReadJSONValueString(item.get()) + "\" is no number",
                                         __FILE__, __LINE__);
    }
}

std::unique_ptr<plat::JsonArray> keysArray(const TStationKeySet& keys) {
    auto array = std::make_unique<plat::JsonArray>();
    for (uint32_t key : keys)
        array->add(sJSONIntText(key));
    return array;
}

} // namespace

void TSelectedStations::vReadJSON(const plat::JsonValue* json) {
    if (json == nullptr || !json->isObject())
        return;
    const plat::JsonObject* block = static_cast<const plat::JsonObject*>(json)->getObject("SelectedStations");
    if (block == nullptr)
        return;
    vReadKeys(*block, SET_KEYS[0], SelectedNS);
    vReadKeys(*block, SET_KEYS[1], SelectedCont);
    vReadKeys(*block, SET_KEYS[2], SelectedManual);
    if (const plat::JsonArray* imported = block->getArray("Imported")) {
        // Numbers follow the count held: with two imported stations the next one gets 3. If number
        // 3 is already taken, for example when numbers 1 and 3 are held, emplace keeps the old
        // station and the new one is not stored.
        for (const auto& item : imported->items())
            vAddImported(TManualStation(static_cast<int32_t>(Imported.size()) + 1, item.get()));
    }
}

void TSelectedStations::vWriteJSON(plat::JsonObject& obj) const {
    auto block = std::make_unique<plat::JsonObject>();
    block->addPair(SET_KEYS[0], keysArray(SelectedNS));
    block->addPair(SET_KEYS[1], keysArray(SelectedCont));
    block->addPair(SET_KEYS[2], keysArray(SelectedManual));
    auto imported = std::make_unique<plat::JsonArray>();
    for (const auto& [number, station] : Imported) {
        auto item = std::make_unique<plat::JsonObject>();
        station.vWriteJSON(*item);
        imported->add(std::move(item));
    }
    block->addPair("Imported", std::move(imported));
    obj.addPair("SelectedStations", std::move(block));
}

void TSelectedStations::vAddImported(const TManualStation& station) {
    Imported.emplace(station.iGetNumber(), station);
}

bool TSelectedStations::bIsNSSelected(uint32_t timestamp) const {
    return SelectedNS.count(timestamp) != 0;
}

void TSelectedStations::vSelectNS(uint32_t timestamp) {
    SelectedNS.insert(timestamp);
}

void TSelectedStations::vSelectSection(uint32_t index) {
    SelectedCont.insert(index);
}

void TSelectedStations::vSelectManual(uint32_t number) {
    SelectedManual.insert(number);
}

void TSelectedStations::vDeselect(const TStationKeySet& nsTimes, const TStationKeySet& sections,
                                  const TStationKeySet& manualNumbers) {
    for (uint32_t key : nsTimes)
        SelectedNS.erase(key);
    for (uint32_t key : sections)
        SelectedCont.erase(key);
    for (uint32_t key : manualNumbers)
        SelectedManual.erase(key);
}

void TSelectedStations::vClearSelection() {
    SelectedNS.clear();
    SelectedCont.clear();
    SelectedManual.clear();
    // Unlike vDeselect, this drops the imported stations as well.
    Imported.clear();
}

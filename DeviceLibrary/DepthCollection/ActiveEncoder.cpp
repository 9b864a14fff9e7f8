/*
 * Holds the one depth encoder in use behind a mutex and replaces it by type key, using a table of
 * makers. Callers get shared copies, so a replaced encoder lives on until its last user lets go.
 * The retired encoder is disconnected outside the lock. Once vSave or vLoad has recorded a
 * settings file, a newly made encoder reads its settings from that file.
 */
#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"

#include <functional>
#include <utility>

#include "DeviceLibrary/DepthCollection/AMD2A040Encoder.h"
#include "DeviceLibrary/DepthCollection/Benchmark603Encoder.h"
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "DeviceLibrary/DepthCollection/TestEncoder.h"
#include "DeviceLibrary/DepthCollection/Wireline4GEncoder.h"
#include "DeviceLibrary/DepthCollection/WirelineEngineeringWDT.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"

namespace {

using TMaker = std::function<std::unique_ptr<TDepthEncoder>(const std::string&)>;

// Built once, on first use; its order sets the order of typeKeys. Each maker receives the traffic
// log path, and the test encoder ignores it.
const std::vector<std::pair<std::string, TMaker>>& encoderTable() {
    static const std::vector<std::pair<std::string, TMaker>> table = {
        {TAMD2A040Encoder::TYPE_KEY,
         [](const std::string& log) { return std::make_unique<TAMD2A040Encoder>(log); }},
        {TBenchmark603Encoder::TYPE_KEY,
         [](const std::string& log) { return std::make_unique<TBenchmark603Encoder>(log); }},
        {TWirelineEngineeringWDT::TYPE_KEY,
         [](const std::string& log) { return std::make_unique<TWirelineEngineeringWDT>(log); }},
        {TWireline4GEncoder::TYPE_KEY,
         [](const std::string& log) { return std::make_unique<TWireline4GEncoder>(log); }},
        {TTestEncoder::TYPE_KEY, [](const std::string&) { return std::make_unique<TTestEncoder>(); }},
    };
    return table;
}

/// Disconnects an encoder that is no longer in use; a port that will not
/// close properly must not keep the new encoder from taking over.
void vRetire(const std::shared_ptr<TDepthEncoder>& encoder) {
    try {
        encoder->bDisconnect();
    } catch (const std::exception&) {
    }
}

} // namespace

// Starts with a test encoder, and m_encoder never becomes null: createEncoder falls back to a test
// encoder and vInstallEncoder ignores null.
TActiveEncoder::TActiveEncoder(const std::string& commLogPath)
    : m_commLogPath(commLogPath), m_encoder(std::make_shared<TTestEncoder>()) {}

TActiveEncoder::~TActiveEncoder() {
    vRetire(m_encoder);
}

const std::vector<std::string>& TActiveEncoder::typeKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const auto& entry : encoderTable())
            out.push_back(entry.first);
        return out;
    }();
    return keys;
}

std::unique_ptr<TDepthEncoder> TActiveEncoder::createEncoder(const std::string& typeKey,
                                                             const std::string& commLogPath) {
    for (const auto& [key, make] : encoderTable())
        if (key == typeKey)
            return make(commLogPath);
    // An unknown key gives a test encoder instead of an error.
    return std::make_unique<TTestEncoder>();
}

// Returns a shared copy, so the caller keeps the encoder alive even if another thread replaces it
// in the meantime.
std::shared_ptr<TDepthEncoder> TActiveEncoder::pGetEncoder() const {
    return locked(m_mutex, [&] { return m_encoder; });
}

std::string TActiveEncoder::sGetTypeKey() const {
    return pGetEncoder()->sGetTypeKey();
}

void TActiveEncoder::vSelectEncoder(const std::string& typeKey) {
    std::string settingsPath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Same key: nothing is replaced and no settings are reloaded.
        if (m_encoder->sGetTypeKey() == typeKey)
            return;
        settingsPath = m_settingsPath;
    }
    // Creation and ini loading run outside the lock, so readers of the current encoder do not wait
    // on file access.
    std::shared_ptr<TDepthEncoder> fresh = createEncoder(typeKey, m_commLogPath);
    // Settings are loaded only after vSave or vLoad has recorded a file.
    if (!settingsPath.empty()) {
        plat::IniFile ini(settingsPath);
        fresh->vLoadSettings(ini, fresh->sGetTypeKey());
    }
    std::shared_ptr<TDepthEncoder> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::exchange(m_encoder, fresh);
    }
    // The old encoder is disconnected only after the lock is released.
    vRetire(previous);
}

void TActiveEncoder::vInstallEncoder(std::shared_ptr<TDepthEncoder> encoder) {
    if (!encoder)
        return;
    std::shared_ptr<TDepthEncoder> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Installing the current encoder again does nothing, so the encoder in use is not
        // disconnected.
        if (m_encoder == encoder)
            return;
        previous = std::exchange(m_encoder, std::move(encoder));
    }
    vRetire(previous);
}

void TActiveEncoder::vSave(plat::IniFile& ini) {
    const std::shared_ptr<TDepthEncoder> encoder = pGetEncoder();
    const std::string key = encoder->sGetTypeKey();
    // The active key is written first, then all of the encoder's settings under that key; the file
    // name is kept so later selections load from it.
    ini.writeString(SECTION, KEY_ACTIVE, key);
    encoder->vSaveAll(ini, key);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settingsPath = ini.fileName();
}

void TActiveEncoder::vLoad(const plat::IniFile& ini) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The path is recorded before the selection, so a newly made encoder loads its settings
        // from this file.
        m_settingsPath = ini.fileName();
    }
    // Without an active entry, the current type is kept.
    vSelectEncoder(ini.readString(SECTION, KEY_ACTIVE, sGetTypeKey()));
    const std::shared_ptr<TDepthEncoder> encoder = pGetEncoder();
    // vLoadAll also covers an unchanged key, where vSelectEncoder returned without loading; the
    // encoder is then left disconnected.
    encoder->vLoadAll(ini, encoder->sGetTypeKey());
    encoder->bDisconnect();
}

void TActiveEncoder::vPauseTestEncoder() {
    vSetTestEncoderHold(true);
}

void TActiveEncoder::vRestartTestEncoder() {
    vSetTestEncoderHold(false);
}

void TActiveEncoder::vSetTestEncoderHold(bool hold) {
    const std::shared_ptr<TDepthEncoder> encoder = pGetEncoder();
    // Only the test encoder has a hold; other types are left untouched.
    if (encoder->sGetTypeKey() != TTestEncoder::TYPE_KEY)
        return;
    if (auto* test = dynamic_cast<TTestEncoder*>(encoder.get()))
        test->vSetHold(hold);
}

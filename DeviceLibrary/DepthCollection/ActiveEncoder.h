#pragma once
// Owns the one depth encoder in use, chooses its class by a type key, and
// keeps that key and the encoder's settings in the depth tracker's settings
// file. There is always exactly one encoder: the simulated one until a
// stored or chosen type replaces it.
//
// The encoder is held in shared ownership: pGetEncoder() hands out a
// reference that keeps the encoder alive, so the collector thread can read
// it while the GUI thread selects another type. Selecting swaps the encoder
// under a short lock and then disconnects the old one, which ends a read in
// progress on it (that read fails); the old object goes when its last
// holder lets go. Callable from any thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TDepthEncoder;

namespace plat {
class IniFile;
}

class TActiveEncoder {
public:
    static constexpr const char* SECTION = "DepthEncoder";
    static constexpr const char* KEY_ACTIVE = "ActiveEncoder";

    /// commLogPath: the traffic log handed to the serial encoders.
    explicit TActiveEncoder(const std::string& commLogPath);
    ~TActiveEncoder();
    TActiveEncoder(const TActiveEncoder&) = delete;
    TActiveEncoder& operator=(const TActiveEncoder&) = delete;

    /// The type keys of the encoders, in the order of the encoder table.
    static const std::vector<std::string>& typeKeys();
    /// A new encoder of the class the key names (exact match, case and
    /// blanks count); the simulated encoder for any other key.
    static std::unique_ptr<TDepthEncoder> createEncoder(const std::string& typeKey,
                                                        const std::string& commLogPath);

    /// The encoder in use (never null); keeps it alive while held.
    std::shared_ptr<TDepthEncoder> pGetEncoder() const;
    std::string sGetTypeKey() const;

    /// Nothing when the key is the current encoder's. Otherwise an encoder
    /// of the key's class (the simulated one for an unknown key) becomes the
    /// current one, with its default calibration and, once the settings file
    /// is known (after vLoad or vSave), its own link settings from the file;
    /// the previous one is disconnected.
    void vSelectEncoder(const std::string& typeKey);
    /// Makes an encoder built elsewhere the current one (a unit outside the
    /// type table, or a test's scripted encoder); the previous one is
    /// disconnected as by vSelectEncoder. A null encoder changes nothing.
    void vInstallEncoder(std::shared_ptr<TDepthEncoder> encoder);
    /// Writes the type key as "ActiveEncoder" in "DepthEncoder", then the
    /// encoder's settings and calibration into the section of its key.
    void vSave(plat::IniFile& ini);
    /// Selects the stored type (the current key when none is stored), loads
    /// its settings and calibration from its section and disconnects it.
    void vLoad(const plat::IniFile& ini);

    /// Holds the simulated encoder's depth when it is the current one.
    void vPauseTestEncoder();
    /// Releases the simulated encoder's depth when it is the current one.
    void vRestartTestEncoder();

private:
    void vSetTestEncoderHold(bool hold);

    const std::string m_commLogPath;
    mutable std::mutex m_mutex; ///< guards the two fields below
    std::shared_ptr<TDepthEncoder> m_encoder;
    std::string m_settingsPath; ///< the file last loaded from or saved to
};

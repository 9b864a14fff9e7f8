/*
 * Owns the settings objects; it loads them from the settings ini at construction, saves them in
 * the destructor, and writes and reads the "Settings" block of the survey data files. Each
 * measurement item comes from the survey settings unless the testing settings override that item,
 * and each item chooses its source on its own. Those wanted values are compared with what the tool
 * reported (ToolParameters plus two debug flags) to tell whether the tool needs setting up again.
 * The manager also formats the survey parameters sent to the tool and passes on the thresholds of
 * the active movement profile.
 */
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"

#include <exception>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Logging/SettingsNotice.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Dialogs.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"

namespace {

const char* const SETTINGS_BLOCK = "Settings";
const char* const OLD_SETTINGS_BLOCK = "Survey Parameters";

/// The second pair of that name, or nullptr: a file may carry an empty
/// block followed by a full one.
const plat::JsonValue* secondPair(const plat::JsonObject& root, const std::string& name) {
    // Example: pairs "Settings" {}, "Other", "Settings" {…} give the second "Settings" value; a
    // single "Settings" pair gives nullptr.
    bool seen = false;
    for (const auto& [pairName, value] : root.pairs()) {
        if (pairName != name)
            continue;
        if (seen)
            return value.get();
        seen = true;
    }
    return nullptr;
}

} // namespace

TSettingsManager::TSettingsManager(const std::string& dataFolder) {
    // An empty folder means the program data folder; it is created first so the ini can be read
    // and written there.
    const std::string folder = dataFolder.empty() ? TOptionSettings::sGetProgramDataFolder() : dataFolder;
    plat::forceDirectories(folder);
    DisplaySettings = std::make_unique<TDisplaySettingsEx>();
    TimerSettings = std::make_unique<TTimerSettings>();
    OptionSettings = std::make_unique<TOptionSettings>(folder);
    SurveySettings = std::make_unique<TSurveySettings>();
    TestingSettings = std::make_unique<TTestingSettings>();
    ToolParameters = std::make_unique<TMeasurementSettings>();
    OffsetSettings = std::make_unique<TOffsetSettings>();
    // Both tool flags start false until the tool's report sets them.
    ToolGyroDebugData = false;
    ToolMotionDetectionDebug = false;
    // Loading comes last, after every object that bLoad reaches exists.
    bLoad();
}

TSettingsManager::~TSettingsManager() {
    // The destructor must not throw, so every failure of the save is caught here.
    try {
        vSave();
    } catch (const std::exception& e) {
        // A settings file that cannot be written must not end the program
        // while it shuts down: tell the log and the operator, then go on.
        // The settings span two files: the failure's own text names the one
        // that was not written, and why.
        settings_notice::vLogError(std::string("Settings not saved: ") + e.what(), __FILE__, __LINE__);
        // The dialog has its own try, so a dialog that fails during shutdown is ignored.
        try {
            settings_notice::iAskOperator("Settings not saved",
                                          std::string("The settings could not be saved.\n\n") + e.what(),
                                          plat::MB_OK | plat::MB_ICONWARNING);
        } catch (...) {
        }
    } catch (...) {
    }
}

bool TSettingsManager::bLoad() {
    // The five loads read one ini within one batch, in the same order as the saves in vSave.
    const plat::IniFile ini(sGetSettingsIniPath());
    const plat::IniFile::Batch batch(ini);
    SurveySettings->vLoadIni(ini);
    DisplaySettings->vLoadIni(ini);
    TimerSettings->vLoadIni(ini);
    OptionSettings->bLoadIni(ini);
    TestingSettings->vLoadIni(ini);
    // Always returns true.
    return true;
}

void TSettingsManager::vSave() {
    // One rewrite for all the keys, applied to the file as it is on disk at
    // that moment, so the sections kept by other owners of this file stay as
    // they are.
    plat::IniFile ini(sGetSettingsIniPath());
    plat::IniFile::Batch batch(ini);
    SurveySettings->vSaveIni(ini);
    DisplaySettings->vSaveIni(ini);
    TimerSettings->vSaveIni(ini);
    OptionSettings->vSaveIni(ini);
    TestingSettings->vSaveIni(ini);
    // An exception from any save or from commit passes to the caller; the destructor catches it.
    batch.commit();
}

std::string TSettingsManager::sGetSettingsIniPath() const {
    return OptionSettings->sGetSettingsIniPath();
}

void TSettingsManager::vWriteJson(plat::JsonObject& root) const {
    auto block = std::make_unique<plat::JsonObject>();
    // These two marker pairs are what bReadJson checks before it accepts a block.
    block->addPair("Vendrake", "Tools");
    block->addPair("North Seeker", "2D");
    DisplaySettings->vWriteJson(*block);
    OffsetSettings->vWriteJson(*block);
    SurveySettings->vWriteJson(*block);
    OptionSettings->vWriteJson(*block);
    // The block is moved into root, which owns it from then on.
    root.addPair(SETTINGS_BLOCK, std::move(block));
}

bool TSettingsManager::bReadJson(const plat::JsonObject& root) {
    // The current block name is tried first, and the older "Survey Parameters" only when it is
    // absent.
    const plat::JsonValue* block = root.get(SETTINGS_BLOCK);
    if (block == nullptr)
        block = root.get(OLD_SETTINGS_BLOCK);
    if (block == nullptr)
        return false;
    // If the empty block came from "Survey Parameters", the "Settings" lookup has already failed,
    // so block becomes nullptr and the file is refused; if it came from "Settings", the next pair
    // of that name is used.
    if (block->isObject() && static_cast<const plat::JsonObject*>(block)->count() == 0) {
        // An empty block may be followed by the full one. The root is left
        // as it is: reading a file never changes the caller's document.
        block =
            root.get(SETTINGS_BLOCK) == block ? secondPair(root, SETTINGS_BLOCK) : root.get(SETTINGS_BLOCK);
        if (block == nullptr)
            return false;
    }
    // Both markers must match exactly; a block without them is refused before any settings change.
    if (sReadJSONString("Vendrake", block) != "Tools" || sReadJSONString("North Seeker", block) != "2D")
        return false;
    // The four reads apply in turn and their results are not checked, so the file counts as read
    // even when its survey name is refused.
    DisplaySettings->vReadJson(block);
    OffsetSettings->vReadJson(block);
    SurveySettings->bReadJson(block);
    OptionSettings->bReadJson(block);
    return true;
}

const TMeasurementSettings& TSettingsManager::BinSource() const {
    // The override measurement replaces the survey's only for bins 0 to 2; the other items have
    // their own switches below.
    return TestingSettings->bOverrideBinCounts() ? *TestingSettings->OverrideSurvey->Measurement
                                                 : *SurveySettings->Measurement;
}

const TMeasurementSettings& TSettingsManager::OptimalBinSource() const {
    // Bin 6 has a switch of its own, apart from bins 0 to 2.
    return TestingSettings->bOverrideOptimalBin() ? *TestingSettings->OverrideSurvey->Measurement
                                                  : *SurveySettings->Measurement;
}

const TMeasurementSettings& TSettingsManager::FilterSource() const {
    return TestingSettings->bOverrideFilter() ? *TestingSettings->OverrideSurvey->Measurement
                                              : *SurveySettings->Measurement;
}

const TMeasurementSettings& TSettingsManager::TypeSource() const {
    return TestingSettings->bOverrideMeasurementType() ? *TestingSettings->OverrideSurvey->Measurement
                                                       : *SurveySettings->Measurement;
}

const TMeasurementSettings& TSettingsManager::FlipSource() const {
    return TestingSettings->bOverrideFlipCount() ? *TestingSettings->OverrideSurvey->Measurement
                                                 : *SurveySettings->Measurement;
}

uint16_t TSettingsManager::iGetBin0() const {
    const TMeasurementSettings& m = BinSource();
    // The lock belongs to the chosen object and is taken after the choice; each getter chooses
    // again, so a switch changed between calls can mix sources within one computation.
    TMXLock lock(m.GetMutex());
    return m.Bin0;
}

uint16_t TSettingsManager::iGetBin1() const {
    const TMeasurementSettings& m = BinSource();
    TMXLock lock(m.GetMutex());
    return m.Bin1;
}

uint16_t TSettingsManager::iGetBin2() const {
    const TMeasurementSettings& m = BinSource();
    TMXLock lock(m.GetMutex());
    return m.Bin2;
}

uint16_t TSettingsManager::iGetBin6() const {
    const TMeasurementSettings& m = OptimalBinSource();
    TMXLock lock(m.GetMutex());
    return m.Bin6;
}

int TSettingsManager::iGetFilter() const {
    return FilterSource().iGetFilter();
}

std::string TSettingsManager::sGetFilterCode() const {
    return TMeasurementSettings::sFilterCode(iGetFilter());
}

bool TSettingsManager::bIsOptimalMeasurement() const {
    const TMeasurementSettings& m = TypeSource();
    TMXLock lock(m.GetMutex());
    // Only type 1 counts as optimal.
    return m.MeasurementType == 1;
}

uint16_t TSettingsManager::iGetFlipCount() const {
    const TMeasurementSettings& m = FlipSource();
    TMXLock lock(m.GetMutex());
    return m.FlipCount;
}

int32_t TSettingsManager::iGetMeasurementTime() const {
    // Each input is fetched by its own getter, so the inputs may come from different sources when
    // the testing switches differ.
    return TMeasurementSettings::iMeasurementTimeSeconds(iGetBin0(), iGetBin1(), iGetBin2(), iGetFlipCount(),
                                                         iGetFilter());
}

int32_t TSettingsManager::iGetOptimalMeasurementTime() const {
    return TMeasurementSettings::iOptimalMeasurementTimeSeconds(iGetBin6(), iGetFilter(),
                                                                bIsOptimalMeasurement());
}

int32_t TSettingsManager::iGetMeasurementTimeout() const {
    // Example: a 120 s measurement gives a 130 s timeout.
    return iGetMeasurementTime() + 10;
}

int32_t TSettingsManager::iGetStationTimeout() const {
    // Example: a minimum rest time of 30 plus a measurement timeout of 130 gives 160.
    return SurveySettings->iGetMinRestTime() + iGetMeasurementTimeout();
}

bool TSettingsManager::bParametersEqual(const TMeasurementSettings& parameters) const {
    // GetValues copies all the values in one go, so the tool's side of the comparison is one
    // consistent set.
    const TMeasurementSettings::TValues p = parameters.GetValues();
    // A filter outside the table (an unknown code reported by the tool) is
    // never the wanted one.
    if (p.Filter > 10)
        return false;
    // Each value is compared with the wanted value from its item's source; the measurement type is
    // compared only as optimal or not, so types 0 and 2 count as equal.
    return p.Bin0 == iGetBin0() && p.Bin1 == iGetBin1() && p.Bin2 == iGetBin2() && p.Bin6 == iGetBin6() &&
           p.Filter == iGetFilter() && p.FlipCount == iGetFlipCount() &&
           (p.MeasurementType == 1) == bIsOptimalMeasurement();
}

bool TSettingsManager::bParametersDiffer(const TMeasurementSettings& parameters) const {
    return !bParametersEqual(parameters);
}

bool TSettingsManager::bToolParametersCurrent() const {
    if (bParametersDiffer(*ToolParameters))
        return false;
    bool gyroDebug;
    {
        // The testing settings' lock covers only this read, so it is not held while the tool flags
        // are loaded.
        TMXLock lock(TestingSettings->GetMutex());
        gyroDebug = TestingSettings->GyroDebugData;
    }
    if (gyroDebug != ToolGyroDebugData.load())
        return false;
    return TestingSettings->bMotionDetectionDebug() == ToolMotionDetectionDebug.load();
}

void TSettingsManager::vSetToolParameters(uint16_t bin0, uint16_t bin1, uint16_t bin2, uint16_t bin6,
                                          int filterCode, uint16_t flipCount) {
    // The filter goes in as the tool's code, so an unknown code stays visible to bParametersEqual.
    ToolParameters->bSetBins(bin0, bin1, bin2, bin6);
    ToolParameters->vSetReportedFilterCode(filterCode);
    ToolParameters->vSetFlipCount(flipCount);
}

std::string TSettingsManager::sZeroPadded(int64_t value, int width) {
    // Example: 7 with width 3 gives "007"; 1234 with width 3 stays "1234".
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

std::string TSettingsManager::sGetFlipCountParam() const {
    return sZeroPadded(iGetFlipCount(), 3);
}

std::string TSettingsManager::sGetMinRestTimeParam() const {
    return sZeroPadded(SurveySettings->iGetMinRestTime(), 2);
}

std::string TSettingsManager::sGetMaxReadingsParam() const {
    return sZeroPadded(SurveySettings->iGetMaxReadings(), 2);
}

std::string TSettingsManager::sGetSurveyNameParam() const {
    // The name padded to 32 bytes, the form sent to the tool.
    return OptionSettings->sGetPaddedSurveyName();
}

double TSettingsManager::dGetNSAccelMean() const {
    // Each threshold getter asks for the active profile anew; GetActiveProfile throws when none is
    // selected or the name is unknown, and the exception passes to the caller.
    return SurveySettings->Profiles->GetActiveProfile().dGetNSAccelMean();
}
double TSettingsManager::dGetNSGyroMean() const {
    return SurveySettings->Profiles->GetActiveProfile().dGetNSGyroMean();
}
double TSettingsManager::dGetNSAccelStdDev() const {
    return SurveySettings->Profiles->GetActiveProfile().dGetNSAccelStdDev();
}
double TSettingsManager::dGetNSGyroStdDev() const {
    return SurveySettings->Profiles->GetActiveProfile().dGetNSGyroStdDev();
}
double TSettingsManager::dGetSPAccelMean() const {
    return SurveySettings->Profiles->GetActiveProfile().dGetSPAccelMean();
}
double TSettingsManager::dGetSPGyroMean() const {
    return SurveySettings->Profiles->GetActiveProfile().dGetSPGyroMean();
}
double TSettingsManager::dGetSPAccelStdDev() const {
    return SurveySettings->Profiles->GetActiveProfile().dGetSPAccelStdDev();
}
double TSettingsManager::dGetSPGyroStdDev() const {
    return SurveySettings->Profiles->GetActiveProfile().dGetSPGyroStdDev();
}
int32_t TSettingsManager::iGetNSAccelMeanCounts() const {
    return SurveySettings->Profiles->GetActiveProfile().iGetNSAccelMeanCounts();
}
int32_t TSettingsManager::iGetNSGyroMeanCounts() const {
    return SurveySettings->Profiles->GetActiveProfile().iGetNSGyroMeanCounts();
}
int32_t TSettingsManager::iGetNSAccelStdDevCounts() const {
    return SurveySettings->Profiles->GetActiveProfile().iGetNSAccelStdDevCounts();
}
int32_t TSettingsManager::iGetNSGyroStdDevCounts() const {
    return SurveySettings->Profiles->GetActiveProfile().iGetNSGyroStdDevCounts();
}

bool TSettingsManager::bUsePreferredAzimuth() const {
    // Either the testing switch or orientation choice 1 turns this on.
    return TestingSettings->bAlwaysUsePreferredAzimuth() || SurveySettings->iGetOrientationSelect() == 1;
}

bool TSettingsManager::bValidateSettings() {
    // The file check comes first and may show dialogs; the survey's completeness is checked only
    // when it passes.
    return OptionSettings->bIsSurveyFileValid(true) && SurveySettings->bIsComplete();
}

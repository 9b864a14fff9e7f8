#pragma once
// The whole in-memory survey record: the raw survey data plus the well path
// built from it, the continuous paths into which the sections are chained,
// the section being recorded, the tool-face, inclination and azimuth offsets
// and the survey-parameter updates sent to the tool. It keeps the stations
// consistent after every change (depths, offsets, well-path selection,
// section references) and writes and reads the survey data block.
//
// One instance lives in the controller for the life of the program. The tool
// thread adds and recalculates, the depth collector logs depths, the GUI and
// check threads read, write, load and clear: the data mutex of the chain
// (TGyroToolData) guards every member here as well, and the busy cursor is
// shown only when the GUI thread itself recalculates, before the mutex is
// taken, so no GUI code runs under it.

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "DeviceLibrary/SurveyData/ContinuousPath.h"
#include "DeviceLibrary/SurveyData/RawSurveyData.h"
#include "DeviceLibrary/SurveyData/WellPath.h"

class TCollectedData : public TRawSurveyData {
public:
    using TPathMap = std::map<uint16_t, TContinuousPath>;
    using TOffsetMap = std::map<int32_t, double>;

    TCollectedData();
    ~TCollectedData() override;

    /// Empties stations, log, memory stations and paths, clears the survey
    /// settings and resets the well path; the current section stays.
    void vClear();
    /// Empties the offsets and the settings updates and applies the (now
    /// zero) offsets to every station.
    void vClearSurveySettings();
    /// Empties the well path's logs and edits, then recalculates in full.
    void vResetWellPath();
    /// Depths from the log (all stations when full, else north-seeking and
    /// memory stations only), offsets, well path.
    void vRecalculate(bool full);
    void vApplyOffsets();

    /// The offset of the latest entry not later than the time; 0 before the
    /// first entry.
    double dGetTFOffset(int32_t time) const;
    double dGetIncOffset(int32_t time) const;
    /// The azimuth offset in radians, 0 when none is set.
    double dGetAzOffset() const;
    /// The azimuth offset text (degrees) as read; empty for none.
    std::string sGetAzOffset() const;

    /// Depth, course length (from the section's length), run type and
    /// offsets of one stored continuous station; with calculate its absolute
    /// azimuth too; then the well path.
    void vUpdateContinuousStation(uint16_t sectionIndex, int32_t time, bool calculate);
    /// Selects a north-seeking station with a set depth into the log(s) of its
    /// run type, then recalculates the well path.
    void vSelectNSStation(int32_t time);
    /// Selects the sections of every calculated path into the in-run or
    /// out-run log, then recalculates the well path.
    void vSelectContinuousPaths();
    /// Ties every section to the nearest selected north-seeking (or manual)
    /// stations within the threshold, then rebuilds and corrects the paths.
    void vAssignSectionReferences(bool applyReferences, bool backCorrection, double threshold);
    void vSetCurrentSection(uint16_t index);
    void vClearCurrentSection();

    /// The station with the well path's edit of it applied.
    TNSStation GetEditedNSStation(int32_t time) const;

    /// Appends the text of a survey-parameter update sent to the tool.
    void vAddSettingsUpdate(const std::string& packetText);
    std::deque<std::string> GetSettingsUpdates() const;
    TOffsetMap GetTFOffsets() const;
    TOffsetMap GetIncOffsets() const;

    /// Copies for readers on other threads.
    TPathMap GetContinuousPaths() const;
    TContinuousPath GetCurrentPath() const;

    TWellPath& GetWellPath() { return WellPath; }
    const TWellPath& GetWellPath() const { return WellPath; }

    /// The raw survey data's keys, "WellPath", then "SurveySettings".
    void vWriteJSON(plat::JsonObject& obj) const;
    /// The same members, written into the object the writer has open, the
    /// station arrays station by station: the survey data file of a long
    /// survey is written this way without its tree.
    void vWriteJSON(plat::JsonWriter& writer) const;
    /// Adds what the block holds to what is held; recomputes nothing but the
    /// well path. All or nothing: a block of the older layout (a "WellPath"
    /// without a planned log) raises EOldStyleDataFile, one holding a known
    /// member of the wrong kind ("NS Stations" that is no list, say)
    /// EDamagedDataFile, and one with an element that does not read (a
    /// station whose packet is no hex text) the element's error; nothing is
    /// added then.
    void vReadJSON(const plat::JsonObject& obj);

private:
    void vWriteMembers(TJsonBlockSink& sink) const;
    void vRecalculateLocked(bool full);
    void vResetWellPathLocked();
    void vBuildContinuousPaths();
    void vCalculateContinuousPaths(bool applyReferences, bool backCorrection);
    void vReadSurveySettingsJSON(const plat::JsonObject& obj);
    /// Raises what makes a block unreadable as a whole, before any reading.
    static void vCheckJSON(const plat::JsonObject& obj);
    /// Reads the block into this data under the data mutex; an element that
    /// does not read raises part-way.
    void vReadMembersJSON(const plat::JsonObject& obj);

    TWellPath WellPath;
    TPathMap ContinuousPaths;
    TContinuousPath CurrentPath;
    TOffsetMap TFOffsets;
    TOffsetMap IncOffsets;
    std::string AzOffset;
    std::deque<std::string> SettingsUpdates;
};

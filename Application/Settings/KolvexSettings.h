#pragma once
// The application's own settings file "Kolvexer.ini" in the working folder.
// Each section belongs to the object that uses it: the rig client's address
// and movement values ("CalRig", "CalRigMovement"), the check thresholds
// ("KolvexThresholds", kept here) and the directions offered at start
// ("Directions"). Loading hands the file to each owner in turn and has the
// rig panel and the check views redrawn; saving writes each owner's keys
// and leaves the rest of the file alone.
//
// Made by the main window, loaded when it is first shown and saved when it
// goes; GUI thread only. The presenters are not owned and outlive it.

#include <string>

#include "Application/Check/KolvexThresholds.h"

class TCalRigPresenter;
class TKolvexPresenter;

class TKolvexSettings {
public:
    static constexpr const char* FILE_NAME = "Kolvexer.ini";

    /// The thresholds start at their defaults.
    TKolvexSettings(TCalRigPresenter& rigPresenter, TKolvexPresenter& checkPresenter);

    /// Reads the thresholds, the rig's address and movement values and the
    /// directions, then redraws the rig panel and the check views. A missing
    /// file or key leaves its owner's value. A part that does not read (a
    /// rig port that is no number) does not keep the others from loading:
    /// its error is raised after all parts were read.
    void vLoad(const std::string& workingFolder);
    /// Writes the thresholds, the rig's values and the directions (one
    /// rewrite of the file). plat::EIniFileException when it cannot be
    /// written.
    void vSave(const std::string& workingFolder);

    static std::string sGetPath(const std::string& workingFolder);

    TKolvexThresholds& GetThresholds() { return m_thresholds; }
    const TKolvexThresholds& GetThresholds() const { return m_thresholds; }

private:
    TCalRigPresenter& m_rigPresenter;
    TKolvexPresenter& m_checkPresenter;
    TKolvexThresholds m_thresholds;
};

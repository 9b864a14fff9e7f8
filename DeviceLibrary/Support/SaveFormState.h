#pragma once
// Keeps a window's bounds and maximized state in "FormStates.ini" (one
// section per window, named after the window's component name): restored
// when the window is built, saved when it is freed. GUI thread only.

#include <string>

#include "Platform/Controls.h"

class TSaveFormState {
public:
    static constexpr const char* FILE_NAME = "FormStates.ini";

    /// Keeps both (the form is not owned) and restores the form.
    TSaveFormState(plat::IFormBounds& form, std::string sFolder);
    /// Saves the form; a failed write is dropped (a destructor cannot report).
    ~TSaveFormState();
    TSaveFormState(const TSaveFormState&) = delete;
    TSaveFormState& operator=(const TSaveFormState&) = delete;

    void vRestore();
    /// Writes the five keys; throws plat::EIniFileException when it cannot.
    void vSave();

    std::string sGetFileName() const;

private:
    plat::IFormBounds& m_form;
    std::string m_sFolder;
};

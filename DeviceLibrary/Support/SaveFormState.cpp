/*
 * Restores a form's bounds from an INI file in the given folder when built, and writes them back
 * when destroyed. The form's component name selects the section. On restore, missing keys fall
 * back to the form's current values. The form is maximized if the file asks for it, if it cannot
 * be read, or if the restored bounds reach past the work area.
 */
#include "DeviceLibrary/Support/SaveFormState.h"

#include <exception>

#include "Platform/IniFile.h"
#include "Platform/Paths.h"

TSaveFormState::TSaveFormState(plat::IFormBounds& form, std::string sFolder)
    : m_form(form), m_sFolder(std::move(sFolder)) {
    vRestore();
}

TSaveFormState::~TSaveFormState() {
    try {
        // Any exception from the write is swallowed, so destroying the object never throws.
        vSave();
    } catch (...) {
    }
}

std::string TSaveFormState::sGetFileName() const {
    return plat::path::combine(m_sFolder, FILE_NAME);
}

void TSaveFormState::vRestore() {
    const std::string path = sGetFileName();
    if (!plat::fileExists(path))
        return; // the form keeps its designed state
    // Our toolkit places a window only where it is told, so the designed
    // placement needs nothing beyond the normal state.
    m_form.setMaximized(false);
    try {
        const plat::IniFile ini(path);
        const plat::IniFile::Batch batch(ini);
        const std::string section = m_form.name();
        // A maximized form returns here, so the stored bounds are not applied to it.
        if (ini.readBool(section, "Maximized", false)) {
            m_form.setMaximized(true);
            return;
        }
        m_form.setLeft(ini.readInteger(section, "Left", m_form.left()));
        m_form.setTop(ini.readInteger(section, "Top", m_form.top()));
        m_form.setHeight(ini.readInteger(section, "Height", m_form.height()));
        m_form.setWidth(ini.readInteger(section, "Width", m_form.width()));
        // For example, Left 1500 with Width 600 on a work area 1920 wide ends at 2100, so the form
        // is maximized rather than left partly off screen.
        if (m_form.left() + m_form.width() > m_form.workAreaWidth() ||
            m_form.top() + m_form.height() > m_form.workAreaHeight())
            m_form.setMaximized(true);
    } catch (const std::exception&) {
        // An unreadable file or value leaves the form maximized instead of partly restored.
        m_form.setMaximized(true);
    }
}

void TSaveFormState::vSave() {
    plat::IniFile ini(sGetFileName());
    plat::IniFile::Batch batch(ini);
    const std::string section = m_form.name();
    ini.writeBool(section, "Maximized", m_form.isMaximized());
    ini.writeInteger(section, "Left", m_form.left());
    ini.writeInteger(section, "Top", m_form.top());
    ini.writeInteger(section, "Height", m_form.height());
    ini.writeInteger(section, "Width", m_form.width());
    batch.commit();
}

// "Kolvexer.ini": every owner's values come back after a save and a load,
// other sections of the file stay, a missing file gives the defaults, and a
// part that does not read keeps neither the other parts from loading nor
// its error from the caller.
#include <gtest/gtest.h>

#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "Application/CalRig/CalRigPresenter.h"
#include "Application/Settings/KolvexSettings.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "support/CheckTestSupport.h"

namespace {

// Thresholds are stored in radians; the tests convert to and from degrees with this factor.
constexpr double DEG = TKolvexThresholds::DEG_TO_RAD;

/// One run of the program's settings side: a check and a rig client.
struct ProgramRun {
    // The progress view is declared before the rig and the rig before the settings, so each one
    // exists before the next is built with it.
    explicit ProgramRun(const std::string& folder)
        : rig(progress, nullptr, folder), settings(rig, check.presenter) {
        // The presenter is given the settings' own thresholds object, so both share one set of
        // values.
        check.presenter.vSetThresholds(&settings.GetThresholds());
    }
    // The names shown in the check's list widget, used to prove that the views are refreshed after
    // a load.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (int i = 0; i < check.list.count(); ++i)
            names.push_back(check.list.item(i)->text().toStdString());
        return names;
    }

    kvtest::CheckBench check;
    TProgressView progress;
    TCalRigPresenter rig;
    TKolvexSettings settings;
};

TEST(KolvexSettingsTest, savedValuesOfEveryOwnerComeBackAndOtherSectionsStay) {
    kvtest::TempDir dir;
    const std::string path = TKolvexSettings::sGetPath(dir.path());
    // A section that no owner writes, to show that saving leaves it in place.
    kvtest::writeAll(path, "[Operator]\r\nNote=keep me\r\n");
    {
        // The first run is destroyed before the second starts, so nothing is carried over except
        // the file.
        ProgramRun first(dir.path());
        first.settings.GetThresholds().Azimuth.MaxError = 2.25 * DEG;
        first.settings.GetThresholds().GyroTF = 3 * DEG;
        first.rig.vSetAddress("10.0.0.5", "4000");
        TCalRigMovement movement = first.rig.movement();
        movement.RigSpeedAz = 123;
        first.rig.vSetMovement(movement);
        first.check.presenter.vSetDirection("Only", 7, 12, 34, 56);
        first.settings.vSave(dir.path());
    }
    ProgramRun second(dir.path());
    second.settings.vLoad(dir.path());
    EXPECT_NEAR(second.settings.GetThresholds().Azimuth.MaxError / DEG, 2.25, 1e-9);
    EXPECT_NEAR(second.settings.GetThresholds().GyroTF / DEG, 3, 1e-9);
    // Inclination was never changed, so its default of 0.1 degrees is kept.
    EXPECT_NEAR(second.settings.GetThresholds().Inclin.MaxError / DEG, 0.1, 1e-9) << "default kept";
    EXPECT_EQ(second.rig.sGetHost(), "10.0.0.5");
    EXPECT_EQ(second.rig.iGetPort(), 4000);
    EXPECT_EQ(second.rig.movement().RigSpeedAz, 123);
    EXPECT_EQ(second.listed(), (std::vector<std::string>{"Only"})) << "the check views were refreshed";
    EXPECT_EQ(second.check.presenter.GetDirections().GetDirection("Only").iGetCount(), 7);

    const plat::IniFile ini(path);
    EXPECT_EQ(ini.readString("Operator", "Note", ""), "keep me");
    // The foreign section stays first, and the written sections follow in the order they were
    // saved.
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Operator", "KolvexThresholds", "CalRig",
                                                            "CalRigMovement", "Directions"}));
}

TEST(KolvexSettingsTest, missingFileGivesTheDefaults) {
    kvtest::TempDir dir;
    ProgramRun run(dir.path());
    run.settings.vLoad(dir.path());
    EXPECT_NEAR(run.settings.GetThresholds().Azimuth.MaxError / DEG, 1.5, 1e-9);
    EXPECT_EQ(run.rig.sGetHost(), TCalRigCommunicator::DEFAULT_HOST);
    EXPECT_EQ(run.rig.iGetPort(), TCalRigCommunicator::DEFAULT_PORT);
    // With no file, the four default directions are listed in alphabetical order.
    EXPECT_EQ(run.listed(), (std::vector<std::string>{"East", "North", "South", "West"}));
}

TEST(KolvexSettingsTest, partThatDoesNotReadLeavesTheOthersLoadedAndIsRaised) {
    kvtest::TempDir dir;
    {
        ProgramRun first(dir.path());
        first.settings.GetThresholds().GyroTF = 2.5 * DEG;
        first.check.presenter.vSetDirection("Kept", 3, 10, 20, 30);
        first.settings.vSave(dir.path());
    }
    // Only the rig's port is broken; every other value in the file is left as saved.
    plat::IniFile(TKolvexSettings::sGetPath(dir.path())).writeString("CalRig", "Port", "not a port");
    ProgramRun second(dir.path());
    // The conversion error still reaches the caller after the other parts have loaded.
    EXPECT_THROW(second.settings.vLoad(dir.path()), plat::EConvertError);
    EXPECT_NEAR(second.settings.GetThresholds().GyroTF / DEG, 2.5, 1e-9);
    EXPECT_EQ(second.listed(), (std::vector<std::string>{"Kept"}));
}

} // namespace

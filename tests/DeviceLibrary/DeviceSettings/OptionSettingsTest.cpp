// Option settings: survey name rules, survey file checks and folders.
#include <gtest/gtest.h>

#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "Platform/Dialogs.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

// count copies of c followed by tail (built by appending: GCC 12 warns
// wrongly about string concatenation of a long temporary at -O2)
std::string repeated(std::size_t count, char c, const char* tail) {
    // Builds the run with the size constructor, then appends the tail; for example, 31 'a' bytes
    // and a two-byte UTF-8 character give 33 bytes.
    std::string text(count, c);
    text.append(tail);
    return text;
}

// Each test gets two fresh temporary folders, one for the settings data and one for surveys. It
// also gets a scripted dialog sink: answers are queued with pushAnswer, and shown() lists the
// message boxes raised.
struct OptionFixture : ::testing::Test {
    kvtest::TempDir data;
    kvtest::TempDir surveys;
    plat::ScriptedDialogs dialogs;
    // Declared after data, so it is built from the data folder's path; members are initialised in
    // declaration order.
    TOptionSettings options{data.path()};

    void SetUp() override {
        // Installs the scripted dialogs before any call can show one. TearDown removes them, so no
        // later test reaches this fixture's object after it is destroyed.
        plat::setDialogs(&dialogs);
        // Survey files go to the second temp folder, apart from the settings data.
        options.vSetSurveyDataDirectory(surveys.path());
    }
    void TearDown() override { plat::setDialogs(nullptr); }

    // Gives the survey file path the tests expect: the survey folder, the name and the .qzd
    // extension.
    std::string surveyFile(const std::string& name) { return surveys.file(name + ".qzd"); }
};

// Each of these must be refused: path separators, an absolute path, '..' anywhere in the name, and
// control bytes including DEL (0x7f). The NUL case passes a length of 5, so the string keeps the
// embedded zero byte and the 'x' after it; built from the literal alone it would stop at the NUL.
const std::string UNSAFE_NAMES[] = {
    "a/b",  "a\\b",    "/etc/passwd", "..", "../up", "a..b", "x\ny", "tab\there", std::string("nul\0x", 5),
    "\x7f", "bell\x07"};

} // namespace

TEST_F(OptionFixture, unsafeNamesAreRefusedFromEverySource) {
    // A known good name is set first, so each refusal can be seen to leave it untouched.
    ASSERT_TRUE(options.bSetSurveyName("Good"));
    for (const std::string& name : UNSAFE_NAMES) {
        EXPECT_FALSE(TOptionSettings::sCheckSurveyName(name).empty()) << name;
        EXPECT_FALSE(options.bSetSurveyName(name)) << name;
        // The void setter has no result to report, so the check is that the name is still "Good".
        options.vSetSurveyName(name);
        EXPECT_EQ(options.sGetSurveyName(), "Good") << name;

        plat::JsonObject obj;
        obj.addPair("Name", name);
        // Cleared for each name, so exactly one dialog is counted per refused JSON name.
        dialogs.clear();
        EXPECT_FALSE(options.bReadJson(&obj)) << name;
        EXPECT_EQ(options.sGetSurveyName(), "Good") << name;
        const auto shown = dialogs.shown();
        ASSERT_EQ(shown.size(), 1u) << name;
        EXPECT_NE(shown[0].text.find("may not contain"), std::string::npos);
    }
    // These pass the character check: a single dot, a trailing dot, a leading '!' or '-', and
    // UTF-8 bytes at or above 0x80. The UTF-8 literal is split because a hex escape takes every
    // following hex digit, so the 'b' and 'e' of "ber" would otherwise join it.
    for (const char* name : {"Run 1", "a.b", "x.",
                             "\xC3\x9C"
                             "ber",
                             "!first", "-rf"})
        EXPECT_EQ(TOptionSettings::sCheckSurveyName(name), "") << name;
    EXPECT_EQ(TOptionSettings::sCheckSurveyName("a/b"),
              "Survey name may not contain '/', '\\', '..' or control characters");
    // Nothing was created outside the survey folder.
    EXPECT_TRUE(plat::listFiles(surveys.path()).empty());
}

TEST_F(OptionFixture, nameIsCutToThirtyTwoBytesAtACharacterBoundary) {
    // A 40-byte ASCII name is cut to 32 bytes, so the padded form needs no spaces.
    const std::string forty(40, 'N');
    options.vSetSurveyName(forty);
    EXPECT_EQ(options.sGetSurveyName(), std::string(32, 'N'));
    EXPECT_EQ(options.sGetPaddedSurveyName(), std::string(32, 'N'));

    // 31 ASCII bytes plus a two-byte character make 33 bytes. A cut at 32 would split the
    // character, so the whole character goes, leaving 31 bytes, and the padded form adds one
    // space.
    const std::string accented = repeated(31, 'a', "\xC3\xA9"); // 33 bytes
    options.vSetSurveyName(accented);
    EXPECT_EQ(options.sGetSurveyName(), std::string(31, 'a'));
    EXPECT_EQ(options.sGetPaddedSurveyName(), repeated(31, 'a', " "));

    options.vSetSurveyName("AB");
    EXPECT_EQ(options.sGetPaddedSurveyName(), "AB" + std::string(30, ' '));
    // Padding counts bytes, not characters: four bytes of text need 28 spaces to reach 32.
    options.vSetSurveyName("\xC3\xA9\xC3\xA9"); // two characters, four bytes
    EXPECT_EQ(options.sGetPaddedSurveyName().size(), 32u);
    EXPECT_EQ(options.sGetPaddedSurveyName(), "\xC3\xA9\xC3\xA9" + std::string(28, ' '));
}

TEST_F(OptionFixture, overwriteConfirmationFollowsNameAndFolder) {
    const std::string name32(32, 'Q');
    options.vSetSurveyName(name32);
    // An existing file under the current name is what makes bConfirmOverwrite ask.
    kvtest::writeAll(surveyFile(name32), "data");
    dialogs.pushAnswer(plat::IDYES);
    EXPECT_TRUE(options.bConfirmOverwrite(true));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "File already exists!");
    EXPECT_EQ(dialogs.shown()[0].text, "A Survey file already exists at this location:\n" +
                                           surveyFile(name32) + "\n\nWould you like to overwrite this data?");
    EXPECT_EQ(dialogs.shown()[0].flags, 36u);

    options.vSetSurveyName(name32); // the same name keeps the confirmation
    EXPECT_TRUE(options.bIsOverwriteConfirmed());
    // The 40-byte input is cut back to the same 32 'Q' bytes, yet the confirmation is dropped,
    // because the name as passed differs from the stored one.
    options.vSetSurveyName(std::string(40, 'Q')); // differs from the stored 32
    EXPECT_FALSE(options.bIsOverwriteConfirmed());
    EXPECT_EQ(options.sGetSurveyName(), name32);

    dialogs.pushAnswer(plat::IDYES);
    EXPECT_TRUE(options.bConfirmOverwrite(true));
    // Moving the survey folder also drops the confirmation, since the yes covered a file in the
    // old folder.
    options.vSetSurveyDataDirectory(data.path());
    EXPECT_FALSE(options.bIsOverwriteConfirmed());
    options.vSetSurveyDataDirectory(surveys.path());

    // After a no, both calls report false, and the directory error asks for another location.
    dialogs.pushAnswer(plat::IDNO);
    EXPECT_FALSE(options.bConfirmOverwrite(true));
    EXPECT_FALSE(options.bConfirmOverwrite(false));
    EXPECT_EQ(options.sGetSurveyDirectoryError(), "Select a different location to avoid overwriting data.");
}

TEST_F(OptionFixture, nameFromADataFileFollowsTheCutAndConfirmRules) {
    options.vSetSurveyName("Alpha");
    kvtest::writeAll(surveyFile("Alpha"), "alpha data");
    kvtest::writeAll(surveyFile("Beta"), "beta data");
    // The check finds Alpha's existing file and asks; the queued yes confirms it.
    dialogs.pushAnswer(plat::IDYES);
    ASSERT_TRUE(options.bIsSurveyFileValid(true));
    ASSERT_TRUE(options.bIsOverwriteConfirmed());

    plat::JsonObject obj;
    obj.addPair("Name", "Beta");
    // A name read from JSON goes through the same rules as the setter. The new name drops Alpha's
    // confirmation, so Beta's existing file fails the check made with false.
    EXPECT_TRUE(options.bReadJson(&obj));
    EXPECT_EQ(options.sGetSurveyName(), "Beta");
    EXPECT_FALSE(options.bIsOverwriteConfirmed());
    EXPECT_FALSE(options.bIsSurveyFileValid(false)); // Beta's file is not covered by Alpha's answer

    plat::JsonObject longName;
    // 31 bytes plus a three-byte character make 34. The cut at 32 falls inside the character, so
    // 31 bytes remain.
    longName.addPair("Name", repeated(31, 'z', "\xE2\x82\xAC")); // 34 bytes
    EXPECT_TRUE(options.bReadJson(&longName));
    EXPECT_EQ(options.sGetSurveyName(), std::string(31, 'z'));

    plat::JsonObject missing;
    // A block with no Name still reads as true and leaves the name empty.
    EXPECT_TRUE(options.bReadJson(&missing));
    EXPECT_EQ(options.sGetSurveyName(), "");
}

TEST_F(OptionFixture, surveyFileValidityAndErrors) {
    // With no name set, the name error is reported and the file check fails. The directory error
    // stays empty because the folder set in SetUp exists.
    EXPECT_EQ(options.sGetSurveyNameError(), "Please set a survey name");
    EXPECT_FALSE(options.bIsSurveyFileValid(true));
    EXPECT_EQ(options.sGetSurveyDirectoryError(), "");
    options.vSetSurveyName("!bad");
    // sCheckSurveyName accepts a leading '!', but the name error reports it and the file check
    // still fails.
    EXPECT_EQ(options.sGetSurveyNameError(), "Survey name may not start with a '!'");
    EXPECT_FALSE(options.bIsSurveyFileValid(true));

    options.vSetSurveyName("Fresh");
    EXPECT_EQ(options.sGetSurveyNameError(), "");
    {
        // The scoped umask fixes the expected mode of the new file: the usual 0666 less 002 gives
        // 0664.
        kvtest::ScopedUmask mask(002);
        EXPECT_TRUE(options.bIsSurveyFileValid(true));
    }
    EXPECT_TRUE(plat::fileExists(surveyFile("Fresh")));
    EXPECT_EQ(plat::fileSize(surveyFile("Fresh")), 0);
    EXPECT_EQ(kvtest::modeOf(surveyFile("Fresh")), 0664u) << "a new file follows the umask";
    EXPECT_TRUE(options.bIsSurveyFileValid(true)); // the empty file asks nothing
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(options.sGetSurveyDirectoryError(), "");

    // For a folder that does not exist, the directory error is reported without a dialog. Only the
    // file check shows the open failure, with the system's error text after the path.
    options.vSetSurveyDataDirectory(surveys.file("missing/deeper"));
    EXPECT_EQ(options.sGetSurveyDirectoryError(), "Can't save file. Please select a different location.");
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(options.bIsSurveyFileValid(true));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Can't open file!");
    EXPECT_EQ(dialogs.shown()[0].flags, 48u);
    EXPECT_EQ(
        dialogs.shown()[0].text,
        "Could not write to the file selected\n\n" + surveys.file("missing/deeper") + "/Fresh.qzd" +
            ": No such file or directory\r\n\r\nEnter a new survey name or select a different location.");
    // An empty folder has a message of its own.
    options.vSetSurveyDataDirectory("");
    EXPECT_EQ(options.sGetSurveyDirectoryError(), "Select a location to save survey data.");
}

TEST_F(OptionFixture, pathsIniAndFolders) {
    options.vSetSurveyName("S1");
    // Survey paths join the survey folder and the name; the Ext variant puts its suffix in place
    // of .qzd.
    EXPECT_EQ(options.sGetSurveyFilePath(), surveys.path() + "/S1.qzd");
    EXPECT_EQ(options.sGetSurveyFilePathExt("-memory.tdlg"), surveys.path() + "/S1-memory.tdlg");
    EXPECT_EQ(options.sGetSettingsIniPath(), data.path() + "/OrvaneSettings.ini");
    EXPECT_EQ(options.sGetDataFolder(), data.path());
    // Only the default name's length, 17 bytes, is fixed here, not its content.
    EXPECT_EQ(TOptionSettings::sDefaultSurveyName().size(), 17u);

    plat::IniFile ini(data.file("o.ini"));
    options.vSetDepthTrackerPort(1234);
    // The save writes exactly these two keys, in this order, to the OptionSettings section.
    options.vSaveIni(ini);
    EXPECT_EQ(ini.readSection("OptionSettings"),
              (std::vector<std::string>{"SurveyDataDirectory", "DepthTrackerPort"}));
    // A second object on the same data folder reads the values back through bLoadIni.
    TOptionSettings other(data.path());
    other.bLoadIni(ini);
    EXPECT_EQ(other.sGetSurveyDataDirectory(), surveys.path());
    EXPECT_EQ(other.iGetDepthTrackerPort(), 1234);
    // Both an empty folder and the program data folder itself are replaced on load by the
    // documents folder.
    for (const std::string& dir : {std::string(), TOptionSettings::sGetProgramDataFolder()}) {
        ini.writeString("OptionSettings", "SurveyDataDirectory", dir);
        other.bLoadIni(ini);
        EXPECT_EQ(other.sGetSurveyDataDirectory(), plat::documentsFolder()) << dir;
    }
    EXPECT_NE(TOptionSettings::sGetProgramDataFolder().find("Vendrake/Tessavar"), std::string::npos);
    // vSetDefaults replaces the loaded 1234 with 52487.
    other.vSetDefaults();
    EXPECT_EQ(other.iGetDepthTrackerPort(), 52487);
}

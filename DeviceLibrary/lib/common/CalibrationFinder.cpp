/*
 * Locates a tool's calibration record among the ".cal" text file, the ".calb" binary file and,
 * when asked, a ".bin" fallback, then settles which one dest receives. The pre-fill generator is
 * seeded first, because the reader fills a text-form record with its bytes before parsing. Each
 * opened file is handed to iReadCalibrationFile, which closes it. When both forms exist,
 * iCompareCalibration's result picks the record, asking the operator through bAsk; a text-only
 * find is copied to ".calb" through bWriteBinary. Any exception ends in a library error report and
 * result 2.
 */
#include "DeviceLibrary/lib/common/CalibrationFinder.h"

#include <cerrno>
#include <cstdio>
#include <exception>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/Dialogs.h"
#include "DeviceLibrary/lib/common/KR5Calib.h"
#include "DeviceLibrary/lib/common/KR5Compare.h"
#include "Platform/Paths.h"

namespace {

// The number passed as the line when iFindCalibration reports a caught exception.
constexpr int kLineFinder = 2157;

// The default answer is Yes and the box is skipped in library quiet mode, so with the quiet flag
// set every question here answers Yes.
bool bAsk(const std::string& question) {
    return iAskUser(question, true, bGetLibraryQuiet()) != 0;
}

/// The failure text with the reason the system gave, when it gave one.
std::string sWithSystemReason(const std::string& text, int error) {
    // An errno of 0 means no reason was recorded, so the text is returned alone.
    return error != 0 ? plat::withReason(text, plat::errorText(error)) : text;
}

/// Writes rec as the binary form; sets errorText on failure.
bool bWriteBinary(const std::string& name, const std::string& serial, CALIBRATION_DATA& rec,
                  std::string& errorText, bool bNewFile) {
    // errno is cleared before each call so a value left by earlier code is not reported as this
    // failure's reason.
    errno = 0;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        const int error = errno;
        const char* text =
            bNewFile ? "Could not open new-style calibration file " : "Error saving calibration file ";
        errorText = sWithSystemReason(text + name, error);
        return false;
    }
    errno = 0;
    // iWriteCalibrationFile sets rec's kind and serial before writing and closes f itself, whether
    // the write succeeds or not.
    if (iWriteCalibrationFile(f, serial, rec) != 0) {
        errorText = sWithSystemReason("Error saving calibration file " + name, errno);
        return false;
    }
    return true;
}

} // namespace

int iFindCalibration(const std::string& basePath, const std::string& serial, CALIBRATION_DATA& dest,
                     bool bDeleteSuperseded, bool bTryBin, std::string& errorText) {
    try {
        vSeedFillGenerator(serial);
        const std::string calName = basePath + ".cal";
        const std::string calbName = basePath + ".calb";
        const std::string binName = basePath + ".bin";

        CALIBRATION_DATA calRec, calbRec;
        bool haveCal = false, haveCalb = false;
        // The .cal record is pre-filled from the seeded generator (bFill true) and the .calb one
        // with 255, so bytes a file does not supply differ between the two.
        if (std::FILE* f = std::fopen(calName.c_str(), "rb")) {
            if (iReadCalibrationFile(f, calRec, nullptr, true) != 0) {
                errorText = "Error reading (.cal) calibration file " + calName;
                return 2;
            }
            haveCal = true;
        }
        if (std::FILE* f = std::fopen(calbName.c_str(), "rb")) {
            if (iReadCalibrationFile(f, calbRec, nullptr, false) != 0) {
                errorText = "Error reading (.calb) calibration file " + calbName;
                return 2;
            }
            haveCalb = true;
        }
        // The .bin file is tried only when neither other file was found, and its record is then
        // treated exactly like a .cal one.
        if (bTryBin && !haveCal && !haveCalb) {
            if (std::FILE* f = std::fopen(binName.c_str(), "rb")) {
                // The ".bin" record takes the place of the text file's.
                if (iReadCalibrationFile(f, calRec, nullptr, true) != 0) {
                    errorText = "Error reading (.calb) calibration file " + binName;
                    return 2;
                }
                haveCal = true;
            }
        }
        if (!haveCal && !haveCalb) {
            if (bTryBin)
                errorText = "Could not open calibration file " + calName + ", " + binName + " or " + calbName;
            else
                errorText = "Could not open calibration file " + calbName + " or " + calName;
            return 1;
        }

        const CALIBRATION_DATA* chosen = nullptr;
        if (haveCal && haveCalb) {
            std::string differences;
            // Going by the questions asked, 1 means .calb is newer and 2 means .cal is newer; 0
            // takes .calb without asking, and any other value is a differing record with the same
            // time stamp. In quiet mode, 1 and the default pick .calb, while 2 picks .cal and
            // rewrites .calb.
            switch (iCompareCalibration(calRec, calbRec, differences)) {
            case 0:
                chosen = &calbRec;
                if (bDeleteSuperseded) {
                    plat::deleteFile(calName);
                    vTellUser("Deleted calibration file " + calName + " which is now superceded by file " +
                                  calbName,
                              bGetLibraryQuiet());
                }
                break;
            case 1:
                chosen = bAsk("Found calibration " + calbName + " that is more recent than " + calName +
                              ".\n" + differences + "\nShould I use the more recent calibration?")
                             ? &calbRec
                             : &calRec;
                break;
            // Answering No keeps the .calb record; Yes takes .cal and offers to rewrite .calb from
            // it, and a failed rewrite only sets errorText while the result stays 0.
            case 2:
                if (!bAsk("Found calibration " + calName + " that is more recent than " + calbName + ".\n" +
                          differences + "\nShould I use the more recent calibration?")) {
                    chosen = &calbRec;
                    break;
                }
                chosen = &calRec;
                // The write stamps kind '^' and the serial into calRec, which is the record dest
                // then receives.
                if (bAsk("Should I update the " + calbName + " file to the newer version?"))
                    bWriteBinary(calbName, serial, calRec, errorText, false);
                break;
            default:
                chosen =
                    bAsk("Found calibration " + calName + " different from " + calbName +
                         " but with the same time stamp.\n" + differences + "\nShould I use the latter file?")
                        ? &calbRec
                        : &calRec;
                break;
            }
        } else if (haveCalb) {
            chosen = &calbRec;
        } else {
            // Only the text (or ".bin") form: keep a binary copy beside it.
            // A failed copy is reported in errorText; the record read is
            // still handed back.
            chosen = &calRec;
            // The old .cal is deleted only after the .calb copy was written, so a failed write
            // leaves the text file in place.
            if (bWriteBinary(calbName, serial, calRec, errorText, true) && bDeleteSuperseded)
                plat::deleteFile(calName);
        }

        // chosen is set on every branch above and points at a local record, which is copied into
        // dest here.
        dest = *chosen;
        return 0;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineFinder, e.what());
    } catch (...) {
        vReportLibraryException(kUnitKR5Calib, kLineFinder, "unknown exception");
    }
    return 2;
}

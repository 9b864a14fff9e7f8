/*
 * Implements the library's operator boxes and its size-limited log file. The log settings and the
 * quiet flag are process-wide values read and written only under g_settingsMutex. Each log write
 * takes a fresh copy of the settings, trims the file to the caller's size limit, then appends one
 * stamped line. iAskUser and vTellUser log their text before any box is shown, so a skipped box
 * still leaves a log line, and they route caught exceptions to vReportLibraryException, whose own
 * box is guarded so it cannot throw back.
 */
#include "DeviceLibrary/lib/common/Dialogs.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>

#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace {

// The settings are process-wide; a small mutex keeps a test that sets them
// from racing a reader.
std::mutex g_settingsMutex;
TLibraryLogSettings g_settings;
bool g_bQuiet = false;

// Numbers written into log lines and exception reports so the places in this unit that produced
// them can be told apart.
constexpr int kLineQuestion = 244;
constexpr int kLineAnswerYes = 310;
constexpr int kLineAnswerNo = 315;
constexpr int kLineAskCatch = 318;
constexpr int kLineTellCatch = 689;
constexpr int kLineLogCatch = 43;

int32_t iLimit() {
    return GetLibraryLogSettings().sizeLimit;
}

// Keeps the last `limit` bytes of the log, starting after a line feed.
// false when the file cannot be read or the temporary file not written.
bool bTrimLog(const TLibraryLogSettings& s) {
    // A negative size, a limit of 0 or less, or a file already within the limit needs no trimming
    // and counts as success.
    const int64_t size = plat::fileSize(s.logPath);
    if (size < 0 || s.sizeLimit <= 0 || size <= s.sizeLimit)
        return true;
    std::string content;
    if (!plat::readFile(s.logPath, content))
        return false;
    // Example: a 1500-byte log with limit 1000 gives start 500; if the next line feed is at 512,
    // the kept text starts at 513 and is 987 bytes. With no line feed after 500, nothing is kept.
    size_t start = content.size() - static_cast<size_t>(s.sizeLimit);
    const size_t lf = content.find('\n', start);
    start = lf == std::string::npos ? content.size() : lf + 1;
    const std::string temp = s.tempFolder + "ILOG_TEMP_@..txt";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const size_t n = content.size() - start;
    const bool ok = std::fwrite(content.data() + start, 1, n, f) == n;
    std::fclose(f);
    if (!ok) {
        plat::deleteFile(temp);
        return false;
    }
    // The original is removed first so the temporary file can take its name; the result is the
    // rename's.
    plat::deleteFile(s.logPath);
    return plat::renameFile(temp, s.logPath);
}

// Each wchar_t is encoded alone as one code point; for example, U+00E9 gives 0xC3 0xA9 and U+20AC
// gives 0xE2 0x82 0xAC.
std::string sWideToUtf8(const std::wstring& w) {
    std::string out;
    for (wchar_t wc : w) {
        // A code point: wchar_t is signed here but never holds a negative one.
        const uint32_t c = static_cast<uint32_t>(wc); // NOLINT(bugprone-signed-char-misuse)
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

TLibraryLogSettings GetLibraryLogSettings() {
    // Returns a copy, so no caller keeps a reference into the shared struct once the mutex is
    // released.
    return locked(g_settingsMutex, [&] { return g_settings; });
}

void vSetLibraryLogSettings(const TLibraryLogSettings& settings) {
    locked(g_settingsMutex, [&] { g_settings = settings; });
}

bool bGetLibraryQuiet() {
    return locked(g_settingsMutex, [&] { return g_bQuiet; });
}

void vSetLibraryQuiet(bool quiet) {
    locked(g_settingsMutex, [&] { g_bQuiet = quiet; });
}

void vReportLibraryException(const std::string& unitPath, int line, const std::string& message) {
    const std::string text = "Exception caught: " + unitPath + ":" + plat::intToStr(line) + "; " + message;
    try {
        // Library routines run on worker threads: the box goes through the
        // GUI thread's hand-over and the worker waits for it.
        TUserResponse box("Program Error", text, plat::MB_OK | plat::MB_ICONERROR);
    } catch (...) {
        // The report itself must never throw into the routine's failure path.
    }
    // Logged with size limit 0, so this write never trims the file.
    iWriteLibraryLog(text, unitPath, 0, 0);
}

int iAskUser(const std::string& question, bool bDefaultYes, bool bSkip) {
    try {
        // The question is logged before the skip test, so quiet runs still record what was asked.
        iWriteLibraryLog(question, kUnitDialogs, kLineQuestion, iLimit());
        if (bSkip)
            return bDefaultYes ? 1 : 0;
        const unsigned flags = plat::MB_YESNO | plat::MB_ICONQUESTION |
                               (bDefaultYes ? plat::MB_DEFBUTTON1 : plat::MB_DEFBUTTON2);
        TUserResponse response("Confirm?", question, flags);
        // Any answer other than IDYES counts as No.
        if (response.iAnswer == plat::IDYES) {
            iWriteLibraryLog("Answer: YES", kUnitDialogs, kLineAnswerYes, iLimit());
            return 1;
        }
        iWriteLibraryLog("Answer: NO", kUnitDialogs, kLineAnswerNo, iLimit());
        return 0;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitDialogs, kLineAskCatch, e.what());
    } catch (...) {
        vReportLibraryException(kUnitDialogs, kLineAskCatch, "unknown exception");
    }
    // After an exception the caller gets the default answer, just as in quiet mode.
    return bDefaultYes ? 1 : 0;
}

void vTellUser(const std::string& text, bool bSkip) {
    try {
        iWriteLibraryLog(text, kUnitDialogs, 0, iLimit());
        if (bSkip)
            return;
        TUserResponse response("Info", text, plat::MB_OK | plat::MB_ICONINFORMATION | plat::MB_SETFOREGROUND);
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitDialogs, kLineTellCatch, e.what());
    } catch (...) {
        vReportLibraryException(kUnitDialogs, kLineTellCatch, "unknown exception");
    }
}

int iWriteLibraryLog(const std::string& text, const std::string& source, int line, int32_t sizeLimit) {
    try {
        // The settings are copied so the caller's sizeLimit can override the shared one without
        // changing it.
        TLibraryLogSettings s = GetLibraryLogSettings();
        // An empty log path turns every log call into a no-op that returns 0.
        if (s.logPath.empty())
            return 0;
        s.sizeLimit = sizeLimit;
        if (plat::fileExists(s.logPath) && !bTrimLog(s))
            return 1;

        const std::tm t = plat::localTime(plat::clock().nowUnix());
        char stamp[32];
        // Year, month and day each take two digits; for example, tm_year 124 prints as 24 and
        // tm_mon 2 as 03.
        std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d", t.tm_year % 100, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        // The source is cut or padded with '_' to exactly 20 characters; "lib\common\Dialogs" (18
        // characters) becomes "lib\common\Dialogs__".
        std::string src = source.substr(0, 20);
        src.resize(20, '_');
        std::string lineText = std::string(stamp) + " (" + s.programName + ":" + src + ":" +
                               plat::intToStrPadded(static_cast<uint32_t>(line), 5) + ") " + text;
        lineText = plat::trim(lineText);
        // Line breaks inside the text become blanks, so each call adds exactly one line to the
        // file.
        for (char& c : lineText)
            if (c == '\r' || c == '\n')
                c = ' ';
        lineText.push_back('\n');
        plat::appendFile(s.logPath, lineText);
        return 0;
    } catch (...) {
        return 2;
    }
}

int iLogLibraryMessage(const std::wstring& text, const std::wstring& source, int line, int32_t sizeLimit) {
    try {
        // Both conversions run outside iWriteLibraryLog, so a throw during them is reported here
        // instead of being silently turned into 2.
        return iWriteLibraryLog(sWideToUtf8(text), sWideToUtf8(source), line, sizeLimit);
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitDialogs, kLineLogCatch, e.what());
    } catch (...) {
        vReportLibraryException(kUnitDialogs, kLineLogCatch, "unknown exception");
    }
    return 2;
}

#include "DeviceLibrary/Logging/LogManager.h"

#include <set>

#include "DeviceLibrary/Logging/LogPathLock.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/DateTime.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "Platform/ZipWriter.h"

namespace {

/// How long an archive waits for each log's writer to catch up.
constexpr int WRITE_WAIT_MS = 1000;

/// A file taken into the archive and the number of its bytes taken.
struct TArchivedFile {
    std::string path;
    size_t size;
};

} // namespace

TLogManager* TLogManager::pGetInstance() {
    // Made once, thread-safely, on the first call; its destructor stops the
    // writers at process end should the program not have done it. Waiting
    // for a writer uses the GUI dispatcher, so that must be made first (and
    // is then destroyed after the instance).
    plat::GuiDispatcher::instance();
    static TLogManager instance;
    return &instance;
}

TLogManager::TLogManager()
    : m_sProgramFileName(plat::path::extractFileName(plat::exePath())),
      m_pPacketsLog(std::make_unique<TLogFile>()), m_pCommunicationLog(std::make_unique<TLogFile>()),
      m_pSoftwareLog(std::make_unique<TLogFile>()) {}

TLogManager::~TLogManager() {
    vShutdown();
}

void TLogManager::vStart(const std::string& folder) {
    vStartLogs(folder, true, true, true);
}

void TLogManager::vStartLogs(const std::string& folder, bool packets, bool communication, bool software) {
    {
        TMXLock lock(m_mutex);
        m_sFolder = folder;
    }
    plat::forceDirectories(folder);
    const std::string logsFolder = plat::path::combine(folder, LOGS_FOLDER);
    plat::forceDirectories(logsFolder);

    const std::string day = plat::formatDateTime(DAY_FORMAT, plat::now());
    // As many stars as the name has characters (not bytes).
    const std::string stars(plat::utf8Length(m_sProgramFileName), '*');
    auto start = [&](TLogFile& log, const char* ending) {
        log.vOpen(plat::path::combine(logsFolder, day + ending));
        log.vLogRaw(m_sProgramFileName);
        log.vLogRaw(stars);
    };
    if (packets)
        start(*m_pPacketsLog, PACKETS_ENDING);
    if (communication)
        start(*m_pCommunicationLog, COMMUNICATION_ENDING);
    if (software)
        start(*m_pSoftwareLog, SOFTWARE_ENDING);
}

std::string TLogManager::sGetFolder() {
    return locked(m_mutex, [&] { return m_sFolder; });
}

void TLogManager::vShutdown() {
    // Tell all three first so they drain side by side, then wait for each.
    TLogFile* logs[] = {m_pPacketsLog.get(), m_pCommunicationLog.get(), m_pSoftwareLog.get()};
    for (TLogFile* log : logs)
        if (log)
            log->Terminate();
    for (TLogFile* log : logs)
        if (log)
            log->WaitFor();
}

void TLogManager::vArchiveLogs(const std::vector<std::string>& files, const std::string& zipPath) {
    const std::string zipFolder = plat::path::extractFilePath(zipPath);
    if (!zipFolder.empty() && !plat::forceDirectories(zipFolder))
        throw plat::EInOutError("Cannot create folder \"" + zipFolder + "\"");

    // What was logged up to the request goes into the bundle: the writers
    // catch up first (bounded, so a stuck file system cannot hold it up).
    for (TLogFile* log : {m_pPacketsLog.get(), m_pCommunicationLog.get(), m_pSoftwareLog.get()})
        if (log)
            log->bWaitWritten(WRITE_WAIT_MS);

    plat::ZipWriter zip;
    if (!zip.open(zipPath))
        throw plat::EZipException("Cannot create archive \"" + zipPath + "\": " + zip.lastError());

    // Each file is read under its append lock, so the archive holds whole
    // lines, and is deleted only after the archive has been written.
    std::vector<TArchivedFile> archived;
    std::set<std::string> seen;
    const std::string zipKey = plat::path::normalised(zipPath);
    auto add = [&](const std::string& file) {
        const std::string key = plat::path::normalised(file);
        if (key == zipKey || !seen.insert(key).second)
            return;
        std::string bytes;
        {
            TLogPathLock lock(file);
            if (!plat::readFile(file, bytes))
                throw plat::EInOutError("Cannot open file \"" + file + "\"");
        }
        if (!zip.addData(bytes, plat::path::extractFileName(file)))
            throw plat::EZipException("Cannot add \"" + file + "\" to the archive: " + zip.lastError());
        archived.push_back({file, bytes.size()});
    };

    for (const std::string& file : files)
        add(file);

    const std::string folder = sGetFolder();
    if (!folder.empty()) {
        for (const std::string& file : plat::listFiles(plat::path::combine(folder, LOGS_FOLDER))) {
            // Case-sensitive: earlier archives (".zip") stay, a ".ZIP" goes in.
            if (plat::path::extractFileExt(file).find("zip") == std::string::npos)
                add(file);
        }
        const std::string extraLog = plat::path::combine(folder, EXTRA_LOG_NAME);
        if (plat::fileExists(extraLog))
            add(extraLog);
    }

    if (!zip.close())
        throw plat::EZipException("Cannot write archive \"" + zipPath + "\": " + zip.lastError());

    // A log's writer may have appended lines since the file was read: those
    // stay in the file, everything archived goes.
    std::string failed;
    for (const TArchivedFile& entry : archived) {
        TLogPathLock lock(entry.path);
        const int64_t size = plat::fileSize(entry.path);
        bool ok;
        std::string reason;
        if (size > static_cast<int64_t>(entry.size)) {
            std::string bytes;
            ok = plat::readFile(entry.path, bytes);
            if (ok) {
                const plat::WriteResult written = plat::writeFileAtomic(entry.path, bytes.substr(entry.size));
                ok = static_cast<bool>(written);
                reason = written.reason();
            }
        } else {
            ok = plat::deleteFile(entry.path) || !plat::fileExists(entry.path);
        }
        if (!ok) {
            const std::string name = "\"" + entry.path + "\"";
            failed += (failed.empty() ? "" : ", ") + (reason.empty() ? name : plat::withReason(name, reason));
        }
    }
    if (!failed.empty())
        throw plat::EInOutError("Cannot delete " + failed);
}

#pragma once
// The process-wide owner of the three day logs (packets, communication,
// software) in the "Logs" folder of the working folder, and the bundling of
// the log files into a zip archive.

#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Mutex.h"

class TLogManager {
public:
    /// The single instance of the process, made on the first call.
    static TLogManager* pGetInstance();

    /// Three suspended logs; they queue lines but write nothing until started.
    /// The program uses pGetInstance(); tests make instances of their own.
    TLogManager();
    /// Shuts the logs down (see vShutdown).
    ~TLogManager();
    TLogManager(const TLogManager&) = delete;
    TLogManager& operator=(const TLogManager&) = delete;

    /// Starts all three logs in folder/Logs.
    void vStart(const std::string& folder);
    /// Creates the folder and its Logs subfolder and starts the enabled logs
    /// under today's names, each with the program name as its header.
    void vStartLogs(const std::string& folder, bool packets, bool communication, bool software);

    TLogFile* pGetPacketsLog() { return m_pPacketsLog.get(); }
    TLogFile* pGetCommunicationLog() { return m_pCommunicationLog.get(); }
    TLogFile* pGetSoftwareLog() { return m_pSoftwareLog.get(); }

    /// Zips the given files, every file of the Logs folder whose extension
    /// does not contain "zip" and the folder's "VU2REzuviz.log" into zipPath
    /// (replaced), then deletes them. Files are deleted only once the archive
    /// has been written; throws plat::EInOutError or plat::EZipException.
    void vArchiveLogs(const std::vector<std::string>& files, const std::string& zipPath);

    /// Stops the writers, letting each write what is still queued and its end
    /// marker, and waits for them. The program calls it before it exits.
    void vShutdown();

    std::string sGetFolder();

    static constexpr const char* LOGS_FOLDER = "Logs";
    static constexpr const char* PACKETS_ENDING = "#Packets.txt";
    static constexpr const char* COMMUNICATION_ENDING = "#Communication.txt";
    static constexpr const char* SOFTWARE_ENDING = "#Software.txt";
    static constexpr const char* DAY_FORMAT = "yy-mm-dd";
    static constexpr const char* EXTRA_LOG_NAME = "VU2REzuviz.log";

private:
    TMutex m_mutex; ///< guards the folder
    std::string m_sFolder;
    std::string m_sProgramFileName;
    std::unique_ptr<TLogFile> m_pPacketsLog;
    std::unique_ptr<TLogFile> m_pCommunicationLog;
    std::unique_ptr<TLogFile> m_pSoftwareLog;
};

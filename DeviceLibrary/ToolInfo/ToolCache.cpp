/*
 * Maps a serial number to its cache file and moves the calibration cache between that file and a
 * tool. Every load goes through pLoadCacheJSON, which always hands back an object, so callers
 * never test for a missing file. Saving reads the file first, lets the tool replace its own
 * member, and writes the whole object back.
 */
#include "DeviceLibrary/ToolInfo/ToolCache.h"

#include "DeviceLibrary/Support/FileNames.h"
#include "DeviceLibrary/ToolInfo/CalibrationCache.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"

std::string sGetCacheFileName(const std::string& serial) {
    return sSafeFileName(serial) + CACHE_EXTENSION;
}

std::string sGetCacheFilePath(const std::string& dataFolder, const std::string& serial) {
    return plat::path::combine(plat::path::combine(dataFolder, CACHE_FOLDER), sGetCacheFileName(serial));
}

std::unique_ptr<plat::JsonObject> pLoadCacheJSON(const std::string& path) {
    std::string bytes;
    if (plat::fileExists(path) && plat::readFile(path, bytes)) {
        // Read as the lines of a text file joined with CR LF, so a reply
        // stored with raw line breaks comes back with the tool's CR LF.
        const std::string text = plat::joinCrlf(plat::splitLines(plat::decodeText(bytes)));
        // A file whose text is not a JSON object falls through to the empty object, the same as a
        // missing file.
        if (auto obj = plat::parseJsonObject(text))
            return obj;
    }
    return std::make_unique<plat::JsonObject>();
}

void vWriteCacheFile(const std::string& path, const std::string& text) {
    const std::string folder = plat::path::extractFilePath(path);
    // An empty folder part means a bare file name, so no folder is created.
    if (!folder.empty() && !plat::directoryExists(folder) && !plat::forceDirectories(folder))
        throw plat::EInOutError("Cannot create folder \"" + folder + "\"");
    if (const plat::WriteResult written = plat::writeFileAtomic(path, text); !written)
        throw plat::EInOutError(plat::withReason("Cannot write file \"" + path + "\"", written.reason()));
}

void vLoadToolCache(const std::string& dataFolder, TQZTool& tool) {
    const auto obj = pLoadCacheJSON(sGetCacheFilePath(dataFolder, tool.sGetSerialNumber()));
    tool.bReadCacheJSON(*obj);
}

void vSaveToolCache(const std::string& dataFolder, TQZTool& tool) {
    const std::string path = sGetCacheFilePath(dataFolder, tool.sGetSerialNumber());
    // Starting from the file's current object keeps the members this tool does not own.
    const auto obj = pLoadCacheJSON(path);
    tool.vWriteCacheJSON(*obj);
    vWriteCacheFile(path, obj->toString());
}

void vLoadCalibrationCache(const std::string& dataFolder, const std::string& serial,
                           TCalibrationCache& cache) {
    const auto obj = pLoadCacheJSON(sGetCacheFilePath(dataFolder, serial));
    cache.bFromJSON(*obj);
}

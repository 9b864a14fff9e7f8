#pragma once
// The per-tool cache file: one JSON object in the data folder's "Cache"
// subfolder, named by the tool's serial number with the extension ".cache".
// The calibration cache owns its "Calibration" member; any other members are
// written back as they were read. Written atomically as JSON with standard
// escapes; read leniently (older files hold raw line breaks inside strings).
//
// Run on the thread that talks to the tool (the connect worker).

#include <memory>
#include <string>

class TCalibrationCache;
class TQZTool;

namespace plat {
class JsonObject;
}

inline constexpr const char* CACHE_FOLDER = "Cache";
inline constexpr const char* CACHE_EXTENSION = ".cache";

/// The serial number, made safe for a file name, with ".cache".
std::string sGetCacheFileName(const std::string& serial);
/// dataFolder/Cache/<file name>.
std::string sGetCacheFilePath(const std::string& dataFolder, const std::string& serial);
/// The file's JSON object; a new empty object when the file is missing or
/// unreadable, or does not hold a JSON object.
std::unique_ptr<plat::JsonObject> pLoadCacheJSON(const std::string& path);
/// Creates the folder (with its parents) when needed and replaces the file
/// with the text in one step. Raises plat::EInOutError when it cannot.
void vWriteCacheFile(const std::string& path, const std::string& text);

/// Reads the tool's cache file into the tool's calibration cache.
void vLoadToolCache(const std::string& dataFolder, TQZTool& tool);
/// Rewrites the tool's cache file with the tool's calibration cache.
void vSaveToolCache(const std::string& dataFolder, TQZTool& tool);
/// Reads that serial number's cache file into the given cache.
void vLoadCalibrationCache(const std::string& dataFolder, const std::string& serial,
                           TCalibrationCache& cache);

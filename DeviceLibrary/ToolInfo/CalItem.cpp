/*
 * Holds one tool calibration record and fills it from the tool's reply or from calibration files,
 * checking the serial number and time stamp before the record is replaced. The record lives behind
 * a unique_ptr, so its address stays fixed while the processing reads it as the current
 * calibration: pUseRecord installs that pointer and the destructor withdraws it. Comparisons and
 * age checks go through iCompareCalibration. Saving writes the binary form into memory first and
 * then replaces the file whole.
 */
#include "DeviceLibrary/ToolInfo/CalItem.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "DeviceLibrary/Codec/HexText.h"
#include "DeviceLibrary/Support/FileNames.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/CalibrationFinder.h"
#include "DeviceLibrary/lib/common/KR5Calib.h"
#include "DeviceLibrary/lib/common/KR5Compare.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "Platform/DateTime.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace {

/// Shortest reply the decoders accept, in characters.
constexpr size_t MIN_RESPONSE_LENGTH = 6450;
/// Lowest record version an old-form (single line) reply may carry.
constexpr float MIN_OLD_FORM_VERSION = 5.0f;
/// Characters of the calibration data text: every record byte but the last.
constexpr size_t CAL_DATA_BYTES = CALIBRATION_DATA::SIZE - 1;

/// The serial number field of a record as the tool wrote it: up to its
/// terminating zero, never past the field's 9 bytes.
std::string sRecordSerial(const CALIBRATION_DATA& record) {
    std::string serial;
    for (size_t i = 0; i < CalOffset::SerialSize; ++i) {
        const uint8_t c = record.byGetByte(CalOffset::Serial + i);
        if (c == 0)
            break;
        serial.push_back(static_cast<char>(c));
    }
    return serial;
}

/// Writes the record as the binary form and replaces path with it in one
/// go, so a failed write never leaves half a file.
bool bWriteBinaryAtomic(const std::string& path, const std::string& serial, CALIBRATION_DATA& record) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = ::open_memstream(&buffer, &size);
    if (!file)
        return false;
    // The writer closes the stream in every case; its bytes stay in buffer.
    const bool written = iWriteCalibrationFile(file, serial, record) == 0;
    // The stream allocated the buffer, so it is handed to free here whether or not the write
    // succeeded; the view below can still read it because bytes lives until the return.
    const std::unique_ptr<char, decltype(&std::free)> bytes(buffer, &std::free);
    return written && plat::writeFileAtomic(path, std::string_view(buffer, size));
}

} // namespace

TCalItem::TCalItem() : m_record(std::make_unique<CALIBRATION_DATA>()) {
    m_record->vFill(0xFF);
}

// Copies the bytes into a fresh record rather than sharing one, so the copy's address differs from
// any record already made current.
TCalItem::TCalItem(const TCalItem& other)
    : m_valid(other.m_valid), m_serialNumber(other.m_serialNumber),
      m_record(std::make_unique<CALIBRATION_DATA>(*other.m_record)) {}

TCalItem::~TCalItem() {
    // Compares pointers, so destroying a copy leaves another item's record in use as the current
    // calibration.
    if (pGetCurrentCalibration() == m_record.get())
        vSetCurrentCalibration(nullptr);
}

void TCalItem::vCopyFrom(const TCalItem& other) {
    if (this == &other)
        return;
    *m_record = *other.m_record;
    m_serialNumber = other.m_serialNumber;
    m_valid = other.m_valid;
}

bool TCalItem::bIsSame(const TCalItem& other) const {
    std::string text;
    return m_valid && other.m_valid && iCompareCalibration(*m_record, *other.m_record, text) == 0;
}

bool TCalItem::bIsOlderThan(const TCalItem& other) const {
    // Validity decides first: an invalid item counts as older than a valid one, and only two valid
    // records reach iCompareCalibration.
    if (!m_valid && !other.m_valid)
        throw plat::Exception("No Valid Calibration Found");
    if (!m_valid)
        return true;
    if (!other.m_valid)
        return false;
    std::string text;
    const int result = iCompareCalibration(*m_record, *other.m_record, text);
    // A result of 1 means this record is older; 0 and 2 both mean it is not; any other value
    // raises.
    switch (result) {
    case 1:
        return true;
    case 0:
    case 2:
        return false;
    default:
        throw plat::Exception("Unknown Result Returned From iCompareCalibration: " + plat::intToStr(result));
    }
}

void TCalItem::vClear() {
    m_valid = false;
    m_status.clear();
}

CALIBRATION_DATA* TCalItem::pUseRecord() {
    vSetCurrentCalibration(m_record.get());
    return m_record.get();
}

std::string TCalItem::sGetCalDate() const {
    return plat::formatDateTime("yyyy-mm-dd", plat::utcTime(m_record->iGetTimeStamp()));
}

bool TCalItem::bLoadFromToolResponse(const std::string& response, const std::string& serial) {
    if (serial.empty()) {
        m_status = "Serial Number Not Set";
        return false;
    }
    if (response.size() < MIN_RESPONSE_LENGTH) {
        m_status = "Cal Response Too Short";
        return false;
    }
    // Decoded aside into a record that starts with every byte at 255, so bytes the reply does not
    // cover stay 255 and m_record is untouched until every check passes.
    CALIBRATION_DATA decoded;
    decoded.vFill(0xFF);
    // A line break marks the multi-line text form, which iParseToolCalibrationText reads after the
    // fill generator is seeded with the serial number; a single line is read as hex pairs.
    if (response.find('\n') != std::string::npos) {
        vSeedFillGenerator(serial);
        if (iParseToolCalibrationText(response, decoded) != 0) {
            m_status = "Unable To Extract Calibration From Tool Response";
            return false;
        }
    } else {
        try {
            const std::string_view text(response);
            // Two characters make one byte, stopping at the record size or the end of the text; a
            // reply of the minimum 6450 characters fills bytes 0 to 3224 and leaves the rest at
            // 255.
            for (size_t k = 0; k < CALIBRATION_DATA::SIZE && 2 * k < text.size(); ++k)
                decoded.vSetByte(k, iReadHexPair(text.substr(2 * k, 2)));
        } catch (const std::exception&) {
            m_status = "Cannot Convert Cal String To Bytes";
            return false;
        }
        // A version below 5 refuses the reply and leaves the status as it was.
        if (decoded.fGetVersion() < MIN_OLD_FORM_VERSION)
            return false;
    }
    // Both forms must carry a time stamp other than -1 and exactly the serial number asked for.
    if (decoded.iGetTimeStamp() == -1 || sRecordSerial(decoded) != serial) {
        m_status = "Cal Format Incorrect";
        return false;
    }
    *m_record = decoded;
    m_valid = true;
    m_status = "Cal Loaded From Tool";
    m_serialNumber = serial;
    return true;
}

std::string TCalItem::sGetCalData() const {
    if (!m_valid)
        return "NULL";
    static const char* const digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * CAL_DATA_BYTES);
    const uint8_t* bytes = m_record->data();
    for (size_t i = 0; i < CAL_DATA_BYTES; ++i) {
        // Each byte gives its high nibble first, so byte 0x3A becomes "3A".
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

bool TCalItem::bLoadFromFile(const std::string& folder, const std::string& serial) {
    if (serial.empty()) {
        m_valid = false;
        m_status = "Serial Number Not Set";
        return false;
    }
    CALIBRATION_DATA found;
    // The finder starts from the current status text and may replace it; on failure the status
    // becomes that text plus the return code, as in "... Return Value: 3".
    std::string errorText = m_status;
    const int result = iFindCalibration(plat::path::combine(folder, sFileBaseName(serial)), serial, found,
                                        false, false, errorText);
    if (result != 0) {
        m_valid = false;
        m_status = errorText + " Return Value: " + plat::intToStr(result);
        return false;
    }
    // A text file carries neither the binary form's kind nor, always, the
    // serial number; the tool checks both in a record it is given.
    found.vSetKind('^');
    found.vSetSerial(serial);
    *m_record = found;
    m_valid = true;
    m_status = "Calibration Loaded From File";
    m_serialNumber = serial;
    return true;
}

bool TCalItem::bSaveToFile(const std::string& folder) {
    if (m_serialNumber.empty())
        return false;
    const std::string fileName = sFileBaseName(m_serialNumber) + BINARY_EXTENSION;
    // Older versions kept the binary file in the data folder itself.
    const std::string parent = plat::path::extractFilePath(plat::path::excludeTrailingDelimiter(folder));
    // Removes a file of the same name from the parent of the given folder, which is found by
    // dropping the trailing delimiter before taking the path part.
    if (!parent.empty()) {
        const std::string oldPath = plat::path::combine(parent, fileName);
        if (plat::fileExists(oldPath))
            plat::deleteFile(oldPath);
    }
    if (!plat::directoryExists(folder) && !plat::forceDirectories(folder))
        return false;
    return bWriteBinaryAtomic(plat::path::combine(folder, fileName), m_serialNumber, *m_record);
}

std::string TCalItem::sFileBaseName(const std::string& serial) {
    return sSafeFileName(serial);
}

#pragma once
// One calibration of one tool as the program holds it: the 3280-byte record,
// the serial number it was loaded for, whether it holds a checked
// calibration, and a status text saying how the last load went. Filled from
// the tool's reply to the calibration read, from the tool's calibration
// files, or copied from another item.
//
// No lock: items are used on the thread that talks to the tool, which is
// also the thread that processes with the current calibration.

#include <memory>
#include <string>

class CALIBRATION_DATA;

class TCalItem {
public:
    /// Extension of the binary file this system writes.
    static constexpr const char* BINARY_EXTENSION = ".calb";

    /// Invalid, empty texts, a record that nothing filled (every byte 255).
    TCalItem();
    /// A new record with the other's bytes; serial number and valid flag
    /// copied, the status empty.
    TCalItem(const TCalItem& other);
    TCalItem& operator=(const TCalItem&) = delete;
    /// Stops the processing from reading the record when it is the current
    /// calibration.
    ~TCalItem();

    /// Takes the other's record bytes, serial number and valid flag; the
    /// status stays.
    void vCopyFrom(const TCalItem& other);
    /// Both valid and their records compare equal.
    bool bIsSame(const TCalItem& other) const;
    /// True when the other holds the more recent calibration. Raises
    /// plat::Exception when neither is valid, or when both records carry the
    /// same time stamp with different contents.
    bool bIsOlderThan(const TCalItem& other) const;
    /// Invalid, status empty; serial number and record stay.
    void vClear();
    /// Makes the record the current calibration of the processing.
    CALIBRATION_DATA* pUseRecord();
    /// The record's time stamp as a UTC date "yyyy-mm-dd" (valid or not).
    std::string sGetCalDate() const;

    /// Decodes the tool's whole reply to the calibration read (the command
    /// letter first) for the tool with that serial number. The record is
    /// decoded aside and taken only when every check passed, so a failed
    /// load leaves the item as it was (status apart).
    bool bLoadFromToolResponse(const std::string& response, const std::string& serial);
    /// "NULL" when invalid; else record bytes 0 to 3278 as 6558 upper-case
    /// hex digits (the last byte is not part of the text).
    std::string sGetCalData() const;
    /// Loads the tool's calibration file from the folder through the file
    /// finder. The record is stamped as this system's binary form with the
    /// serial number, whatever file it came from. A failure leaves the item
    /// invalid.
    bool bLoadFromFile(const std::string& folder, const std::string& serial);
    /// Writes the record into the folder as "<serial>.calb" (created with its
    /// parents; the file replaced whole). False when there is no serial
    /// number or the file cannot be written.
    bool bSaveToFile(const std::string& folder);

    bool bIsValid() const { return m_valid; }
    const std::string& sGetStatus() const { return m_status; }
    const std::string& sGetSerialNumber() const { return m_serialNumber; }
    const CALIBRATION_DATA& GetRecord() const { return *m_record; }
    CALIBRATION_DATA& GetRecord() { return *m_record; }

    /// File name of a tool's calibration files without extension: the serial
    /// number made safe for a file name.
    static std::string sFileBaseName(const std::string& serial);

private:
    bool m_valid = false;
    std::string m_status;
    std::string m_serialNumber;
    std::unique_ptr<CALIBRATION_DATA> m_record;
};

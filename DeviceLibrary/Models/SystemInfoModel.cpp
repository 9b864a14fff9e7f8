#include "DeviceLibrary/Models/SystemInfoModel.h"

#include <cmath>

#include "DeviceLibrary/Models/PacketLayout.h"

namespace {
constexpr TLayoutVersion kVersions[] = {{1, 62}, {2, 64}, {3, 20}};

// Record offset, width, then the offset in the packet of versions 1 to 3.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0, 0}),     // type letter
    LayoutField(1, 1, {1, 1, 1}),     // version
    LayoutField(2, 2, {2, 2, 2}),     // packet length
    LayoutField(4, 2, {10, 10, 4}),   // not interpreted
    LayoutField(6, 4, {20, 20, 6}),   // not interpreted
    LayoutField(10, 2, {42, 42, 10}), // current count
    LayoutField(12, 2, {46, 48, 12}), // temperature count
    LayoutField(14, 2, {50, 52, 14}), // battery voltage count
    LayoutField(16, 2, {52, 54, 16}), // external voltage count
    LayoutField(18, 2, {60, 62, 18}), // CRC
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TSystemInfoRecord));
static_assert(kLayout.bIsSound(), "system information layout out of bounds");

// The converter's constants as the tool's firmware holds them (single precision).
constexpr double CURRENT_DIVISOR = static_cast<double>(24.73984f);
constexpr double TEMPERATURE_OFFSET = static_cast<double>(1481.96f);

double dVolts(uint16_t count) {
    return count * 3.3 / 4096.0 * 11.0;
}
} // namespace

TSystemInfoModel::TSystemInfoModel(const uint8_t* buffer, std::size_t size) {
    TSystemInfoRecord record;
    iDecodeWithLayout(buffer, size, kLayout, record.pData(), true, TErrorStyle::ModelException);
    m_record = record;
}

double TSystemInfoModel::dGetBatteryVoltage() const {
    return dVolts(m_record.Get<uint16_t>(TSystemInfoRecord::OFS_BATTERY));
}

double TSystemInfoModel::dGetExternalVoltage() const {
    return dVolts(m_record.Get<uint16_t>(TSystemInfoRecord::OFS_EXTERNAL));
}

double TSystemInfoModel::dGetCurrent() const {
    return m_record.Get<uint16_t>(TSystemInfoRecord::OFS_CURRENT) * 3.3 / CURRENT_DIVISOR;
}

double TSystemInfoModel::dGetTemperature() const {
    const double arg =
        2676586.5 - 207.64537239074707 * m_record.Get<uint16_t>(TSystemInfoRecord::OFS_TEMPERATURE);
    if (arg < 0.0)
        return 99999.0; // outside the sensor's curve: shown as not set rather than NaN
    return std::sqrt(arg) - TEMPERATURE_OFFSET;
}

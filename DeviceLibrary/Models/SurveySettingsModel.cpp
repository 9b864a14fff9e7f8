#include "DeviceLibrary/Models/SurveySettingsModel.h"

#include "DeviceLibrary/Models/PacketLayout.h"

namespace {
constexpr int16_t N = LAYOUT_NONE;

constexpr TLayoutVersion kVersions[] = {{4, 100}, {5, 100}, {6, 108}, {7, 110}, {8, 110}};

// Record offset, width, then the offset in the packet of versions 4 to 8.
// Versions 4 to 7 carry one set of four values: it fills set A and set B.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0, 0, 0, 0}),           // type letter
    LayoutField(1, 1, {1, 1, 1, 1, 1}),           // version
    LayoutField(2, 2, {2, 2, 2, 2, 2}),           // packet length
    LayoutField(4, 2, {4, 4, 4, 4, 4}),           // not interpreted
    LayoutField(6, 4, {6, 6, 6, 6, 6}),           // not interpreted
    LayoutField(10, 2, {10, 10, 10, 10, 10}),     // not interpreted
    LayoutField(12, 32, {12, 12, 12, 12, 12}),    // not interpreted
    LayoutField(44, 2, {44, 44, 44, 44, 44}),     // not interpreted
    LayoutField(46, 2, {N, 46, 46, 46, 46}),      // not interpreted
    LayoutField(48, 2, {48, 48, 48, 48, 48}),     // not interpreted
    LayoutField(50, 2, {50, 50, 50, 50, 50}),     // flip count
    LayoutField(52, 2, {52, 52, 52, 52, 52}),     // not interpreted
    LayoutField(56, 4, {54, 56, 56, 56, 56}),     // set A, value 1
    LayoutField(60, 4, {62, 64, 64, 64, 60}),     // set A, value 2
    LayoutField(64, 4, {70, 72, 72, 72, 64}),     // set A, value 3
    LayoutField(68, 4, {78, 80, 80, 80, 68}),     // set A, value 4
    LayoutField(72, 4, {54, 56, 56, 56, 72}),     // set B, value 1
    LayoutField(76, 4, {62, 64, 64, 64, 76}),     // set B, value 2
    LayoutField(80, 4, {70, 72, 72, 72, 80}),     // set B, value 3
    LayoutField(84, 4, {78, 80, 80, 80, 84}),     // set B, value 4
    LayoutField(88, 2, {86, 88, 88, 88, 88}),     // tool filter code
    LayoutField(90, 2, {N, N, N, 90, 90}),        // not interpreted
    LayoutField(92, 2, {90, 90, 90, 92, 92}),     // Bin6 sample count
    LayoutField(94, 6, {92, 92, 92, 94, 94}),     // Bin0, Bin1, Bin2
    LayoutField(100, 4, {N, N, 98, 100, 100}),    // not interpreted
    LayoutField(104, 4, {N, N, 102, 104, 104}),   // not interpreted
    LayoutField(108, 2, {98, 98, 106, 108, 108}), // CRC
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TSurveySettingsRecord));
static_assert(kLayout.bIsSound(), "survey settings layout out of bounds");
} // namespace

TSurveySettingsModel::TSurveySettingsModel(const uint8_t* buffer, std::size_t size) {
    TSurveySettingsRecord record;
    iDecodeWithLayout(buffer, size, kLayout, record.pData(), true, TErrorStyle::ArgumentException);
    m_record = record;
}

void TSurveySettingsModel::vGetMeasurementValues(uint16_t& bin0, uint16_t& bin1, uint16_t& bin2,
                                                 uint16_t& bin6, uint16_t& filterCode,
                                                 int16_t& flipCount) const {
    bin0 = m_record.Get<uint16_t>(TSurveySettingsRecord::OFS_BIN0);
    bin1 = m_record.Get<uint16_t>(TSurveySettingsRecord::OFS_BIN0 + 2);
    bin2 = m_record.Get<uint16_t>(TSurveySettingsRecord::OFS_BIN0 + 4);
    bin6 = m_record.Get<uint16_t>(TSurveySettingsRecord::OFS_BIN6);
    filterCode = m_record.Get<uint16_t>(TSurveySettingsRecord::OFS_FILTER_CODE);
    flipCount = m_record.Get<int16_t>(TSurveySettingsRecord::OFS_FLIP_COUNT);
}

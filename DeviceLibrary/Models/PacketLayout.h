#pragma once
// Table-driven filling of a packet record: each model lists its versions
// (version byte, image size) and, per record field, the field's offset in
// the image of every version (or NONE when that version does not carry it).

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

struct TLayoutVersion {
    uint8_t iVersion;
    uint16_t iImageSize;
};

inline constexpr std::size_t LAYOUT_MAX_VERSIONS = 8;
inline constexpr int16_t LAYOUT_NONE = -1;

struct TLayoutField {
    uint16_t iRecordOffset;
    uint16_t iWidth;
    /// Offset of the field in the image, per version slot (index into the
    /// version list); LAYOUT_NONE = not carried, the record keeps its value.
    std::array<int16_t, LAYOUT_MAX_VERSIONS> aiSource;
    /// How many versions the row names; must equal the model's version count.
    uint8_t iSourceCount;
};

/// One row of a layout table: the record offset, the width and one image
/// offset per version, in the order of the model's version list.
constexpr TLayoutField LayoutField(uint16_t recordOffset, uint16_t width,
                                   std::initializer_list<int16_t> sources) {
    TLayoutField f{recordOffset, width, {}, static_cast<uint8_t>(sources.size())};
    for (int16_t& s : f.aiSource)
        s = LAYOUT_NONE;
    std::size_t i = 0;
    for (int16_t s : sources) {
        if (i < LAYOUT_MAX_VERSIONS)
            f.aiSource[i] = s;
        ++i;
    }
    return f;
}

class TPacketLayout {
public:
    constexpr TPacketLayout(std::span<const TLayoutVersion> versions, std::span<const TLayoutField> fields,
                            std::size_t recordSize)
        : m_versions(versions), m_fields(fields), m_recordSize(recordSize) {}

    /// Slot of the version in the list, or -1 when the model does not know it.
    constexpr int iFindSlot(uint8_t version) const {
        for (std::size_t i = 0; i < m_versions.size(); ++i)
            if (m_versions[i].iVersion == version)
                return static_cast<int>(i);
        return -1;
    }
    constexpr uint16_t iImageSize(int slot) const {
        return m_versions[static_cast<std::size_t>(slot)].iImageSize;
    }

    /// Copies every field that the version carries from the image (of the
    /// slot's image size) into the record (of the layout's record size).
    void vFill(const uint8_t* image, uint8_t* record, int slot) const;

    /// Every row names every version, every field lies inside the record and
    /// inside the image of each version that carries it.
    constexpr bool bIsSound() const {
        if (m_versions.size() > LAYOUT_MAX_VERSIONS || m_recordSize < 6)
            return false;
        for (const TLayoutField& f : m_fields) {
            if (f.iWidth == 0 || f.iRecordOffset + f.iWidth > m_recordSize ||
                f.iSourceCount != m_versions.size())
                return false;
            for (std::size_t s = 0; s < m_versions.size(); ++s) {
                const int16_t src = f.aiSource[s];
                if (src == LAYOUT_NONE)
                    continue;
                if (src < 0 || src + f.iWidth > m_versions[s].iImageSize)
                    return false;
            }
        }
        return true;
    }

private:
    std::span<const TLayoutVersion> m_versions;
    std::span<const TLayoutField> m_fields;
    std::size_t m_recordSize;
};

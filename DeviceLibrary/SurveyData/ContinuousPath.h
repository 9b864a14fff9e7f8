#pragma once
// One continuous path: the ordered section indices that are chained between
// a start and an end reference, with a flag telling whether the section
// calculator has corrected them. A plain value class kept in the collected
// survey data's maps under its data mutex.

#include <cstdint>
#include <map>
#include <set>

class TContinuousSection;

class TContinuousPath {
public:
    using TSectionSet = std::set<uint16_t>;

    TContinuousPath() = default;

    /// The smallest and the largest index; 0 for an empty path.
    uint16_t iGetFirstSection() const;
    uint16_t iGetLastSection() const;
    /// Adds the index (once) and clears the calculated flag.
    void vAddSection(uint16_t index);
    /// Gives every section after the first that has no start reference the
    /// start of final rest of the section before it in the path as a
    /// continuous reference; clears the calculated flag.
    void vLinkSections(std::map<uint16_t, TContinuousSection>& sections);

    const TSectionSet& GetSections() const { return m_sections; }
    bool bIsEmpty() const { return m_sections.empty(); }
    void vClear();

    bool bCalculated = false;

private:
    TSectionSet m_sections;
};

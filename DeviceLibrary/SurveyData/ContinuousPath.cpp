/*
 * Keeps a continuous path as an ascending set of section indices; adding, clearing or linking
 * marks it uncalculated. Linking gives each later section that lacks a start reference a
 * continuous reference at the end of the previous section's movement.
 */
#include "DeviceLibrary/SurveyData/ContinuousPath.h"

#include "DeviceLibrary/SurveyData/ContinuousSection.h"

uint16_t TContinuousPath::iGetFirstSection() const {
    // An empty path reports 0, the same as a path whose only section is 0.
    return m_sections.empty() ? 0 : *m_sections.begin();
}

uint16_t TContinuousPath::iGetLastSection() const {
    return m_sections.empty() ? 0 : *m_sections.rbegin();
}

void TContinuousPath::vAddSection(uint16_t index) {
    m_sections.insert(index);
    bCalculated = false;
}

void TContinuousPath::vClear() {
    m_sections.clear();
    bCalculated = false;
}

void TContinuousPath::vLinkSections(std::map<uint16_t, TContinuousSection>& sections) {
    bCalculated = false;
    const TContinuousSection* previous = nullptr;
    for (uint16_t index : m_sections) {
        const auto it = sections.find(index);
        if (it == sections.end()) {
            // A missing section breaks the chain, so the next section is not tied to one before
            // the gap.
            previous = nullptr;
            continue;
        }
        TContinuousSection& section = it->second;
        // The first section and any section that already has a start reference are left alone;
        // when the previous section has no movement end, nothing is set.
        if (!section.bHasStartReference() && index != iGetFirstSection() && previous != nullptr) {
            const auto finalRest = previous->GetMoveEnd();
            if (finalRest != previous->GetStations().end())
                section.vSetStartReference(finalRest->second.iGetTimestamp(), crtContinuous);
        }
        // previous advances even for a section that kept its own reference.
        previous = &section;
    }
}

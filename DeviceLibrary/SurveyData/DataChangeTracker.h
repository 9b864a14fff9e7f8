#pragma once
// Change stamp of a data set: when it last changed (wall clock and tick
// count) and whether it has changed at all. A survey log holds one and the
// well path derives from it.

#include <cstdint>
#include <memory>

class TMutex;

class TDataChangeTracker {
public:
    /// Stamps 1 and 1, not changed.
    TDataChangeTracker();
    ~TDataChangeTracker();
    TDataChangeTracker(const TDataChangeTracker&) = delete;
    TDataChangeTracker& operator=(const TDataChangeTracker&) = delete;

    /// Stamps now and marks the data changed.
    void vSetChanged();

    int32_t iGetChangeTime() const;
    uint32_t iGetChangeTick() const;
    bool bIsChanged() const;

private:
    std::unique_ptr<TMutex> m_mutex;
    int32_t m_changeTime = 1;
    uint32_t m_changeTick = 1;
    bool m_changed = false;
};

#pragma once
// The sink and source of depth points: the depth tracker writes the points it
// collects here and reads depths back by time. The survey's data implements
// it and keeps the time/depth log. The last point is shared between the
// collector thread (writer) and the tracker's readers, so it has its own lock.

#include <mutex>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"

class IDepthStorage {
public:
    virtual ~IDepthStorage() = default;

    /// Stores one point in the time/depth log.
    virtual void vAddDepthPoint(const TDepthPoint& point) = 0;
    /// The point logged for exactly this time; raises when there is none.
    virtual TDepthPoint GetDepthPoint(int32_t timeStamp) = 0;

    /// Keeps the point as the last one, then stores it.
    void vRecordDepthPoint(const TDepthPoint& point) {
        {
            std::lock_guard<std::mutex> lock(m_lastMutex);
            m_lastPoint = point;
        }
        vAddDepthPoint(point);
    }

    /// A copy of the last point recorded (a default point before the first).
    TDepthPoint lastPoint() const {
        std::lock_guard<std::mutex> lock(m_lastMutex);
        return m_lastPoint;
    }

private:
    mutable std::mutex m_lastMutex;
    TDepthPoint m_lastPoint;
};

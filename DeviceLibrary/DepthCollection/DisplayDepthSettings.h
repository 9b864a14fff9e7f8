#pragma once
// The depth tracker's view of the display settings.

class TDisplayDepthSettings {
public:
    virtual ~TDisplayDepthSettings() = default;
    /// Lengths are shown in metres (true) or feet.
    virtual bool bIsMetric() const = 0;
    /// The speed, metres per minute, shown as full scale.
    virtual double dGetMaxSpeed() const = 0;
    virtual bool bOption2() const = 0;
    /// False makes the depth settings window show only its offsets page.
    virtual bool bOption3() const = 0;
};

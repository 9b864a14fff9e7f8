#pragma once
// Told when the data a view shows has changed, or has been loaded anew.

class TDataChangeHandler {
public:
    virtual ~TDataChangeHandler() = default;
    virtual void vDataChanged() = 0;
    virtual void vDataReloaded() = 0;
};

#pragma once
// Scoped cursor over the whole application (typically the hourglass around
// a long operation). GUI thread only.

#include "Platform/Controls.h"

class TSaveCursor {
public:
    explicit TSaveCursor(int iCursor = plat::crHourGlass);
    ~TSaveCursor();
    TSaveCursor(const TSaveCursor&) = delete;
    TSaveCursor& operator=(const TSaveCursor&) = delete;

    /// The cursor shown before this one.
    int iSavedCursor() const { return m_iSavedCursor; }

private:
    int m_iSavedCursor;
};

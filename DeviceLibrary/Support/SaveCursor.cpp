/*
 * Shows a cursor for the lifetime of the object: the constructor pushes it and keeps the cursor it
 * replaced, and the destructor pops it.
 */
#include "DeviceLibrary/Support/SaveCursor.h"

TSaveCursor::TSaveCursor(int iCursor) : m_iSavedCursor(plat::pushCursor(iCursor)) {}

TSaveCursor::~TSaveCursor() {
    plat::popCursor();
}

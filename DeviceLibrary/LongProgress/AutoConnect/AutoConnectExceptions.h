#pragma once
// The failures by which the auto-connect sequence ends or restarts a pass:
// an abort ends the run with "Connection Failed: " and the message; a
// restart runs the sequence again, first asking the operator when its ask
// flag is set; no status reply from the tool while synchronising ends the
// run as an unexpected error.

#include <string>

#include "Platform/Exceptions.h"

class EAutoConnect : public plat::Exception {
public:
    explicit EAutoConnect(const std::string& msg) : plat::Exception(msg) {}
};

class ENoToolStatusReply : public EAutoConnect {
public:
    explicit ENoToolStatusReply(const std::string& msg) : EAutoConnect(msg) {}
};

class EAbortAutoConnect : public EAutoConnect {
public:
    explicit EAbortAutoConnect(const std::string& msg) : EAutoConnect(msg) {}
};

class ERestartAutoConnect : public EAutoConnect {
public:
    ERestartAutoConnect(const std::string& msg, bool ask) : EAutoConnect(msg), m_ask(ask) {}
    /// Ask the operator before running the sequence again.
    bool bAsk() const { return m_ask; }

private:
    bool m_ask;
};

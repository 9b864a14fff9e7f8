#pragma once
// Exceptions of the wireline modems and of their status lines.

#include <string>

#include "Platform/Exceptions.h"

class EModemException : public plat::Exception {
public:
    explicit EModemException(const std::string& msg) : plat::Exception(msg) {}
};

// Name is a class name, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KV_MODEM_EXCEPTION(Name)                                                                             \
    class Name : public EModemException {                                                                    \
    public:                                                                                                  \
        explicit Name(const std::string& msg) : EModemException(msg) {}                                      \
    };
// NOLINTEND(bugprone-macro-parentheses)

KV_MODEM_EXCEPTION(EDHModemNoReply)
KV_MODEM_EXCEPTION(EUHModemNoReply)
KV_MODEM_EXCEPTION(EWirelineLinkOff)
KV_MODEM_EXCEPTION(EWirelineNotLive)
KV_MODEM_EXCEPTION(EIncorrectUHModemResponse)
KV_MODEM_EXCEPTION(EModemUnsupported)
KV_MODEM_EXCEPTION(ERev1Modem)
#undef KV_MODEM_EXCEPTION

/// A status line one of the parsers rejected: the reason, the name of the
/// field or reader that rejected it, and the line.
class EModemStatusLine : public EModemException {
public:
    EModemStatusLine(const std::string& msg, const std::string& name, const std::string& line)
        : EModemException(msg), m_name(name), m_line(line) {}
    const std::string& sGetName() const { return m_name; }
    const std::string& sGetLine() const { return m_line; }

private:
    std::string m_name;
    std::string m_line;
};

class EWrongLineId : public EModemStatusLine {
public:
    EWrongLineId(const std::string& name, const std::string& line)
        : EModemStatusLine("Wrong Line Id", name, line) {}
};

class EIncorrectLineFormat : public EModemStatusLine {
public:
    EIncorrectLineFormat(const std::string& msg, const std::string& name, const std::string& line)
        : EModemStatusLine(msg, name, line) {}
};

#pragma once
// Base exception of every family the system throws, and the general-purpose
// exception classes (range, conversion, not found, ...) that callers tell
// apart by class.

#include <stdexcept>
#include <string>

namespace plat {

/// Base of every exception the system throws: carries one message text (UTF-8).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
    std::string message() const { return what(); }
    /// The same text as message(), for callers that read it as Message().
    std::string Message() const { return what(); }
};

// Name and Base are class names, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define PLAT_DECLARE_EXCEPTION(Name, Base)                                                                   \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        explicit Name(const std::string& msg) : Base(msg) {}                                                 \
    };
// NOLINTEND(bugprone-macro-parentheses)

PLAT_DECLARE_EXCEPTION(EArgumentException, Exception)
PLAT_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
PLAT_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException)
PLAT_DECLARE_EXCEPTION(EConvertError, Exception)
PLAT_DECLARE_EXCEPTION(ERangeError, Exception)
PLAT_DECLARE_EXCEPTION(EResNotFound, Exception)
PLAT_DECLARE_EXCEPTION(EStringListError, Exception)
PLAT_DECLARE_EXCEPTION(EActionError, Exception)
PLAT_DECLARE_EXCEPTION(ENotImplemented, Exception)
PLAT_DECLARE_EXCEPTION(EFileNotFoundException, Exception)
PLAT_DECLARE_EXCEPTION(EInOutError, Exception)
PLAT_DECLARE_EXCEPTION(EIniFileException, Exception)
PLAT_DECLARE_EXCEPTION(EZipException, Exception)
PLAT_DECLARE_EXCEPTION(EComError, Exception)
PLAT_DECLARE_EXCEPTION(ENetError, Exception)
PLAT_DECLARE_EXCEPTION(ENetTimeout, ENetError)
PLAT_DECLARE_EXCEPTION(ENetClosed, ENetError)

/// Silent exception: unwinds the current operation; the last-resort
/// handler shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    explicit EAbort(const std::string& msg) : Exception(msg) {}
};

[[noreturn]] inline void Abort() {
    throw EAbort();
}

} // namespace plat

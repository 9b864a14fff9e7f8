#pragma once
// The link's exceptions: every transfer failure of the tool link is one of
// the EConnException family. Callers tell the failures apart by class:
// ENoResponse means a lost tool, EConnCancelOverride a cancelled action,
// ETxConn a failed send, anything else a communication failure.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Exceptions.h"

/// Common base of the link's transfer errors.
class EConnException : public plat::Exception {
public:
    explicit EConnException(const std::string& msg) : plat::Exception(msg) {}
};

/// A failed send.
class ETxConn : public EConnException {
public:
    explicit ETxConn(const std::string& msg) : EConnException(msg) {}
};

/// A failed driver read or status query, and base of the read errors.
class ERxConn : public EConnException {
public:
    explicit ERxConn(const std::string& msg) : EConnException(msg) {}
};

/// A read that did not finish in time: "Timed Out: " + text.
class ERxTimedOut : public ERxConn {
public:
    ERxTimedOut(const std::string& text, int32_t elapsedMs)
        : ERxConn("Timed Out: " + text), m_elapsedMs(elapsedMs) {}
    int32_t iGetElapsed() const { return m_elapsedMs; }

private:
    int32_t m_elapsedMs;
};

/// The gap after a byte exceeded the inter-byte time-out.
class ERxTooLongBetweenBytes : public ERxTimedOut {
public:
    explicit ERxTooLongBetweenBytes(int32_t elapsedMs) : ERxTimedOut("Too Long Between Bytes", elapsedMs) {}
};

/// No byte at all came by the end of the read.
class ENoResponse : public ERxTimedOut {
public:
    explicit ENoResponse(int32_t elapsedMs) : ERxTimedOut("No Response", elapsedMs) {}
};

/// A read up to a character ended without it.
class ERxCharNotFound : public ERxConn {
public:
    ERxCharNotFound(std::vector<uint8_t> searched, std::string received)
        : ERxConn("Could Not Find Starting Byte"), m_searched(std::move(searched)),
          m_received(std::move(received)) {}
    const std::vector<uint8_t>& GetSearched() const { return m_searched; }
    const std::string& sGetReceived() const { return m_received; }

private:
    std::vector<uint8_t> m_searched;
    std::string m_received;
};

/// A counted read that ended short.
class ERxNotEnoughChars : public ERxConn {
public:
    ERxNotEnoughChars(int32_t got, int32_t wanted)
        : ERxConn("Not Enough Bytes Read"), m_got(got), m_wanted(wanted) {}
    int32_t iGetGot() const { return m_got; }
    int32_t iGetWanted() const { return m_wanted; }

private:
    int32_t m_got;
    int32_t m_wanted;
};

/// Any transfer while the cancel flag is set.
class EConnCancelOverride : public EConnException {
public:
    EConnCancelOverride() : EConnException("Override Cancel Action") {}
};

/// Any transfer on a link that is not open.
class ENotConnected : public EConnException {
public:
    ENotConnected() : EConnException("Not Connected") {}
};

/// Failure of the tool's terminal dialogue (a prompt that did not come, a
/// mode switch the tool refused). Kept with the link's exceptions so the link
/// never depends on the tool operations, which catch the family as a whole.
class EQZCommException : public plat::Exception {
public:
    explicit EQZCommException(const std::string& msg) : plat::Exception(msg) {}
};

/// An expected prompt of a terminal command did not come.
class EQZCommNoResponse : public EQZCommException {
public:
    explicit EQZCommNoResponse(const std::string& msg) : EQZCommException(msg) {}
};

/// The tool showed another prompt than the one the dialogue expects.
class EQZCommUnexpectedPrompt : public EQZCommException {
public:
    explicit EQZCommUnexpectedPrompt(const std::string& msg) : EQZCommException(msg) {}
};

/// The link could not be switched between one's-complement and plain form.
class EQZCommModeSwitchFailed : public EQZCommException {
public:
    explicit EQZCommModeSwitchFailed(const std::string& msg) : EQZCommException(msg) {}
};

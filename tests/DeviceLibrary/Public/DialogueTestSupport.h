#pragma once
// Shared by the terminal dialogue tests: the simulated tool on an in-memory
// link in virtual time, and the wire form of what the program sends in the
// link's current modes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Connections/LinkTestSupport.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "Platform/Clock.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace dialoguetest {

/// The program's two sending modes (and the tool's matching reception).
struct Modes {
    bool prefix;
    bool complement;
    std::string name() const {
        return std::string(prefix ? "prefix" : "no prefix") + (complement ? ", complement" : ", plain");
    }
};

inline const Modes kBothOn{true, true};
inline const Modes kPrefixOnly{true, false};
inline const Modes kComplementOnly{false, true};

/// One segment of the wire: a command letter of a kind, or bytes sent as they
/// are; each in the link's current complement mode unless `plain`.
struct Seg {
    enum Kind { Command, Bytes } kind;
    std::string bytes; ///< the letter, or the bytes
    int commandKind = 0;
    bool plain = false;
};

inline Seg cmd(char letter, int kind, bool plain = false) {
    return {Seg::Command, std::string(1, letter), kind, plain};
}
inline Seg text(const std::string& bytes, bool plain = false) {
    return {Seg::Bytes, bytes, 0, plain};
}

/// The bytes on the wire, each preceded by its complement when `complement`.
inline std::string onWire(const std::string& bytes, bool complement) {
    std::string out;
    for (char c : bytes) {
        if (complement)
            out += static_cast<char>(~static_cast<uint8_t>(c));
        out += c;
    }
    return out;
}

inline std::string wire(const std::vector<Seg>& segs, const Modes& m) {
    std::string out;
    for (const Seg& s : segs) {
        const bool complement = m.complement && !s.plain;
        if (s.kind == Seg::Bytes) {
            out += onWire(s.bytes, complement);
            continue;
        }
        std::string plainBytes;
        if (m.prefix)
            plainBytes += s.commandKind == 0 ? '0' : s.commandKind == 1 ? '1' : s.bytes[0];
        plainBytes += s.bytes;
        out += onWire(plainBytes, complement);
    }
    return out;
}

/// Printable form of wire bytes for failure messages.
inline std::string shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += "<";
            out += hex[c >> 4];
            out += hex[c & 15];
            out += ">";
        }
    }
    return out;
}

/// Installs a skill answer formula for the scope (none afterwards).
class ScopedSkillFormula {
public:
    explicit ScopedSkillFormula(TSkillAnswerFormula f) { vSetSkillAnswerFormula(std::move(f)); }
    ~ScopedSkillFormula() { vSetSkillAnswerFormula({}); }
};

/// The simulated tool on a DIRECT in-memory link (a unit is 10 s of the
/// test clock), at its terminal, expecting the modes the link sends in.
struct Bench {
    explicit Bench(const Modes& m = kBothOn, kvsim::ToolSimConfig config = {})
        : link(linktest::commsLog(), &state), tool(std::move(config)) {
        link.bOpen();
        state.vSetDirect();
        kvsim::attach(tool, link);
        setModes(m);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    void setModes(const Modes& m) {
        m.prefix ? link.vPrefixModeOn() : link.vPrefixModeOff();
        m.complement ? link.vSetOnesComplementFlag() : link.vClearOnesComplementFlag();
        auto c = tool.config();
        c.expectsPrefix = m.prefix;
        c.expectsComplement = m.complement;
        tool.setConfig(c);
    }
    void configure(const std::function<void(kvsim::ToolSimConfig&)>& change) {
        auto c = tool.config();
        change(c);
        tool.setConfig(c);
    }
    /// The link's three flags as "terminal/complement/prefix" digits.
    std::string flags() {
        return std::string(link.bIsTerminalMode() ? "1" : "0") + (link.bIsOnesComplementMode() ? "1" : "0") +
               (link.bIsPrefixMode() ? "1" : "0");
    }
    ICommunicator* comm() { return &link; }

    TConnectionState state;
    kvsim::MemoryLink link;
    kvsim::ToolSim tool;
};

/// Virtual time for the whole test.
class DialogueTest : public ::testing::Test {
protected:
    DialogueTest() : clock(1000), scoped(clock) {}
    plat::ManualClock clock;
    plat::ScopedClock scoped;
};

} // namespace dialoguetest

#pragma once
// One line of a log file: a plain value record that producers copy into a
// log's queue and the writer thread formats into the text of the file.

#include <cstdint>
#include <string>

#include "Platform/DateTime.h"

/// Level of a log and kind of a line (16-bit; any value may be stored).
using TLogLevel = uint16_t;

inline constexpr TLogLevel llError = 0;
inline constexpr TLogLevel llWarning = 1;
inline constexpr TLogLevel llInfo = 2; ///< the default level of a log
inline constexpr TLogLevel llVerbose = 3;
inline constexpr TLogLevel llDebug = 4;
inline constexpr TLogLevel llAll = 5;
inline constexpr TLogLevel llLine = 6;  ///< line kind only: raw or labelled line
inline constexpr TLogLevel llEmpty = 7; ///< line kind only: stands for an empty queue

/// The tag a line of the given kind carries (":Erro:" ... ":All!:", ":" otherwise).
std::string sLogLevelTag(TLogLevel level);

class TLogFileLine {
public:
    /// Source line numbers that mark the two untagged line kinds.
    static constexpr int32_t RAW_LINE = -1;
    static constexpr int32_t LABELLED_LINE = -2;

    /// The empty line (kind 7), made now.
    TLogFileLine();
    /// A raw line: the text alone, no time.
    explicit TLogFileLine(const std::string& text);
    /// A labelled line (link traffic), made now.
    TLogFileLine(const std::string& text, const std::string& label);
    /// A level line of kind 0..5 from the caller's source file and line, made now.
    TLogFileLine(const std::string& text, const std::string& sourceFile, TLogLevel kind, int32_t sourceLine);

    /// The text of the line as written to the file, CR LF included.
    std::string sFormat() const;

    std::string sText;          ///< UTF-8 message
    std::string sSource;        ///< source file, label, or empty for raw lines
    int32_t iSourceLine = 0;    ///< caller's line; -1 raw line, -2 labelled line
    plat::TDateTime dtTime = 0; ///< local time the line was made (0 for raw lines)
    uint32_t uMilliseconds = 0; ///< tick count modulo 1000 when made (0 for raw lines)
    TLogLevel kind = llEmpty;

    bool bIsEmptyLine() const { return kind == llEmpty; }
};

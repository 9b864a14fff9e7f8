#pragma once
// The program's command-line parameters as the start-up reads them: a
// switch begins with "-" or "/" and carries its value directly behind its
// letter (optionally after one ":"), so "-P3", "/p:3" and "-Name" (switch N,
// value "ame") are switches; a value in the following parameter is not
// taken. Any other parameter is a plain argument (the first one may name a
// check data file); so is an absolute path of an existing file or folder.
//
// A copy of the parameters taken before the application object removes the
// options it knows; immutable, so any thread may read it.

#include <cstddef>
#include <string>
#include <vector>

class TCommandLine {
public:
    TCommandLine() = default;
    /// The parameters after the program's own path.
    explicit TCommandLine(std::vector<std::string> parameters);

    /// The parameters of argv (argv[0], the program, left out).
    static TCommandLine FromArgv(int argc, const char* const* argv);

    /// True when the parameter begins with "-", or with "/" and names no
    /// existing file or folder (so an absolute path is a plain argument).
    static bool bIsSwitch(const std::string& parameter);
    /// The value of the first parameter that is the switch `name` (compared
    /// ignoring case for the length of the name): the rest of the parameter
    /// after the name, without one leading ":". False when no parameter is.
    bool bFindSwitch(const std::string& name, std::string& value) const;

    size_t iCount() const { return m_parameters.size(); }
    /// The parameter at index (0: the first after the program); empty when
    /// there is none.
    std::string sGetParameter(size_t index) const;
    const std::vector<std::string>& parameters() const { return m_parameters; }

private:
    std::vector<std::string> m_parameters;
};

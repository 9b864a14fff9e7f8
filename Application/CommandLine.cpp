/*
 * Holds the parameters after the program's path and looks up switches among them by a prefix match
 * on the name.
 */
#include "Application/CommandLine.h"

#include <utility>

#include "Platform/Paths.h"
#include "Platform/Text.h"

TCommandLine::TCommandLine(std::vector<std::string> parameters) : m_parameters(std::move(parameters)) {}

TCommandLine TCommandLine::FromArgv(int argc, const char* const* argv) {
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i)
        parameters.emplace_back(argv[i] ? argv[i] : "");
    return TCommandLine(std::move(parameters));
}

bool TCommandLine::bIsSwitch(const std::string& parameter) {
    if (parameter.empty())
        return false;
    if (parameter[0] == '-')
        return true;
    // "/" also begins an absolute path here: a file or folder that exists
    // (a check data file the desktop opens the program with) is no switch.
    return parameter[0] == '/' && !plat::fileExists(parameter) && !plat::directoryExists(parameter);
}

bool TCommandLine::bFindSwitch(const std::string& name, std::string& value) const {
    if (name.empty())
        return false;
    for (const std::string& parameter : m_parameters) {
        // The size check lets substr take all of the name's letters; for name "P", "-P3" and
        // "/p:3" both give "3".
        if (!bIsSwitch(parameter) || parameter.size() < 1 + name.size())
            continue;
        if (!plat::sameText(parameter.substr(1, name.size()), name))
            continue;
        value = parameter.substr(1 + name.size());
        if (!value.empty() && value[0] == ':')
            value.erase(0, 1);
        // Only the first matching parameter is used; later repeats are ignored.
        return true;
    }
    return false;
}

std::string TCommandLine::sGetParameter(size_t index) const {
    return index < m_parameters.size() ? m_parameters[index] : std::string();
}

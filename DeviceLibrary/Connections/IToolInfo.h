#pragma once
// What the connection presenter reads of the tool model: its information
// lines and whether they are complete. The tool model implements it as one
// of its bases.

#include <string>
#include <vector>

class IToolInfo {
public:
    explicit IToolInfo(std::string toolKind) : m_sToolKind(std::move(toolKind)) {}
    /// Forget the tool information.
    virtual void vReset() = 0;
    /// Appends the tool's information lines.
    virtual void vFillInfoList(std::vector<std::string>& lines) = 0;
    /// The tool information is complete.
    virtual bool bHasToolInfo() = 0;
    const std::string& sGetToolKind() const { return m_sToolKind; }

protected:
    ~IToolInfo() = default;

private:
    std::string m_sToolKind;
};

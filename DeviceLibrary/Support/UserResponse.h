#pragma once
// Asks the operator a question, or lets him choose a file, from any thread:
// the box or dialog is shown on the GUI thread while the caller waits, and
// the answer and file name stay in the object for the caller to read.

#include <cstdint>
#include <string>

class TUserResponse {
public:
    /// Asks nothing: texts empty, flags 0, answer 0.
    TUserResponse();
    /// Asks at once, as vAsk.
    TUserResponse(const std::string& sCaption, const std::string& sMessage, uint32_t uFlags);

    /// Shows a message box (the platform's MB_ flags) and keeps its result
    /// (IDYES 6, IDNO 7, IDOK 1, IDCANCEL 2) in iAnswer. An empty text
    /// answers 6 without showing anything.
    void vAsk(const std::string& sCaption, const std::string& sMessage, uint32_t uFlags);
    /// Open dialog (filter "Name (*.ext)|*.ext|...", the first selected; the
    /// file must exist). True when a file was chosen (in sFileName).
    bool bGetOpenFileName(const std::string& sTitle, const std::string& sFilterText);
    /// Save dialog with a default extension, opening in sFolder when given
    /// (and present); asks before creating a new file and before replacing
    /// an existing one. True when a name was chosen.
    bool bGetSaveFileName(const std::string& sTitle, const std::string& sFilterText,
                          const std::string& sDefaultExtension, const std::string& sFolder = {});

    std::string sMessage;
    std::string sCaption; // the box's caption or the dialog's title
    std::string sFilter;
    std::string sDefaultExt;
    uint32_t uFlags = 0;
    std::string sFileName; // empty when none was chosen
    int32_t iAnswer = 0;
};

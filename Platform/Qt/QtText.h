#pragma once
// Text between the program's UTF-8 strings and Qt's.

#include <QString>
#include <string>

namespace plat::qt {

/// The UTF-8 text as a QString.
inline QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace plat::qt

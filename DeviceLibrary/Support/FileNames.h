#pragma once
// File names made from text that comes from outside the program (a tool's
// serial number, a name typed or sent by a device): reduced to characters
// that cannot leave the folder they are meant for or mean anything to a shell.

#include <string>
#include <string_view>

/// The text with every character other than an ASCII letter, a digit, '-'
/// or '_' replaced by '_' (each byte of a multi-byte character counts as
/// one). An empty text becomes "unknown". So no result contains a path
/// delimiter, is "." or "..", or starts a hidden file.
std::string sSafeFileName(std::string_view text);

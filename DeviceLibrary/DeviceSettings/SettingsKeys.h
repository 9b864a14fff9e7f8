#pragma once
// The walks over a settings class's value list. Each settings class names
// every value it keeps once, in one list: where the settings ini keeps it
// (section and key, or NO_KEY), the member, its default and, for a number,
// the range a value read back from the file is held to. Resetting, saving
// and loading walk that list with one of the operations below, so a value
// cannot be saved under one key and read under another, or be forgotten by
// the reset. The list's order is the order the keys are written in.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"
#include "Platform/IniFile.h"

namespace settings_keys {

/// Section and key of a value in the settings ini.
struct TKey {
    const char* section;
    const char* key;
};
/// A value that is only reset, never kept in the file.
inline constexpr TKey NO_KEY{nullptr, nullptr};

/// The range a number read from the file is held to.
struct TRange {
    int64_t low;
    int64_t high;
};

/// Sets every value to its default (a default may be a function giving it).
struct TSetDefaults {
    template <class T, class D, class... Rest>
    void operator()(TKey, T& member, const D& def, const Rest&...) const {
        if constexpr (std::is_invocable_v<const D&>)
            member = def();
        else
            member = static_cast<T>(def);
    }
};

/// Writes every value that has a key: booleans as 1 and 0, integers in
/// decimal, reals with a decimal point, texts as they are.
struct TWriteIni {
    plat::IniFile& ini;

    template <class T, class... Rest> void operator()(TKey k, const T& member, const Rest&...) const {
        if (k.section == nullptr)
            return;
        if constexpr (std::is_same_v<T, bool>)
            ini.writeBool(k.section, k.key, member);
        else if constexpr (std::is_integral_v<T>)
            ini.writeInteger(k.section, k.key, static_cast<int32_t>(member));
        else if constexpr (std::is_floating_point_v<T>)
            vWriteIniFloat(ini, k.section, k.key, member);
        else
            ini.writeString(k.section, k.key, member);
    }
};

/// Reads every value that has a key, with the value in memory as the
/// default. An integer is held to its range, or to its type's range when the
/// list gives none.
struct TReadIni {
    const plat::IniFile& ini;

    template <class T, class D> void operator()(TKey k, T& member, const D&) const {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            read(k, member, TRange{std::numeric_limits<T>::min(), std::numeric_limits<T>::max()});
        else
            read(k, member, TRange{0, 0});
    }
    template <class T, class D> void operator()(TKey k, T& member, const D&, TRange range) const {
        read(k, member, range);
    }

private:
    template <class T> void read(TKey k, T& member, TRange range) const {
        if (k.section == nullptr)
            return;
        if constexpr (std::is_same_v<T, bool>) {
            member = ini.readBool(k.section, k.key, member);
        } else if constexpr (std::is_integral_v<T>) {
            const int64_t v = ini.readInteger(k.section, k.key, static_cast<int32_t>(member));
            member = static_cast<T>(std::clamp(v, range.low, range.high));
        } else if constexpr (std::is_floating_point_v<T>) {
            member = dReadIniFloat(ini, k.section, k.key, member);
        } else {
            member = ini.readString(k.section, k.key, member);
        }
    }
};

} // namespace settings_keys

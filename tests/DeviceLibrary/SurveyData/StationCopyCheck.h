#pragma once
// Checks shared by the station tests. Copies: the original and a second
// station hold a different value in every field; a copy made by construction
// and one made by assignment over the second station must both write the
// original's JSON (every value the files keep) and give the original's
// values that the JSON leaves out (named by the caller as one text). Texts:
// a station's JSON as a tree gives it and as written straight into the text.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/Json.h"
#include "Platform/Text.h"

namespace stationtest {

template <class Station> std::string jsonTextOf(const Station& s) {
    plat::JsonObject obj;
    s.vWriteJSON(obj);
    return obj.toString();
}

template <class Station>
void expectCopiesKeepEveryValue(const Station& original, const Station& other,
                                const std::function<std::string(const Station&)>& unwritten) {
    // The test data first: every written value must differ between the two.
    const auto a = plat::parseJsonObject(jsonTextOf(original));
    const auto b = plat::parseJsonObject(jsonTextOf(other));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->count(), b->count());
    for (size_t i = 0; i < a->count(); ++i)
        EXPECT_NE(a->valueAt(i)->toString(), b->valueAt(i)->toString())
            << "the two stations share the value of " << a->nameAt(i);
    ASSERT_NE(unwritten(original), unwritten(other));

    const Station constructed(original);
    EXPECT_EQ(jsonTextOf(constructed), jsonTextOf(original));
    EXPECT_EQ(unwritten(constructed), unwritten(original));
    Station assigned(other);
    assigned = original;
    EXPECT_EQ(jsonTextOf(assigned), jsonTextOf(original));
    EXPECT_EQ(unwritten(assigned), unwritten(original));
}

/// The station's members written straight into a text, without a tree.
template <class Station> std::string streamedTextOf(const Station& s) {
    std::string text;
    plat::JsonWriter writer(text);
    {
        plat::JsonStreamObject obj(writer);
        s.vWriteJSON(obj);
    }
    return text;
}

/// A few numbers as one text, for the values the JSON leaves out.
template <class... T> std::string valuesText(const T&... v) {
    std::string s;
    ((s += plat::floatToStr(static_cast<double>(v), '.') + ";"), ...);
    return s;
}

} // namespace stationtest

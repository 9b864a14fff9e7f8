// Offset settings: pending and current values, texts and the JSON keys.
#include <gtest/gtest.h>

#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

TEST(OffsetSettings, valuesTextsAndJson) {
    TOffsetSettings o;
    EXPECT_EQ(o.AzimuthOffset.sGetValueText(), "Not Set");
    EXPECT_EQ(o.AzimuthOffset.dGetValue(), 0.0);
    o.AzimuthOffset.vSetPendingValue(0.5);
    EXPECT_EQ(o.AzimuthOffset.sGetValueText(), "Not Set"); // pending until applied
    o.AzimuthOffset.vApply();
    EXPECT_EQ(o.AzimuthOffset.sGetValueText(), "28.65");
    EXPECT_EQ(TOffsetValue::sFormatOffset(-0.5, 3), "-28.648");
    o.ToolFaceOffset.vSetPendingValue(0.026179938779914945);
    o.ToolFaceOffset.vApply();

    plat::JsonObject obj;
    o.vWriteJson(obj);
    EXPECT_EQ(obj.toString(),
              R"({"ToolFaceOffset":"0.0261799387799149","InclinationOffset":"0","AzimuthOffset":"0.5"})");

    TOffsetSettings p;
    p.vReadJson(&obj);
    EXPECT_NEAR(p.ToolFaceOffset.dGetValue(), 0.026179938779914945, 1e-15);
    EXPECT_EQ(p.AzimuthOffset.dGetValue(), 0.5);
    // A value read from a file is set, even when the key is missing.
    EXPECT_EQ(p.InclinationOffset.sGetValueText(), "0.00");
    auto partial = plat::parseJsonObject(R"({"ToolFaceOffset":"0.25","InclinationOffset":0.125})");
    p.vReadJson(partial.get());
    EXPECT_EQ(p.AzimuthOffset.sGetValueText(), "0.00");
    EXPECT_EQ(p.InclinationOffset.dGetValue(), 0.125);

    {
        // Files move between computers: a point whatever the user's format,
        // and an older file written under a decimal comma still reads.
        plat::ScopedDecimalSeparator comma(',');
        plat::JsonObject c;
        p.vWriteJson(c);
        EXPECT_EQ(c.toString(),
                  R"({"ToolFaceOffset":"0.25","InclinationOffset":"0.125","AzimuthOffset":"0"})");
        TOffsetSettings q;
        q.vReadJson(&c);
        EXPECT_EQ(q.ToolFaceOffset.dGetValue(), 0.25);
        auto older = plat::parseJsonObject(R"({"ToolFaceOffset":"0,5","AzimuthOffset":"1.5"})");
        q.vReadJson(older.get());
        EXPECT_EQ(q.ToolFaceOffset.dGetValue(), 0.5);
        EXPECT_EQ(q.AzimuthOffset.dGetValue(), 1.5);
    }
    {
        plat::ScopedDecimalSeparator point('.');
        auto older = plat::parseJsonObject(R"({"ToolFaceOffset":"0,5"})");
        TOffsetSettings q;
        q.vReadJson(older.get());
        EXPECT_EQ(q.ToolFaceOffset.dGetValue(), 0.5);
    }
    p.vSetDefaults();
    EXPECT_EQ(p.ToolFaceOffset.sGetValueText(), "Not Set");
}

#pragma once

#include "support/DeviceStateReset.h"
#include "support/WidgetApp.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>

// A relay window's setup-file test: the widgets' application and the
// program's state fresh before and after.
class RelaySetupFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        resetDeviceState();
    }
    void TearDown() override { resetDeviceState(); }
};

// The same, once in a point and once in a comma locale.
class RelaySetupLocaleFixture : public RelaySetupFileFixture,
                                public ::testing::WithParamInterface<QLocale::Language> {};

inline std::string setupLocaleName(const ::testing::TestParamInfo<QLocale::Language>& info)
{
    return info.param == QLocale::C ? "PointLocale" : "CommaLocale";
}

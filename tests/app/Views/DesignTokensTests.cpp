/*
 * Pins down how stored strings and token names become colours, and how light or dark is chosen. A
 * stored account colour is matched exactly against the palette and falls back to the accent colour
 * when unknown. Account colours in turn resolve to named tokens with a light and a dark value. The
 * last test changes the application-wide palette and must put it back for the tests that follow.
 */
#include "Views/DesignTokens.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using DesignTokens::Appearance;

TEST(DesignTokensTest, StoredColourIsAPaletteEntryOnlyByItsExactRawValue)
{
    // Round trip: every palette entry must come back from its own raw value.
    for (const CVAccountColor accountColor : CVAccountColors::allCases) {
        EXPECT_EQ(DesignTokens::accountColorFromRawValue(DesignTokens::rawValue(accountColor)), accountColor);
    }
    // Near misses in case and spacing, the empty string, a colour outside the palette, and the
    // name of a general token that is not an account colour.
    for (const std::string stored : {"Indigo", " indigo", "indigo ", "", "INDIGO", "grey", "accentDefault"}) {
        EXPECT_FALSE(DesignTokens::accountColorFromRawValue(stored)) << '"' << stored << '"';
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            EXPECT_EQ(
                DesignTokens::accountColor(stored, appearance), DesignTokens::color(CVColor::accentDefault, appearance))
                << '"' << stored << '"';
        }
    }
}

TEST(DesignTokensTest, AccountColoursAreTheTenPaletteColoursInOrder)
{
    // Only the count and the two ends of the order are pinned here; the entries between may trade
    // places unnoticed.
    ASSERT_EQ(CVAccountColors::allCases.size(), 10u);
    EXPECT_EQ(CVAccountColors::allCases.front(), CVAccountColor::indigo);
    EXPECT_EQ(CVAccountColors::allCases.back(), CVAccountColor::graphite);
    EXPECT_EQ(DesignTokens::rawValue(CVAccountColor::graphite), "graphite");

    // Each looks up "CVAccount" and its raw value capitalised: the colour of the account token.
    EXPECT_EQ(DesignTokens::token(CVAccountColor::graphite).name, "CVAccountGraphite");
    EXPECT_EQ(DesignTokens::accountColor("graphite", Appearance::dark),
        DesignTokens::color(CVColor::accountGraphite, Appearance::dark));
    EXPECT_EQ(DesignTokens::accountColor("teal", Appearance::light),
        DesignTokens::color(CVColor::accountTeal, Appearance::light));
    for (const CVAccountColor accountColor : CVAccountColors::allCases) {
        const ColorToken token = DesignTokens::token(accountColor);
        EXPECT_TRUE(token.name.starts_with("CVAccount")) << token.name;
        // An account colour equal to the accent could not be told apart from the fallback for an
        // unknown name.
        EXPECT_NE(token.light, CVColor::accentDefault.light) << token.name;
    }
}

TEST(DesignTokensTest, ColoursFollowTheAppearanceAndScalesKeepTheirSteps)
{
    EXPECT_EQ(CVColor::all.size(), 31u);
    EXPECT_EQ(DesignTokens::named("CVTextSecondary")->light, CVColor::textSecondary.light);
    // Lookup by name is case-sensitive: the small "s" in "secondary" is enough to find nothing.
    EXPECT_FALSE(DesignTokens::named("CVTextsecondary"));
    EXPECT_EQ(DesignTokens::color(CVColor::bgCanvas, Appearance::light), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(DesignTokens::color(CVColor::bgCanvas, Appearance::dark), QColor(0x1E, 0x1E, 0x20));
    EXPECT_EQ(CVSpace::s0, 0.0);
    EXPECT_EQ(CVSpace::s0_5, 2.0);
    EXPECT_EQ(CVRadius::full, 9999.0);

    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    // The appearance is derived from the palette: a 0x20 window under 0xF0 text reads as dark,
    // 0xF0 under 0x10 as light.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(DesignTokens::currentAppearance(), Appearance::dark);
    // Without an appearance argument the current one applies, so this is the dark canvas value
    // from above.
    EXPECT_EQ(DesignTokens::color(CVColor::bgCanvas), QColor(0x1E, 0x1E, 0x20));
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QGuiApplication::setPalette(light);
    EXPECT_EQ(DesignTokens::currentAppearance(), Appearance::light);
    QGuiApplication::setPalette(original);
}

}  // namespace
}  // namespace corvane

// Generated from packages/design-tokens/tokens.json by packages/design-tokens/generate-qt.cmake.
// Do not edit: change tokens.json and run `cmake -P packages/design-tokens/generate-qt.cmake`.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

// One colour of the design: its name ("CV" and the token name with its first letter upper-cased)
// and its value for each appearance as 0xAARRGGBB.
struct ColorToken {
    std::string_view name;
    std::uint32_t light;
    std::uint32_t dark;
};

namespace CVColor {
inline constexpr ColorToken bgCanvas{"CVBgCanvas", 0xFFFFFFFF, 0xFF1E1E20};
inline constexpr ColorToken bgSurface{"CVBgSurface", 0xFFF7F7F8, 0xFF252528};
inline constexpr ColorToken bgElevated{"CVBgElevated", 0xFFFFFFFF, 0xFF2C2C30};
inline constexpr ColorToken bgSunken{"CVBgSunken", 0xFFEFEFF1, 0xFF18181A};
inline constexpr ColorToken bgSelected{"CVBgSelected", 0xFFDCE4FB, 0xFF2F3B5C};
inline constexpr ColorToken textPrimary{"CVTextPrimary", 0xFF1D1D1F, 0xFFF2F2F4};
inline constexpr ColorToken textSecondary{"CVTextSecondary", 0xFF5F6168, 0xFFA8AAB2};
inline constexpr ColorToken textTertiary{"CVTextTertiary", 0xFF8E9098, 0xFF74767E};
inline constexpr ColorToken textLink{"CVTextLink", 0xFF2F5FD0, 0xFF7FA4FF};
inline constexpr ColorToken borderSubtle{"CVBorderSubtle", 0xFFE4E4E8, 0xFF36363B};
inline constexpr ColorToken borderStrong{"CVBorderStrong", 0xFFC7C8CE, 0xFF4E4F56};
inline constexpr ColorToken accentDefault{"CVAccentDefault", 0xFF3D63DD, 0xFF6E8EF5};
inline constexpr ColorToken accentHover{"CVAccentHover", 0xFF3355C4, 0xFF86A1F7};
inline constexpr ColorToken accentSubtle{"CVAccentSubtle", 0xFFE8EDFC, 0xFF26305A};
inline constexpr ColorToken accentOn{"CVAccentOn", 0xFFFFFFFF, 0xFFFFFFFF};
inline constexpr ColorToken statusSuccess{"CVStatusSuccess", 0xFF2E8540, 0xFF5CC27A};
inline constexpr ColorToken statusWarning{"CVStatusWarning", 0xFFB7791F, 0xFFE8B04E};
inline constexpr ColorToken statusDanger{"CVStatusDanger", 0xFFC93A3A, 0xFFF07171};
inline constexpr ColorToken statusInfo{"CVStatusInfo", 0xFF2F6FB5, 0xFF6FA8E8};
inline constexpr ColorToken statusPrivacy{"CVStatusPrivacy", 0xFF7A4FC9, 0xFFA98BEA};
inline constexpr ColorToken statusAi{"CVStatusAi", 0xFFB0489A, 0xFFE07DCC};
inline constexpr ColorToken accountIndigo{"CVAccountIndigo", 0xFF5856D6, 0xFF7D7AFF};
inline constexpr ColorToken accountBlue{"CVAccountBlue", 0xFF2F7CF6, 0xFF5C9BFF};
inline constexpr ColorToken accountTeal{"CVAccountTeal", 0xFF1F9AA6, 0xFF4CC5CF};
inline constexpr ColorToken accountGreen{"CVAccountGreen", 0xFF34A853, 0xFF5DD27D};
inline constexpr ColorToken accountAmber{"CVAccountAmber", 0xFFE0A100, 0xFFF5C242};
inline constexpr ColorToken accountOrange{"CVAccountOrange", 0xFFEF7A1A, 0xFFFF9F52};
inline constexpr ColorToken accountRed{"CVAccountRed", 0xFFE0413A, 0xFFFF6B63};
inline constexpr ColorToken accountPink{"CVAccountPink", 0xFFE04A8A, 0xFFFF7AB2};
inline constexpr ColorToken accountPurple{"CVAccountPurple", 0xFF9B51E0, 0xFFBE85FF};
inline constexpr ColorToken accountGraphite{"CVAccountGraphite", 0xFF6E6E73, 0xFF98989D};

// In declared order.
inline constexpr std::array<ColorToken, 31> all{
    bgCanvas,
    bgSurface,
    bgElevated,
    bgSunken,
    bgSelected,
    textPrimary,
    textSecondary,
    textTertiary,
    textLink,
    borderSubtle,
    borderStrong,
    accentDefault,
    accentHover,
    accentSubtle,
    accentOn,
    statusSuccess,
    statusWarning,
    statusDanger,
    statusInfo,
    statusPrivacy,
    statusAi,
    accountIndigo,
    accountBlue,
    accountTeal,
    accountGreen,
    accountAmber,
    accountOrange,
    accountRed,
    accountPink,
    accountPurple,
    accountGraphite,
};
}  // namespace CVColor

// The spacing scale in points: the suffix is the step on a 4-point grid, s0_5 the half step.
namespace CVSpace {
inline constexpr double s0 = 0.0;
inline constexpr double s1 = 4.0;
inline constexpr double s2 = 8.0;
inline constexpr double s3 = 12.0;
inline constexpr double s4 = 16.0;
inline constexpr double s5 = 20.0;
inline constexpr double s6 = 24.0;
inline constexpr double s8 = 32.0;
inline constexpr double s10 = 40.0;
inline constexpr double s12 = 48.0;
inline constexpr double s16 = 64.0;
inline constexpr double s0_5 = 2.0;
}  // namespace CVSpace

// Corner radii in points; `full` is larger than any control, so its corners make a capsule.
namespace CVRadius {
inline constexpr double xs = 4.0;
inline constexpr double sm = 6.0;
inline constexpr double md = 8.0;
inline constexpr double lg = 12.0;
inline constexpr double xl = 16.0;
inline constexpr double full = 9999.0;
}  // namespace CVRadius

// The palette an account's colour is chosen from; the raw value is what the account row stores.
enum class CVAccountColor { indigo, blue, teal, green, amber, orange, red, pink, purple, graphite };

namespace CVAccountColors {
// In palette order: a new account takes the first colour no other account uses.
inline constexpr std::array<CVAccountColor, 10> allCases{
    CVAccountColor::indigo,
    CVAccountColor::blue,
    CVAccountColor::teal,
    CVAccountColor::green,
    CVAccountColor::amber,
    CVAccountColor::orange,
    CVAccountColor::red,
    CVAccountColor::pink,
    CVAccountColor::purple,
    CVAccountColor::graphite,
};
// The stored raw value of each case, indexed by the case.
inline constexpr std::array<std::string_view, 10> rawValues{
    "indigo",
    "blue",
    "teal",
    "green",
    "amber",
    "orange",
    "red",
    "pink",
    "purple",
    "graphite",
};
}  // namespace CVAccountColors

}  // namespace corvane

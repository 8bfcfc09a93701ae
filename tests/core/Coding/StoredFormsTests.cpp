/*
 * Pins down the exact text and JSON forms in which dates, bytes and nested values are stored, so
 * that stored data stays readable and comparable. Most checks go both ways: a value is written,
 * compared with a literal and read back, and malformed input has to be refused. Dates are text in
 * UTC on the StoredForms side and milliseconds since 1970 inside JSON, and both round down to the
 * millisecond when written. Text and Base64 that cannot be read give an empty optional, whereas
 * JSON failures throw JsonCodingError.
 */
#include "Coding/JsonCoding.h"
#include "Coding/StoredForms.h"
#include "CoreModel/ServerSecurity.h"
#include "ForeignLocaleAndZone.h"
#include "Database/Connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <sstream>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// 2025-03-01 09:15:30.250 UTC
constexpr TimePoint sample{1'740'820'530'250ms};

// The foreign locale and zone last as long as the local object, so it has to stay alive until the
// final check.
TEST(StoredDates, AreWrittenInUtcWithAFixedFormWhateverTheZoneAndLocale)
{
    ForeignLocaleAndZone foreign;
    // The environment really is foreign: local time runs 05:30 ahead and streams write "1.234,5".
    const std::time_t seconds = std::chrono::system_clock::to_time_t(sample);
    std::tm local{};
    localtime_r(&seconds, &local);
    // 09:15 UTC plus 05:30 is 14:45. This is an ASSERT because the checks below prove nothing if
    // the environment did not change.
    ASSERT_EQ(local.tm_hour * 60 + local.tm_min, 14 * 60 + 45);
    std::ostringstream stream;
    stream << 1234.5;
    ASSERT_EQ(stream.str(), "1.234,5");

    EXPECT_EQ(StoredForms::formatDate(sample), "2025-03-01 09:15:30.250");
    EXPECT_EQ(StoredForms::parseDate("2025-03-01 09:15:30.250"), sample);
    // A date alone means midnight in UTC, not in the local zone.
    EXPECT_EQ(StoredForms::parseDate("2025-03-01"), TimePoint(1'740'787'200s));
    // A decimal comma or grouped digits from the locale would break the JSON.
    EXPECT_EQ(StoredForms::writeJson(nlohmann::json::array({1234.5, 1'740'820'530'250})), "[1234.5,1740820530250]");
    EXPECT_EQ(StoredForms::readJson("[1234.5]")[0].get<double>(), 1234.5);
}

TEST(StoredDates, FormatPadsEveryPartAndTruncatesBelowTheMillisecond)
{
    // Rounding goes towards the past, not towards zero: one nanosecond before 1970 becomes
    // 23:59:59.999 of the day before, where cutting off towards zero would give 1970 itself.
    const std::vector<std::pair<TimePoint, std::string>> cases{
        {TimePoint{}, "1970-01-01 00:00:00.000"},
        {sample + 999'999ns, "2025-03-01 09:15:30.250"},
        {TimePoint{} - 1ns, "1969-12-31 23:59:59.999"},
        {TimePoint{} - 1ms, "1969-12-31 23:59:59.999"},
        {TimePoint{1'709'251'199'999ms}, "2024-02-29 23:59:59.999"},
        {TimePoint{-2'208'988'800s + 5ms}, "1900-01-01 00:00:00.005"},
        {TimePoint{7'258'118'400s}, "2200-01-01 00:00:00.000"},
    };
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(StoredForms::formatDate(time), text);
    }
}

TEST(StoredDates, RoundTripToTheMillisecondAcrossTheClockRange)
{
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937_64 random(20250301);
    // 1700 to 2250, either side of 1970.
    std::uniform_int_distribution<std::int64_t> nanoseconds(-8'520'000'000'000'000'000, 8'830'000'000'000'000'000);
    for (int i = 0; i < 2000; ++i) {
        const TimePoint time{std::chrono::nanoseconds(nanoseconds(random))};
        const auto read = StoredForms::parseDate(StoredForms::formatDate(time));
        ASSERT_TRUE(read) << StoredForms::formatDate(time);
        EXPECT_EQ(*read, std::chrono::floor<std::chrono::milliseconds>(time));
        EXPECT_LT(time - *read, 1ms);
    }
}

// Each text is read twice, by parseDate and by SQLite, and both must arrive at the same instant.
// Offsets are subtracted, so 14:45:30.250+05:30 is 09:15:30.250 UTC. A day from 29 to 31 that the
// month lacks rolls over, so 2024-02-30 becomes March 1, and 24:00 is midnight of the next day.
TEST(StoredDates, ReadTheShorterFormsAsSQLiteDoes)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2025-03-01", "2025-03-01 00:00:00.000"},
        {"2025-03-01 09:15", "2025-03-01 09:15:00.000"},
        {"2025-03-01 09:15:30", "2025-03-01 09:15:30.000"},
        {"2025-03-01T09:15:30.250", "2025-03-01 09:15:30.250"},
        {"2025-03-01 09:15:30.2", "2025-03-01 09:15:30.200"},
        {"2025-03-01 09:15:30.123456", "2025-03-01 09:15:30.123"},
        {"2025-03-01T09:15", "2025-03-01 09:15:00.000"},
        {"2025-03-01T09:15:30Z", "2025-03-01 09:15:30.000"},
        {"2025-03-01 14:45:30.250+05:30", "2025-03-01 09:15:30.250"},
        {"2025-03-01 06:15:30-03:00", "2025-03-01 09:15:30.000"},
        {"2024-02-30", "2024-03-01 00:00:00.000"},
        {"2025-12-31 24:00", "2026-01-01 00:00:00.000"},
    };
    Connection sqlite = Connection::openInMemory();
    for (const auto& [text, expected] : cases) {
        const auto date = StoredForms::parseDate(text);
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(StoredForms::formatDate(*date), expected) << text;
        // SQLite's own instant, in milliseconds since 1970.
        auto query = sqlite.prepare("SELECT CAST(round((julianday(?) - 2440587.5) * 86400000) AS INTEGER)");
        query.bind(1, text);
        ASSERT_TRUE(query.step());
        EXPECT_EQ(query.columnInt64(0), StoredForms::millisecondsSince1970(*date)) << "SQLite reads " << text;
    }
}

// The limits are tight next to the lenient forms above: day 32 is refused although February 30
// rolls over, and 25:00 although 24:00 is valid. Spaces at either end are not trimmed, and a
// number given as text is not taken for seconds.
TEST(StoredDates, RefuseTextsThatAreNoDate)
{
    for (const std::string text :
        {"", "yesterday", "2025-3-1", "20250301", "2025-03-01 9:15", "2025-03-01 09", "2025-13-01", "2025-00-10",
            "2025-03-32", "2025-03-01 25:00", "2025-03-01 09:60", "2025-03-01 09:15:60", "2025-03-01 09:15:30.",
            "2025-03-01 09:15:30+5", "2025-03-01 09:15:30 ", " 2025-03-01", "2025-03-01x", "1740820530"}) {
        EXPECT_EQ(StoredForms::parseDate(text), std::nullopt) << text;
    }
    // Beyond what the clock can represent.
    EXPECT_EQ(StoredForms::parseDate("9999-12-31 23:59:59"), std::nullopt);
    // A 64-bit count of nanoseconds reaches only from about 1677 to 2262.
    EXPECT_EQ(StoredForms::parseDate("0001-01-01"), std::nullopt);
}

TEST(StoredDates, ReadNumbersAsSecondsSince1970)
{
    EXPECT_EQ(StoredForms::dateFromSeconds(std::int64_t{1'740'820'530}), TimePoint(1'740'820'530s));
    EXPECT_EQ(StoredForms::dateFromSeconds(1'740'820'530.25), sample);
    // The nearest double to x.123 lies just below it; reading must not lose the millisecond.
    EXPECT_EQ(StoredForms::formatDate(*StoredForms::dateFromSeconds(1'740'820'530.123)), "2025-03-01 09:15:30.123");
    EXPECT_EQ(StoredForms::dateFromSeconds(-0.5), TimePoint(-500ms));
    // The range has to be checked before the conversion, since turning a NaN or an oversized
    // double into an integer is undefined in C++.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        EXPECT_EQ(StoredForms::dateFromSeconds(bad), std::nullopt) << bad;
    }
    // It fits the integer type as seconds, but would overflow once scaled to the clock's finer
    // unit.
    EXPECT_EQ(StoredForms::dateFromSeconds(std::numeric_limits<std::int64_t>::max()), std::nullopt);
}

// One, two and three bytes need two, one and no padding characters. The bytes fb ff encode to
// "+/8=", which uses the two characters that the URL-safe alphabet replaces; its "-" and "_" are
// refused below, as are missing or misplaced padding and white space.
TEST(StoredBytes, UseStandardPaddedBase64)
{
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{}, ""},
        {toBytes("f"), "Zg=="},
        {toBytes("fo"), "Zm8="},
        {toBytes("foo"), "Zm9v"},
        {toBytes("foobar"), "Zm9vYmFy"},
        {{std::byte{0}, std::byte{1}, std::byte{2}, std::byte{0xff}}, "AAEC/w=="},
        {{std::byte{0xfb}, std::byte{0xff}}, "+/8="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(StoredForms::base64Encoded(bytes), text);
        EXPECT_EQ(StoredForms::base64Decoded(text), bytes) << text;
    }
    for (const std::string bad : {"Zg=", "Z===", "====", "Zg==Zg==", "Zm9v!A==", "Zm 9v", "Zm9v\n", "Zm-_"}) {
        EXPECT_EQ(StoredForms::base64Decoded(bad), std::nullopt) << bad;
    }
}

TEST(StoredJson, IsCompactWithSortedMembersAndRefusesNonFiniteNumbers)
{
    // Members are added out of order on both levels, so the sorted output does not come from
    // insertion.
    nlohmann::json value = nlohmann::json::object();
    value["zeta"] = 1;
    value["alpha"] = nlohmann::json::array({1.5, "two"});
    value["mid"] = {{"b", true}, {"a", nullptr}};
    EXPECT_EQ(StoredForms::writeJson(value), R"({"alpha":[1.5,"two"],"mid":{"a":null,"b":true},"zeta":1})");

    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // The bad number sits inside an object in an array in an object, so a check of the top
        // level alone would miss it. Left to itself, the JSON library writes such a number as
        // null, and the value would be lost silently.
        nlohmann::json nested = {{"outer", nlohmann::json::array({1, nlohmann::json{{"inner", bad}}})}};
        try {
            StoredForms::writeJson(nested);
            ADD_FAILURE() << "a non-finite number was written";
        } catch (const JsonCodingError& error) {
            EXPECT_EQ(error.reason(), JsonCodingError::Reason::nonFiniteNumber);
        }
    }
    // 1e400 is valid JSON syntax but too large for a double. It raises the same error type as
    // broken syntax, so callers need only one handler.
    for (const std::string bad : {"[1e400]", "{\"a\":-1e999}", "NaN", "{", "", "[1,]"}) {
        EXPECT_THROW(StoredForms::readJson(bad), JsonCodingError) << bad;
    }
}

TEST(StoredJson, NestedValuesUseTheirStoredForms)
{
    EXPECT_EQ(StoredForms::writeJson(JsonCoding<ServerSecurity>::encode(ServerSecurity::starttls)), "\"starttls\"");
    EXPECT_EQ(JsonCoding<ServerSecurity>::decode("starttls"), ServerSecurity::starttls);
    // Stored names are matched exactly, including case.
    EXPECT_THROW(JsonCoding<ServerSecurity>::decode("STARTTLS"), JsonCodingError);

    EXPECT_EQ(JsonCoding<TimePoint>::encode(sample), 1'740'820'530'250);
    // Rounded down to -1, as in the text form; cutting towards zero would give 0.
    EXPECT_EQ(JsonCoding<TimePoint>::encode(TimePoint{} - 1ns), -1);
    EXPECT_EQ(JsonCoding<TimePoint>::decode(1'740'820'530'250), sample);
    // Reading keeps a fraction of a millisecond, although writing drops it.
    EXPECT_EQ(JsonCoding<TimePoint>::decode(1'740'820'530'250.5), sample + 500us);
    EXPECT_THROW(JsonCoding<TimePoint>::decode("2025-03-01"), JsonCodingError);

    EXPECT_EQ(JsonCoding<Bytes>::encode(toBytes("foo")), "Zm9v");
    EXPECT_THROW(JsonCoding<Bytes>::decode("Zm9"), JsonCodingError);

    EXPECT_THROW(JsonCoding<double>::encode(std::nan("")), JsonCodingError);
    // A floating-point number is accepted for an integer as long as it has no fraction.
    EXPECT_EQ(JsonCoding<std::int64_t>::decode(3.0), 3);
    EXPECT_THROW(JsonCoding<std::int64_t>::decode(3.5), JsonCodingError);
    // This is the largest unsigned 64-bit value. A plain conversion to the signed type would turn
    // it into -1, so the range must be checked.
    EXPECT_THROW(JsonCoding<std::int64_t>::decode(nlohmann::json(18'446'744'073'709'551'615u)), JsonCodingError);

    using Dates = std::vector<std::optional<TimePoint>>;
    // An absent date is written as null and keeps its place, so the positions in the list survive
    // the round trip.
    EXPECT_EQ(StoredForms::writeJson(JsonCoding<Dates>::encode({sample, std::nullopt})), "[1740820530250,null]");
    EXPECT_EQ(JsonCoding<Dates>::decode(nlohmann::json::parse("[1740820530250,null]")), (Dates{sample, std::nullopt}));
}

}  // namespace
}  // namespace corvane

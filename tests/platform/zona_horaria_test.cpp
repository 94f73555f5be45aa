/*
 * Tests keepLocalTimeZoneLoaded against the process TZ variable. The fixture saves TZ before each
 * test, then restores or unsets it afterwards and calls tzset so the C library rereads it. One
 * test expects the call to set TZ when it was unset, without shifting local winter or summer
 * instants. The other expects a zone the user already set to be left as is.
 */
#include "platform/db/HeapTuning.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// The environment's TZ as it was, put back at the end.
class ZonaHorariaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char *tz = std::getenv("TZ"))
            m_antes = tz;
    }
    void TearDown() override
    {
        if (m_antes)
            ::setenv("TZ", m_antes->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Milliseconds since the epoch of a winter and a summer wall-clock time, local.
    static std::pair<qint64, qint64> instantes()
    {
        return {QDateTime(QDate(2026, 1, 15), QTime(12, 0)).toMSecsSinceEpoch(),
                QDateTime(QDate(2026, 7, 15), QTime(12, 0)).toMSecsSinceEpoch()};
    }

private:
    std::optional<std::string> m_antes;
};

TEST_F(ZonaHorariaTest, TheMachinesZoneReadsTheSame)
{
    ::unsetenv("TZ");
    ::tzset();
    // TZ is unset here, so these readings use the machine's own zone.
    const auto antes = instantes();
    keepLocalTimeZoneLoaded();
    ::tzset();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    // Checking both a January and a July instant catches a zone that agrees only on standard time
    // or only on summer time.
    EXPECT_EQ(instantes(), antes);
}

TEST_F(ZonaHorariaTest, AZoneTheUserSetIsKept)
{
    ::setenv("TZ", "Europe/Madrid", 1);
    ::tzset();
    keepLocalTimeZoneLoaded();
    ::tzset();
    EXPECT_STREQ(std::getenv("TZ"), "Europe/Madrid");
    const QDateTime verano(QDate(2026, 7, 15), QTime(12, 0));
    // In July, noon in Madrid is on summer time, UTC+2, so the offset is 7200 seconds.
    EXPECT_EQ(verano.offsetFromUtc(), 7200);
}

} // namespace

/*
 * Checks a table that keeps values of different types under names: Set stores them, and Get and
 * Find read them back by name and asked type. Both answer null on a miss, but a failed Get also
 * logs the reason with the event it was asked for, while a failed Find stays silent. That is why
 * three misses leave two lines.
 */
#include "engine/core/Log.h"
#include "game/core/EventCode.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(EventTableTest, AnswersOnlyAValueOfTheAskedTypeAndLogsWhyNot) {
    EventTable table;
    table.Set("team", 2);
    table.Set("positions", std::vector<engine::Vector2>{{1, 2}, {3, 4}});
    // Setting a name again replaces its value: the size stays 2 and later reads give 1.
    table.Set("team", 1);
    EXPECT_EQ(table.Size(), 2u);

    engine::LogCapture log;
    ASSERT_NE(table.Get<int>("team", EventCode::PlayerDisconnected), nullptr);
    EXPECT_EQ(*table.Get<int>("team", EventCode::PlayerDisconnected), 1);
    ASSERT_NE(table.Get<std::vector<engine::Vector2>>("positions", EventCode::RequestGenerateCoins), nullptr);
    EXPECT_EQ(table.Get<std::vector<engine::Vector2>>("positions", EventCode::RequestGenerateCoins)->size(),
              2u);
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(table.Get<bool>("team", EventCode::RequestEndGameEarly), nullptr);
    EXPECT_EQ(table.Get<bool>("enable", EventCode::RequestEndGameEarly), nullptr);
    EXPECT_EQ(table.Find<int>("lobbyID", EventCode::PlayerDisconnected), nullptr);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].text.find("\"team\" holds int, not bool"), std::string::npos)
        << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[1].text.find("event 26: no \"enable\""), std::string::npos) << log.Lines()[1].text;
}

} // namespace
} // namespace quillory

// Addresses of a shop's shared records: every form a shop would write, and every mistake
// refused with a reason rather than taken to mean another server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "history/records_url.h"

namespace qs {
namespace {

using ::testing::HasSubstr;

struct GoodUrl {
    const char* url;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* database;
    int timeout;
    const char* back;  // the address as messages show it
};

TEST(RecordsUrlTest, TheFormsAShopUsesAreRead) {
    const GoodUrl cases[] = {
        {"postgresql://tech@server/records", "tech", "", "server", 0, "records", 5,
         "postgresql://tech@server/records"},
        {"postgres://tech:s%40cret@10.0.0.5:5433/shop", "tech", "s@cret", "10.0.0.5", 5433, "shop",
         5, "postgresql://tech@10.0.0.5:5433/shop"},
        {"postgresql://tech@[::1]:5432/records", "tech", "", "::1", 5432, "records", 5,
         "postgresql://tech@[::1]:5432/records"},
        {"postgresql://tech@/records?host=/var/run/postgresql", "tech", "", "/var/run/postgresql",
         0, "records", 5, "postgresql://tech@/records?host=/var/run/postgresql"},
        {"postgresql://tech@%2Ftmp%2Fpg:6000/records?connect_timeout=2", "tech", "", "/tmp/pg",
         6000, "records", 2, "postgresql://tech@:6000/records?host=/tmp/pg"},
        {"postgresql://tech@server/records?sslmode=require&port=6432", "tech", "", "server", 6432,
         "records", 5, "postgresql://tech@server:6432/records"},
    };
    for (const GoodUrl& c : cases) {
        SCOPED_TRACE(c.url);
        SqlTarget target;
        std::string error;
        ASSERT_TRUE(ParseRecordsUrl(c.url, target, error)) << error;
        EXPECT_EQ(target.dialect, SqlDialect::Postgres);
        EXPECT_EQ(target.user, c.user);
        EXPECT_EQ(target.password, c.password);
        EXPECT_EQ(target.host, c.host);
        EXPECT_EQ(target.port, c.port);
        EXPECT_EQ(target.database, c.database);
        EXPECT_EQ(target.connectTimeoutSeconds, c.timeout);
        EXPECT_EQ(RecordsTargetText(target), c.back);
    }
}

TEST(RecordsUrlTest, MistakesAreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"mysql://tech@server/records", "starts with postgresql://"},
        {"postgresql:/tech@server/records", "starts with postgresql://"},
        {"postgresql://server/records", "names no user"},
        {"postgresql://@server/records", "names no user"},
        {"postgresql://tech@server", "names no database"},
        {"postgresql://tech@server/", "names no database"},
        {"postgresql://tech@server/a/b", "holds a '/'"},
        {"postgresql://tech@server:0/records", "1 to 65535"},
        {"postgresql://tech@server:99999/records", "1 to 65535"},
        {"postgresql://tech@server:54x/records", "1 to 65535"},
        {"postgresql://tech@server:/records", "1 to 65535"},
        {"postgresql://tech@[::1/records", "closing ']'"},
        {"postgresql://tech@[::1]x/records", "':PORT'"},
        {"postgresql://te%4@server/records", "broken '%' escape"},
        {"postgresql://te%0Ach@server/records", "control character"},
        {"postgresql://tech@server/records?user=root", "not known here"},
        {"postgresql://tech@server/records?sslmode=maybe", "not one of"},
        {"postgresql://tech@server/records?connect_timeout=0", "1 to 300"},
        {"postgresql://tech@server/records?connect_timeout=9999", "1 to 300"},
        {"postgresql://tech@server/records?host", "has no value"},
        {"postgresql://tech@/records?host=relative", "socket folder"},
        {"postgresql://tech@server/records?host=/run/pg", "given twice"},
        {"postgresql://tech@server/rec ords", "blank"},
        {"postgresql://tech@server/records#x", "'#'"},
    };
    for (const auto& [url, reason] : cases) {
        SCOPED_TRACE(url);
        SqlTarget target;
        target.host = "untouched";
        std::string error;
        EXPECT_FALSE(ParseRecordsUrl(url, target, error));
        EXPECT_THAT(error, HasSubstr(reason));
        EXPECT_EQ(target.host, "untouched");
    }
}

}  // namespace
}  // namespace qs

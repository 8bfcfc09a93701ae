// The unread badge on the desktop's launcher: the launcher-entry signal on a private session bus,
// sent when the unified unread count changes and only then.
#include "App/AppModel.h"
#include "PrivateSessionBus.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Views/UnreadBadge.h"

#include <QDBusArgument>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <string>

namespace corvane::testing {
namespace {

using Badge = std::pair<qint64, bool>;

class UnreadBadgeTest : public StartedModel {
protected:
    void setUnread(std::int64_t mailbox, int count)
    {
        store->database()->writer().write([&](Connection& db) {
            db.execute("UPDATE mailbox SET unread_count = " + std::to_string(count)
                + " WHERE id = " + std::to_string(mailbox));
        });
        settle();
    }

    // The count and its visibility of one received signal, checked for its sender and key.
    static Badge badgeOf(const QDBusMessage& update)
    {
        EXPECT_EQ(update.type(), QDBusMessage::SignalMessage);
        EXPECT_EQ(update.path(), UnreadBadge::objectPath);
        EXPECT_EQ(update.signature(), "sa{sv}");
        const QList<QVariant> arguments = update.arguments();
        EXPECT_EQ(arguments.size(), 2);
        EXPECT_EQ(arguments.value(0).toString(), "application://app.corvane.Corvane.desktop");
        const QVariantMap properties = qdbus_cast<QVariantMap>(arguments.value(1));
        EXPECT_EQ(properties.value("count").metaType(), QMetaType::fromType<qint64>());
        return {properties.value("count").toLongLong(), properties.value("count-visible").toBool()};
    }
};

TEST_F(UnreadBadgeTest, LauncherHearsEachChangeOfTheUnifiedUnreadCountOnly)
{
    startModel();
    PrivateSessionBus bus;
    QDBusConnection sender = bus.connect("badge");
    QDBusConnection listener = bus.connect("launcher");
    ASSERT_TRUE(sender.isConnected());
    ASSERT_TRUE(listener.isConnected());
    DBusSignalRecorder updates(listener, "com.canonical.Unity.LauncherEntry", "Update");
    UnreadBadge badge(model->sidebar(), sender);

    const std::int64_t work = addAccount("a@example.com");
    const std::int64_t workInbox = addMailbox(work, "INBOX", MailboxRole::inbox);
    const std::int64_t home = addAccount("b@example.com");
    const std::int64_t homeInbox = addMailbox(home, "INBOX", MailboxRole::inbox);
    const std::int64_t archive = addMailbox(home, "Archive", MailboxRole::archive);
    settle();
    setUnread(workInbox, 2);
    ASSERT_TRUE(processEventsUntil([&] { return updates.received().size() == 1; }));
    EXPECT_EQ(badgeOf(updates.received()[0]), Badge(2, true));

    // Another inbox adds to it; an archive's unread mail and an unchanged count send nothing.
    setUnread(homeInbox, 1'000);
    setUnread(archive, 7);
    setUnread(homeInbox, 1'000);
    // Everything read: the badge goes.
    setUnread(workInbox, 0);
    setUnread(homeInbox, 0);
    ASSERT_TRUE(processEventsUntil([&] { return updates.received().size() >= 4; }));
    processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_EQ(updates.received().size(), 4u);
    EXPECT_EQ(badgeOf(updates.received()[1]), Badge(1'002, true));
    EXPECT_EQ(badgeOf(updates.received()[2]), Badge(1'000, true));
    EXPECT_EQ(badgeOf(updates.received()[3]), Badge(0, false));
}

}  // namespace
}  // namespace corvane::testing

#include "Views/UnreadBadge.h"

#include "App/BuildSettings.h"
#include "App/SidebarState.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace corvane {

namespace {

QString applicationId()
{
    const std::string_view id = BuildSettings::applicationId;
    return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
}

}  // namespace

const QString UnreadBadge::objectPath
    = QLatin1Char('/') + applicationId().replace(QLatin1Char('.'), QLatin1Char('/')) + QStringLiteral("/UnreadBadge");
const QString UnreadBadge::applicationUri = QStringLiteral("application://") + applicationId() + QStringLiteral(".desktop");

UnreadBadge::UnreadBadge(const SidebarState& sidebar, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    // The state signals only when the count differs, so an equal count sends nothing.
    connect(&sidebar, &SidebarState::unifiedUnreadCountChanged, this,
        [this, &sidebar] { publish(sidebar.unifiedUnreadCount()); });
    // The launcher starts with no badge: a count that arrived before this object is news to it.
    if (sidebar.unifiedUnreadCount() >= 1) {
        publish(sidebar.unifiedUnreadCount());
    }
}

void UnreadBadge::publish(std::int64_t count)
{
    QDBusMessage update = QDBusMessage::createSignal(objectPath, interface, QStringLiteral("Update"));
    const QVariantMap properties{
        {QStringLiteral("count"), QVariant::fromValue<qint64>(count)},
        {QStringLiteral("count-visible"), count >= 1},
    };
    update << applicationUri << properties;
    // Without a session bus there is no launcher to tell.
    bus_.send(update);
}

}  // namespace corvane

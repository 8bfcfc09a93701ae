/*
 * Decides what the unsubscribe control shows and words the question asked before a mail or web
 * unsubscribe. choose() checks in order: no method hides the control, a known date replaces the
 * button with a text, and only then is the button offered. The confirmation functions read just
 * the request, whose variant picks the wording.
 */
#include "App/Automation/UnsubscribeControlContent.h"

#include "Automation/ListUnsubscribe.h"

#include <QDateTime>
#include <QUrl>

#include <variant>

namespace corvane {

UnsubscribeControlContent UnsubscribeControlContent::choose(const Message& message,
    std::optional<std::chrono::system_clock::time_point> unsubscribedAt, bool working, const QLocale& locale)
{
    const ListUnsubscribe options = ListUnsubscribe::parse(message.listUnsubscribe, message.listUnsubscribePost);
    if (!options.isAvailable()) {
        return {};
    }
    // Tested before the button, so `working` plays no part once a date is known.
    if (unsubscribedAt) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(unsubscribedAt->time_since_epoch()).count());
        return {.kind = Kind::alreadyUnsubscribed,
            .text = qtTrId("unsubscribe.already ").arg(locale.toString(at.date(), QLocale::ShortFormat))};
    }
    return {.kind = Kind::button,
        .text = qtTrId("unsubscribe.button"),
        .tooltip = options.preferred() == ListUnsubscribe::Method::post ? qtTrId("unsubscribe.help.oneClick")
                                                                         : qtTrId("unsubscribe.help.confirm"),
        .working = working};
}

QString UnsubscribeControlContent::confirmationTitle()
{
    return qtTrId("unsubscribe.confirm.title");
}

QString UnsubscribeControlContent::confirmButton(const UnsubscribeRequest& request)
{
    return std::holds_alternative<UnsubscribeRequest::Web>(request.kind) ? qtTrId("unsubscribe.confirm.open")
                                                                         : qtTrId("unsubscribe.confirm.send");
}

QString UnsubscribeControlContent::confirmationMessage(const UnsubscribeRequest& request)
{
    const QString sender = QString::fromStdString(request.sender);
    if (const auto* web = std::get_if<UnsubscribeRequest::Web>(&request.kind)) {
        const QString text = QString::fromStdString(web->url);
        // Strict parsing leaves the host empty for a malformed URL, and the whole text is then
        // shown instead.
        const QString host = QUrl(text, QUrl::StrictMode).host(QUrl::FullyEncoded);
        // Both values go in through one arg() call, so a "%2" inside the sender is not taken for a
        // placeholder.
        return qtTrId("unsubscribe.confirm.web ").arg(sender, host.isEmpty() ? text : host);
    }
    // Web was ruled out above; std::get throws if the request holds anything but a Mailto.
    const auto& mailto = std::get<UnsubscribeRequest::Mailto>(request.kind);
    return qtTrId("unsubscribe.confirm.mailto ")
        .arg(sender, QString::fromStdString(mailto.from), QString::fromStdString(mailto.to));
}

}  // namespace corvane

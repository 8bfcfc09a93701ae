/*
 * Decides what stands in the reader's body region and which text goes with it, from the rendered
 * body, the stored plain text and the download state.
 */
#include "App/Reader/BodyPresentation.h"

namespace corvane::BodyPresentation {

Content choose(const std::optional<ReaderBody>& rendered, bool hasPlainText, BodyLoad load, BodyState bodyState)
{
    if (rendered && rendered->sanitized()) {
        return Content::html;
    }
    // Tested before the download state, so a failed or running fetch does not hide text that is
    // already stored.
    if (hasPlainText) {
        return rendered && rendered->plainReason() == ReaderBody::PlainReason::unsafe ? Content::plainAfterRefusal
                                                                                      : Content::plainText;
    }
    switch (load) {
    case BodyLoad::failed:
        return Content::failed;
    case BodyLoad::loading:
        return Content::loading;
    case BodyLoad::idle:
        break;
    }
    // Reached only when no download is running or failed. A partial body counts as fetched, so a
    // rendered one without plain text gives noPlainText; without a rendered body the answer is
    // notDownloaded.
    return rendered && bodyState != BodyState::none ? Content::noPlainText : Content::notDownloaded;
}

QString text(Content content)
{
    switch (content) {
    case Content::html:
    case Content::plainText:
        return {};
    case Content::plainAfterRefusal:
        return qtTrId("reader.plainFallback");
    case Content::failed:
        return qtTrId("reader.bodyFailed");
    case Content::loading:
        return qtTrId("reader.loadingBody");
    case Content::notDownloaded:
        return qtTrId("reader.bodyNotDownloaded");
    case Content::noPlainText:
        return qtTrId("reader.noPlainText");
    }
    return {};
}

QString partialNotice(BodyState bodyState)
{
    return bodyState == BodyState::partial ? qtTrId("reader.bodyPartial") : QString();
}

}  // namespace corvane::BodyPresentation

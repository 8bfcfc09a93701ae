#pragma once

#include "App/Reader/BodyLoad.h"
#include "App/Reader/ReaderBody.h"
#include "CoreModel/BodyState.h"

#include <QString>

#include <optional>

// What the reader's body region shows for the state it has. Pure; GUI thread for the texts.
namespace corvane::BodyPresentation {

enum class Content {
    html,               // the sanitised document in the web view
    plainText,          // the stored plain text
    plainAfterRefusal,  // the plain text, under a note that the HTML could not be shown safely
    failed,             // the download failed: a message and a retry button
    loading,            // the body is being fetched
    notDownloaded,      // the body was never fetched
    noPlainText,        // plain text was asked for, but the fetched message has none
};

// The HTML when it was rendered; else the plain text when there is any (with the note when the
// sanitiser refused the HTML); else the download's state. A body that was fetched and rendered as
// plain text without having any is "no plain-text version", never "not downloaded".
Content choose(const std::optional<ReaderBody>& rendered, bool hasPlainText, BodyLoad load, BodyState bodyState);

// The label of a state without a body, and the note above plain text after a refusal; empty for
// the contents that show a body.
QString text(Content content);

// The notice above a body that was stored although part of it could not be decoded; empty for any
// other body state.
QString partialNotice(BodyState bodyState);

}  // namespace corvane::BodyPresentation

/*
 * Builds the parts of the application model, connects them and stops them in a fixed order. The
 * parts work on one shared context_, and many also hold references to parts they depend on, such
 * as the list or the sidebar. Building them does not start the open; once the context announces
 * its mail service, the reader and the wake loop start. Going down runs roughly the other way,
 * from the parts that use others to the context itself.
 */
#include "App/AppModel.h"

#include "App/AppEnvironment.h"

#include <utility>

namespace corvane {

// Members are built in the order the class declares them, whatever is written here, so a part must
// be declared after those its constructor uses. The reader and the attachment opening get
// functions instead of pointers because the store and the service appear only later. The reader's
// store comes from the state, so it is null while a failed read holds the state failed.
AppModel::AppModel(AppEnvironment environment)
    : context_(std::move(environment))
    , sidebar_(context_)
    , list_(context_, sidebar_)
    , reads_(context_)
    , messageActions_(context_, list_, sidebar_)
    , folders_(context_, list_, sidebar_, messageActions_)
    , notices_(context_)
    , commands_(context_, list_, sidebar_, messageActions_, folders_)
    , palette_(context_, commands_, list_, sidebar_, messageActions_)
    , keyMonitor_(context_, commands_, folders_)
    , accountSetup_(context_)
    , reader_(ReaderContent::Sources{
          .store = [this] { return context_.state().store(); },
          .mail = [this] { return context_.mail(); },
          .attachmentCache = context_.environment().attachmentCache,
      })
    , openDrafts_(context_)
    , draftStarter_(context_, sidebar_, list_, openDrafts_)
    , pendingSends_(context_, sidebar_, notices_, openDrafts_)
    , composeSessions_(context_, draftStarter_, openDrafts_, pendingSends_, notices_)
    , addressBook_(context_)
    , recipientSuggestions_(context_, addressBook_)
    , contacts_(context_, list_, draftStarter_)
    , automation_(context_, list_, sidebar_, notices_)
    , ruleList_(context_)
    , wakeLoop_(context_, automation_)
    , snoozing_(context_, list_, notices_, wakeLoop_)
    , followUps_(context_, automation_, notices_, wakeLoop_)
    , scheduledSends_(context_, sidebar_, notices_, pendingSends_, openDrafts_)
    , unsubscribing_(context_, notices_)
    , readerSession_(context_, list_, reads_, messageActions_, reader_)
    , attachmentOpening_(reader_, [this] { return context_.mail(); })
    , attachmentSaving_(context_)
    , storedTexts_(context_)
    , printing_(context_, reader_)
    , attachmentLibrary_(context_, sidebar_, list_, reader_)
    , automationReads_(context_)
{
    // Connected here because draftStarter_ is built after commands_ and itself needs parts that
    // come later.
    commands_.setCompose([this](ComposeKind kind, std::optional<std::int64_t> parentId, bool openTemplatePicker) {
        draftStarter_.compose(kind, parentId, openTemplatePicker);
    });
    // The reader reads its stored allow list once the database is open.
    QObject::connect(&context_, &AppContext::mailChanged, &reader_, &ReaderContent::start);
    // The wake loop starts with the services, before the after-sync hook and the coordinator.
    QObject::connect(&context_, &AppContext::mailChanged, &wakeLoop_, &WakeLoop::startSnoozeTimer);
    // A failed preview or save is marked only while its message is shown.
    QObject::connect(
        &list_, &ListSelection::selectedMessageIdsChanged, &attachmentOpening_, &AttachmentOpening::clearFailure);
}

AppModel::~AppModel()
{
    // This also runs after an explicit shutdown(), so the shutdown() of each part has to bear a
    // second call.
    shutdown();
}

void AppModel::shutdown()
{
    // Every worker that calls into the mail service goes before it.
    automationReads_.shutdown();
    storedTexts_.shutdown();
    attachmentLibrary_.shutdown();
    printing_.shutdown();
    attachmentSaving_.shutdown();
    attachmentOpening_.shutdown();
    // The drafts' last saves land before anything stops.
    composeSessions_.shutdown();
    contacts_.shutdown();
    recipientSuggestions_.shutdown();
    // From here users stop before what they use: this one before pendingSends_, followUps_ and
    // snoozing_ before wakeLoop_, and that before automation_.
    scheduledSends_.shutdown();
    unsubscribing_.shutdown();
    followUps_.shutdown();
    snoozing_.shutdown();
    wakeLoop_.shutdown();
    pendingSends_.shutdown();
    draftStarter_.shutdown();
    openDrafts_.shutdown();
    // Comes after printing and the attachment parts, which hold a reference to the reader.
    reader_.shutdown();
    ruleList_.shutdown();
    automation_.shutdown();
    accountSetup_.shutdown();
    folders_.shutdown();
    notices_.shutdown();
    sidebar_.shutdown();
    // Last, because it stops the mail service; until here mail() still answers for work the parts
    // above are finishing.
    context_.shutdown();
}

}  // namespace corvane

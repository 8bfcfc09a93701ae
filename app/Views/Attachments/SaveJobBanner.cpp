/*
 * Builds one row of widgets and then shows, hides and fills them to match the state of a save job.
 * The constructor creates the widgets and wires the signals; from then on refresh() does the
 * updating, called when the model reports a change, when the failures link is clicked and once at
 * the end of construction. Each call reads the job anew from the model and draws from a summary of
 * it, so no progress is stored here. The banner's own state is just which job was shown last and
 * whether its failures are unfolded.
 */
#include "Views/Attachments/SaveJobBanner.h"

#include "App/Attachments/SaveJobSummary.h"
#include "App/Reader/AttachmentSaving.h"
#include "Views/DesignTokens.h"
#include "Views/FileManager.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/ReaderStyle.h"
#include "Views/Reader/RoundedPanel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int panelWidth = 520;

QLabel* secondaryCaption(QWidget* parent, const char* name)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(ReaderStyle::caption(label->font()));
    ReaderStyle::secondaryText(*label);
    return label;
}

}  // namespace

SaveJobBanner::SaveJobBanner(AttachmentSaving& saving, QWidget* parent)
    : QWidget(parent)
    , saving_(saving)
{
    setObjectName(QStringLiteral("saveJobBanner"));
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92);
    panel_ = new RoundedPanel(material, 10, this);
    panel_->setMaximumWidth(panelWidth);
    QColor edge = DesignTokens::color(CVColor::textSecondary);
    edge.setAlphaF(0.2F);
    panel_->setBorder(edge);
    auto* shadow = new QGraphicsDropShadowEffect(panel_);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    panel_->setGraphicsEffect(shadow);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // The stretch after the panel takes the spare width, so the panel stays at the leading edge
    // instead of growing across the window.
    outer->addWidget(panel_);
    outer->addStretch(1);

    spinner_ = new QProgressBar(panel_);
    // An equal minimum and maximum of 0 puts a QProgressBar into its busy state, which suits a
    // phase with no known total.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setMaximumSize(32, 10);
    symbol_ = new PlainLabel(panel_);
    text_ = new PlainLabel(panel_);
    text_->setObjectName(QStringLiteral("saveJobText"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(260);
    bar_ = new QProgressBar(panel_);
    bar_->setObjectName(QStringLiteral("saveJobProgress"));
    bar_->setTextVisible(false);
    current_ = secondaryCaption(panel_, "saveJobCurrent");
    failuresLink_ = new QPushButton(panel_);
    failuresLink_->setObjectName(QStringLiteral("saveJobFailuresLink"));
    failuresLink_->setFlat(true);
    failuresLink_->setCursor(Qt::PointingHandCursor);
    failuresLink_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }")
                                     .arg(DesignTokens::color(CVColor::accentDefault).name()));
    failures_ = secondaryCaption(panel_, "saveJobFailures");
    cancel_ = new QPushButton(qtTrId("attachments.job.cancel"), panel_);
    cancel_->setObjectName(QStringLiteral("saveJobCancel"));
    reveal_ = new QPushButton(qtTrId("attachments.job.reveal"), panel_);
    reveal_->setObjectName(QStringLiteral("saveJobReveal"));
    close_ = new QPushButton(qtTrId("attachments.job.close"), panel_);
    close_->setObjectName(QStringLiteral("saveJobClose"));

    auto* row = new QHBoxLayout(panel_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    for (QWidget* widget : std::initializer_list<QWidget*>{text_, bar_, current_, failuresLink_, failures_}) {
        // The bar gets no alignment and so fills the whole column; the texts and the link keep
        // their own width at the left.
        texts->addWidget(widget, 0, widget == bar_ ? Qt::Alignment() : Qt::AlignLeft);
    }
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    for (QPushButton* button : {cancel_, reveal_, close_}) {
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    // Both buttons talk straight to the model. The banner does not hide or change itself on the
    // click but waits for the model's changed signal.
    connect(cancel_, &QPushButton::clicked, &saving_, &AttachmentSaving::cancel);
    connect(close_, &QPushButton::clicked, &saving_, &AttachmentSaving::dismiss);
    connect(reveal_, &QPushButton::clicked, this, [this] {
        // The job is looked up at the click and not captured, since it may have been replaced or
        // dismissed since the button was drawn. get_if gives null in any phase but Done, and then
        // nothing is shown.
        const AttachmentSaving::Job* job = saving_.job();
        if (const auto* done = job ? std::get_if<AttachmentSaving::Done>(&job->phase) : nullptr) {
            FileManager::showItems(done->result.saved);
        }
    });
    connect(failuresLink_, &QPushButton::clicked, this, [this] {
        // Only the flag changes here; refresh() is what turns it into a visible or hidden list.
        showFailures_ = !showFailures_;
        refresh();
    });
    connect(&saving_, &AttachmentSaving::changed, this, &SaveJobBanner::refresh);
    // Has to come after the widgets are created, since refresh() touches them. It also hides the
    // banner from the start when there is no job.
    refresh();
}

void SaveJobBanner::refresh()
{
    const AttachmentSaving::Job* job = saving_.job();
    // The pointer serves only as an identity and is never read through. Null counts as a change
    // too: once a refresh has seen no job, the next job starts folded.
    if (job != shownJob_) {
        shownJob_ = job;
        showFailures_ = false;
    }
    if (!job) {
        setVisible(false);
        // The texts of the last job stay in the hidden widgets; the next job overwrites those its
        // stage shows.
        return;
    }
    setVisible(true);
    const SaveJobSummary summary = SaveJobSummary::of(*job);
    using Stage = SaveJobSummary::Stage;
    // Visibility follows the stage alone: preparing shows spinner and cancel, saving shows bar,
    // file name and cancel, done shows symbol and close, with reveal and the failures link only if
    // the summary offers them.
    const bool done = summary.stage == Stage::done;
    spinner_->setVisible(summary.stage == Stage::preparing);
    bar_->setVisible(summary.stage == Stage::saving);
    current_->setVisible(summary.stage == Stage::saving);
    symbol_->setVisible(done);
    cancel_->setVisible(!done);
    reveal_->setVisible(done && summary.canReveal);
    close_->setVisible(done);
    failuresLink_->setVisible(done && summary.failureLink.has_value());
    // The unfolded list needs its link as well, so a job without failures shows neither, whatever
    // the flag says.
    failures_->setVisible(done && summary.failureLink && showFailures_);
    switch (summary.stage) {
    case Stage::preparing:
        text_->setText(qtTrId("attachments.job.preparing"));
        break;
    case Stage::saving:
        text_->setText(summary.progressText);
        // The range goes before the value because QProgressBar ignores a value outside its range:
        // with a maximum of 4 left from before, a value of 7 out of 10 would be dropped.
        bar_->setRange(0, summary.barMaximum);
        bar_->setValue(summary.barValue);
        current_->setText(summary.currentName);
        break;
    case Stage::done:
        text_->setText(summary.headline);
        symbol_->setPixmap(summary.success
                ? Icons::tinted(QStringLiteral("checkmark.circle.fill"), DesignTokens::color(CVColor::accentDefault))
                      .pixmap(16, 16)
                : Icons::tinted(QStringLiteral("exclamationmark.triangle.fill"),
                      DesignTokens::color(CVColor::statusWarning))
                      .pixmap(16, 16));
        // The empty fallback is never seen, as the link is hidden above when the summary has no
        // text for it.
        failuresLink_->setText(summary.failureLink.value_or(QString()));
        // Filled whether or not the list is unfolded; the visibility set above decides if it
        // shows.
        failures_->setText(summary.failureLines.join(QLatin1Char('\n')));
        break;
    }
}

}  // namespace corvane

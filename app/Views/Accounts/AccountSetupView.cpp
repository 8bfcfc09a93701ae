/*
 * Shows the account setup form and keeps it in step with an AccountSetupFlow, which holds the
 * state. Three step widgets are stacked in one layout, and refresh() shows the one that matches
 * the flow's step. Edits and clicks go from the widgets to the flow; refresh() copies the flow's
 * state back, called by the flow's change callback and by some of the edit handlers. That
 * write-back must not look like user input, so input fields are written with their signals
 * blocked. The flow's finished callback ends in dismiss().
 */
#include "Views/Accounts/AccountSetupView.h"

#include "App/Accounts/AccountSetupServices.h"
#include "App/AppModel.h"
#include "Views/Accounts/FormField.h"
#include "Views/Accounts/SignInButton.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Step = AccountSetupFlow::Step;

constexpr int contentWidth = 520;

int space(double points)
{
    return static_cast<int>(points);
}

// Sets both palette roles because labels draw with WindowText and buttons with ButtonText, so one
// helper serves both. The colour is looked up once, at the call.
void setTextColor(QWidget* widget, const ColorToken& token)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(token));
    palette.setColor(QPalette::ButtonText, DesignTokens::color(token));
    widget->setPalette(palette);
}

QLabel* wrappingLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // Host names and typed values are never read as markup.
    return label;
}

// Expects a font sized in points, since pointSizeF() is -1 for one sized in pixels. A 10-point
// font and a factor of 1.4 give 14 points.
QFont scaled(QFont font, double factor)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// A button drawn as a link.
QPushButton* linkButton(const QString& text, QWidget* parent, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    setTextColor(button, CVColor::textLink);
    return button;
}

// One error line with a warning icon; the text wraps and is shown verbatim.
QWidget* errorText(QWidget* parent, QLabel*& text, const char* name)
{
    // The caller gets two handles: the returned row, to show or hide icon and text together, and
    // the label through the reference, to change the message. The label starts out empty and
    // refresh() fills it.
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(QMargins());
    layout->setSpacing(space(CVSpace::s2));
    auto* icon = new PlainLabel(row);
    const int size = row->style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(
        Icons::tinted(QStringLiteral("exclamationmark.triangle.fill"), DesignTokens::color(CVColor::statusWarning))
            .pixmap(size, size));
    text = wrappingLabel(QString(), row, "errorText");
    text->setFont(scaled(text->font(), 0.95));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QComboBox* securityPicker(QWidget* parent, const char* name)
{
    auto* picker = new QComboBox(parent);
    picker->setObjectName(QString::fromLatin1(name));
    // The enum value is stored as the item's data, so display() and securityOf() find an entry by
    // value and do not depend on the order or the translated text.
    picker->addItem(qtTrId("account.setup.security.tls"), QVariant::fromValue(static_cast<int>(ServerSecurity::tls)));
    picker->addItem(
        qtTrId("account.setup.security.starttls"), QVariant::fromValue(static_cast<int>(ServerSecurity::starttls)));
    return picker;
}

// Sets a field's text without sending its change signal and without moving the cursor of a
// field whose text is already the same.
void display(QLineEdit* field, const QString& text)
{
    if (field->text() != text) {
        const QSignalBlocker blocker(field);
        field->setText(text);
    }
}

void display(QSpinBox* field, int value)
{
    if (field->value() != value) {
        // valueChanged fires for changes made by code too. Unblocked, the flow's own port would
        // come back to it as an edit, and the handler would call refresh() again from within
        // refresh().
        const QSignalBlocker blocker(field);
        field->setValue(value);
    }
}

void display(QComboBox* picker, ServerSecurity security)
{
    const QSignalBlocker blocker(picker);
    // findData() gives -1 for a value with no entry, which leaves the picker with nothing
    // selected.
    picker->setCurrentIndex(picker->findData(static_cast<int>(security)));
}

ServerSecurity securityOf(const QComboBox* picker)
{
    return static_cast<ServerSecurity>(picker->currentData().toInt());
}

}  // namespace

AccountSetupView::AccountSetupView(AccountSetupTarget target, AccountSetupFlow::Services services,
    PasswordGuide::OpenURL openURL, AppContext* signIn, QWidget* parent)
    : QWidget(parent)
    , flow_(std::make_unique<AccountSetupFlow>(target, std::move(services)))
{
    setObjectName(QStringLiteral("accountSetupView"));
    Icons::ensureTheme();
    build(openURL, signIn);
    // The callbacks are set after build() because refresh() uses the widgets it creates without a
    // null check. prefill() comes last, so a change it reports reaches a finished form.
    flow_->setOnChange([this] { refresh(); });
    flow_->setOnFinished([this] { dismiss(); });
    refresh();
    flow_->prefill();
}

// The child widgets are deleted by ~QWidget, after this body and the members, so password_ still
// points to a live field here.
AccountSetupView::~AccountSetupView()
{
    // The flow clears its own copy; the field's goes with it.
    password_->clear();
}

WindowRegistry::AccountSetupContent AccountSetupView::content(AppModel& model)
{
    return [&model](const AccountSetupTarget& target) -> QWidget* {
        // The view is made without a parent, so the caller takes ownership. The model is captured
        // by reference and has to outlive the returned function.
        return new AccountSetupView(target, model.accountSetup().services(), {}, &model.context());
    };
}

void AccountSetupView::build(const PasswordGuide::OpenURL& openURL, AppContext* signIn)
{
    setFixedWidth(contentWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(space(CVSpace::s4));
    stack->setContentsMargins(QMargins() + space(CVSpace::s6));

    title_ = new PlainLabel(flow_->title(), this);
    title_->setObjectName(QStringLiteral("title"));
    QFont titleFont = scaled(title_->font(), 1.4);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    stack->addWidget(title_);

    addressStep_ = buildAddressStep(openURL);
    lookingUpStep_ = buildLookingUpStep();
    passwordStep_ = buildPasswordStep(openURL, signIn);
    stack->addWidget(addressStep_);
    stack->addWidget(lookingUpStep_);
    stack->addWidget(passwordStep_);

    // The shortcut works with the focus in any field of the window, where a key handler on the
    // view would depend on the field passing the key on.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &AccountSetupView::dismiss);
}

QWidget* AccountSetupView::buildAddressStep(const PasswordGuide::OpenURL&)
{
    auto* step = new QWidget(this);
    step->setObjectName(QStringLiteral("addressStep"));
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(QMargins());
    layout->setSpacing(space(CVSpace::s3));

    // Chosen once from the target, unlike the guides of the password step, which refresh()
    // switches by activeGuide().
    const auto guide = flow_->target().guide;
    auto* intro
        = wrappingLabel(guide ? PasswordGuide::texts(*guide).intro : qtTrId("account.setup.intro"), step, "intro");
    setTextColor(intro, CVColor::textSecondary);
    layout->addWidget(intro);

    auto* form = FormField::form();
    name_ = new QLineEdit(step);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(qtTrId("account.setup.name.prompt"));
    email_ = new QLineEdit(step);
    email_->setObjectName(QStringLiteral("email"));
    email_->setPlaceholderText(qtTrId("account.setup.email.prompt"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    form->addRow(FormField::label(qtTrId("account.setup.name"), step), name_);
    form->addRow(FormField::label(qtTrId("account.setup.email"), step), email_);
    layout->addLayout(form);
    // textEdited reports typing only, not setText(), so refresh() can write these fields without
    // starting an edit. The email handler also refreshes, because the flow's domain enables the
    // manual and continue buttons.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { flow_->setName(text); });
    connect(email_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->setEmail(text);
        refresh();
    });
    connect(email_, &QLineEdit::returnPressed, this, [this] { flow_->lookUp(); });

    addressError_ = errorText(step, addressErrorText_, "addressError");
    layout->addWidget(addressError_);

    auto* buttons = new QHBoxLayout();
    manual_ = linkButton(qtTrId("account.setup.manual"), step, "manual");
    auto* cancel = new QPushButton(qtTrId("account.setup.cancel"), step);
    cancel->setObjectName(QStringLiteral("cancel"));
    continue_ = new QPushButton(qtTrId("account.setup.continue"), step);
    continue_->setObjectName(QStringLiteral("continue"));
    continue_->setDefault(true);
    buttons->addWidget(manual_);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(continue_);
    layout->addLayout(buttons);
    connect(manual_, &QPushButton::clicked, this, [this] { flow_->startManual(true); });
    connect(cancel, &QPushButton::clicked, this, &AccountSetupView::dismiss);
    connect(continue_, &QPushButton::clicked, this, [this] { flow_->lookUp(); });
    return step;
}

QWidget* AccountSetupView::buildLookingUpStep()
{
    auto* step = new QWidget(this);
    step->setObjectName(QStringLiteral("lookingUpStep"));
    step->setMinimumHeight(120);
    auto* layout = new QHBoxLayout(step);
    layout->setContentsMargins(QMargins());
    layout->setSpacing(space(CVSpace::s2));
    auto* progress = new QProgressBar(step);
    // Minimum and maximum both 0 make the bar a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(space(CVSpace::s12));
    layout->addStretch();
    layout->addWidget(progress);
    layout->addWidget(new PlainLabel(qtTrId("account.setup.lookingUp"), step));
    layout->addStretch();
    return step;
}

// The panel takes the place of the password form when the flow's provider is Microsoft. A null
// signIn leaves the hint without a button.
QWidget* AccountSetupView::buildMicrosoftHint(QWidget* parent, AppContext* signIn)
{
    auto* hint = new QWidget(parent);
    hint->setObjectName(QStringLiteral("microsoftHintPanel"));
    auto* column = new QVBoxLayout(hint);
    column->setContentsMargins(QMargins());
    column->setSpacing(8);
    column->addWidget(wrappingLabel(qtTrId("account.setup.microsoft"), hint, "microsoftHint"));
    // Such an account is added by signing in with Microsoft, not with a password.
    if (signIn) {
        column->addWidget(
            new SignInButton(*signIn, SignInAction::Provider::microsoft, std::nullopt, hint), 0, Qt::AlignLeft);
    }
    return hint;
}

// Builds the Microsoft, iCloud, Gmail and manual parts together and leaves it to refresh() to show
// the ones that apply. The parts are hidden, not deleted, so the pointers kept here stay valid
// while the view lives.
QWidget* AccountSetupView::buildPasswordStep(const PasswordGuide::OpenURL& openURL, AppContext* signIn)
{
    auto* step = new QWidget(this);
    step->setObjectName(QStringLiteral("passwordStep"));
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(QMargins());
    layout->setSpacing(space(CVSpace::s3));

    microsoftHint_ = buildMicrosoftHint(step, signIn);
    layout->addWidget(microsoftHint_);
    // Both guides exist whatever the target says, because the one shown follows the flow's
    // activeGuide(), which is read again on each refresh.
    icloudGuide_ = new PasswordGuide(AccountSetupTarget::Guide::icloud, openURL, step);
    gmailGuide_ = new PasswordGuide(AccountSetupTarget::Guide::gmail, openURL, step);
    layout->addWidget(icloudGuide_);
    layout->addWidget(gmailGuide_);

    passwordForm_ = new QWidget(step);
    auto* form = FormField::form();
    form->setContentsMargins(QMargins());
    passwordForm_->setLayout(form);
    emailShown_ = new PlainLabel(passwordForm_);
    emailShown_->setObjectName(QStringLiteral("emailShown"));
    passwordLabel_ = FormField::label(QString(), passwordForm_);
    passwordLabel_->setObjectName(QStringLiteral("passwordLabel"));
    password_ = new QLineEdit(passwordForm_);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(qtTrId("account.setup.password.prompt"));
    form->addRow(FormField::label(qtTrId("account.setup.email"), passwordForm_), emailShown_);
    form->addRow(passwordLabel_, password_);
    layout->addWidget(passwordForm_);
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) {
        flow_->setPassword(text);
        refresh();
    });
    connect(password_, &QLineEdit::returnPressed, this, [this] { flow_->signIn(); });

    foundRow_ = new QWidget(step);
    foundRow_->setObjectName(QStringLiteral("foundRow"));
    auto* found = new QHBoxLayout(foundRow_);
    found->setContentsMargins(QMargins());
    foundText_ = wrappingLabel(QString(), foundRow_, "foundText");
    setTextColor(foundText_, CVColor::textSecondary);
    auto* editServers = linkButton(qtTrId("account.setup.editServers"), foundRow_, "editServers");
    found->addWidget(foundText_, 1);
    found->addWidget(editServers, 0, Qt::AlignTop);
    layout->addWidget(foundRow_);
    connect(editServers, &QPushButton::clicked, this, [this] { flow_->editServers(); });

    confirmHosts_ = new QCheckBox(step);
    confirmHosts_->setObjectName(QStringLiteral("confirmHosts"));
    layout->addWidget(confirmHosts_);
    // Only ticking counts as a confirmation; the flow is not told when the box is cleared.
    connect(confirmHosts_, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            flow_->confirmHosts();
        }
    });

    manualFields_ = buildManualFields();
    layout->addWidget(manualFields_);

    passwordError_ = errorText(step, passwordErrorText_, "passwordError");
    layout->addWidget(passwordError_);

    suggestionRow_ = new QWidget(step);
    suggestionRow_->setObjectName(QStringLiteral("suggestionRow"));
    auto* suggestion = new QHBoxLayout(suggestionRow_);
    suggestion->setContentsMargins(QMargins());
    suggestionText_ = wrappingLabel(QString(), suggestionRow_, "suggestionText");
    useSuggestion_ = new QPushButton(suggestionRow_);
    useSuggestion_->setObjectName(QStringLiteral("useSuggestion"));
    suggestion->addWidget(suggestionText_, 1);
    suggestion->addWidget(useSuggestion_, 0, Qt::AlignTop);
    layout->addWidget(suggestionRow_);
    connect(useSuggestion_, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the suggestion may have gone since the button was
        // drawn. The copy keeps from and to valid even if the flow drops its own while switching
        // servers.
        if (const auto suggested = flow_->certificateSuggestion()) {
            flow_->useSuggestedServer(suggested->from, suggested->to);
        }
    });

    auto* buttons = new QHBoxLayout();
    back_ = new QPushButton(qtTrId("account.setup.back"), step);
    back_->setObjectName(QStringLiteral("back"));
    verifyingProgress_ = new QProgressBar(step);
    verifyingProgress_->setRange(0, 0);
    verifyingProgress_->setTextVisible(false);
    verifyingProgress_->setMaximumWidth(space(CVSpace::s10));
    verifying_ = new PlainLabel(qtTrId("account.setup.verifying"), step);
    verifying_->setObjectName(QStringLiteral("verifying"));
    setTextColor(verifying_, CVColor::textSecondary);
    auto* cancel = new QPushButton(qtTrId("account.setup.cancel"), step);
    cancel->setObjectName(QStringLiteral("cancel"));
    signIn_ = new QPushButton(qtTrId("account.setup.signIn"), step);
    signIn_->setObjectName(QStringLiteral("signIn"));
    signIn_->setDefault(true);
    buttons->addWidget(back_);
    buttons->addStretch();
    buttons->addWidget(verifyingProgress_);
    buttons->addWidget(verifying_);
    buttons->addWidget(cancel);
    buttons->addWidget(signIn_);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, [this] { flow_->back(); });
    connect(cancel, &QPushButton::clicked, this, &AccountSetupView::dismiss);
    connect(signIn_, &QPushButton::clicked, this, [this] { flow_->signIn(); });
    return step;
}

QWidget* AccountSetupView::buildManualFields()
{
    // The view is only the first parent: buildPasswordStep() adds the widget to its layout, which
    // moves it under the step.
    auto* fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("manualFields"));
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(QMargins());
    layout->setSpacing(space(CVSpace::s2));

    // Builds one server group. The references to pointers let one body fill either the imap or the
    // smtp members; it runs twice below, incoming first, which is also the order on screen.
    const auto server = [&](const QString& header, QLineEdit*& host, QSpinBox*& port, QComboBox*& security,
                            const char* hostName, const char* portName, const char* securityName) {
        auto* box = new QGroupBox(header, fields);
        auto* form = FormField::form();
        box->setLayout(form);
        host = new QLineEdit(box);
        host->setObjectName(QString::fromLatin1(hostName));
        port = FormField::port(box, portName);
        security = securityPicker(box, securityName);
        form->addRow(FormField::label(qtTrId("account.setup.server"), box), host);
        form->addRow(FormField::label(qtTrId("account.setup.port"), box), port);
        form->addRow(FormField::label(qtTrId("account.setup.security"), box), security);
        layout->addWidget(box);
    };
    server(
        qtTrId("account.setup.incoming"), imapHost_, imapPort_, imapSecurity_, "imapHost", "imapPort", "imapSecurity");
    server(
        qtTrId("account.setup.outgoing"), smtpHost_, smtpPort_, smtpSecurity_, "smtpHost", "smtpPort", "smtpSecurity");

    auto* login = new QGroupBox(fields);
    auto* form = FormField::form();
    login->setLayout(form);
    username_ = new QLineEdit(login);
    username_->setObjectName(QStringLiteral("username"));
    form->addRow(FormField::label(qtTrId("account.setup.username"), login), username_);
    auto* footer = wrappingLabel(qtTrId("account.setup.tlsOnly"), login, "tlsOnly");
    footer->setFont(scaled(footer->font(), 0.85));
    setTextColor(footer, CVColor::textSecondary);
    form->addRow(footer);
    layout->addWidget(login);

    // Makes a handler from a flow setter: pass the value on, then refresh. The inner parameter is
    // generic, so the same helper takes the QString of a line edit and the int of a spin box.
    // setter is captured by value because the handler is called after this function has returned.
    const auto edited = [this](auto setter) {
        return [this, setter](const auto& value) {
            (flow_.get()->*setter)(value);
            refresh();
        };
    };
    connect(imapHost_, &QLineEdit::textEdited, this, edited(&AccountSetupFlow::setImapHost));
    connect(smtpHost_, &QLineEdit::textEdited, this, edited(&AccountSetupFlow::setSmtpHost));
    connect(username_, &QLineEdit::textEdited, this, edited(&AccountSetupFlow::setUsername));
    connect(imapPort_, &QSpinBox::valueChanged, this, edited(&AccountSetupFlow::setImapPort));
    connect(smtpPort_, &QSpinBox::valueChanged, this, edited(&AccountSetupFlow::setSmtpPort));
    // Connected only after the picker has its entries: the first addItem() moves the index from -1
    // to 0 and would otherwise reach the flow as a choice. The signal carries an index, so the
    // value is read back through securityOf().
    connect(imapSecurity_, &QComboBox::currentIndexChanged, this,
        [this] { flow_->setImapSecurity(securityOf(imapSecurity_)); });
    connect(smtpSecurity_, &QComboBox::currentIndexChanged, this,
        [this] { flow_->setSmtpSecurity(securityOf(smtpSecurity_)); });
    return fields;
}

// Rewrites the form from the flow on each call and keeps no state of its own, so it may run twice
// in a row, as when a setter reports a change and its handler refreshes as well. A new control
// whose state depends on the flow needs its line here.
void AccountSetupView::refresh()
{
    const AccountSetupFlow& flow = *flow_;
    const Step step = flow.step();
    addressStep_->setVisible(step == Step::address);
    lookingUpStep_->setVisible(step == Step::lookingUp);
    passwordStep_->setVisible(step == Step::password);

    // Address step.
    display(name_, flow.name());
    // While the user types, the flow has the new text already; if it kept it as typed, display()
    // leaves the field and its cursor alone. A text the flow altered is written back.
    display(email_, flow.email());
    const bool hasDomain = flow.domain().has_value();
    manual_->setEnabled(hasDomain);
    continue_->setEnabled(hasDomain);
    // Both steps show the same errorText(), each in its own row; the row of the hidden step stays
    // unseen with its parent.
    addressError_->setVisible(flow.errorText().has_value());
    addressErrorText_->setText(flow.errorText().value_or(QString()));

    // Password step.
    const bool microsoft = flow.provider() == KnownProvider::microsoft;
    const auto guide = flow.activeGuide();
    microsoftHint_->setVisible(microsoft);
    // An empty guide equals neither value, so both guides are then hidden. Microsoft overrides any
    // guide.
    icloudGuide_->setVisible(!microsoft && guide == AccountSetupTarget::Guide::icloud);
    gmailGuide_->setVisible(!microsoft && guide == AccountSetupTarget::Guide::gmail);
    passwordForm_->setVisible(!microsoft);
    emailShown_->setText(flow.email());
    // Any active guide calls for the app-password wording. The same text becomes the accessible
    // name, so what a screen reader says matches the label.
    const QString passwordKey = guide ? qtTrId("account.setup.appPassword") : qtTrId("account.setup.password");
    passwordLabel_->setText(passwordKey);
    password_->setAccessibleName(passwordKey);
    display(password_, flow.password());

    const auto& discovered = flow.discovered();
    // This row and the manual fields exclude each other through showManual(): the servers are
    // either summed up here or open for editing below. Without a discovery the row is hidden and
    // its old text is left alone.
    foundRow_->setVisible(!microsoft && discovered && !flow.showManual());
    if (discovered) {
        foundText_->setText(
            qtTrId("account.setup.found ")
                .arg(QString::fromStdString(discovered->imap.host), QString::fromStdString(discovered->smtp.host)));
    }
    const QStringList toConfirm = flow.hostsToConfirm();
    confirmHosts_->setVisible(!microsoft && !toConfirm.isEmpty());
    if (!toConfirm.isEmpty()) {
        const QSignalBlocker blocker(confirmHosts_);
        // The tick is cleared on each refresh while hosts await confirmation, so one given for an
        // earlier list cannot stand for a new one. Several hosts share the one box, joined by
        // commas, so a tick covers them all.
        confirmHosts_->setChecked(false);
        confirmHosts_->setText(qtTrId("account.setup.confirmHosts ").arg(toConfirm.join(QStringLiteral(", "))));
    }

    manualFields_->setVisible(!microsoft && flow.showManual());
    // The manual fields are filled even while hidden, so opening them shows the servers the flow
    // holds at that moment.
    display(imapHost_, flow.imapHost());
    display(imapPort_, flow.imapPort());
    display(imapSecurity_, flow.imapSecurity());
    display(smtpHost_, flow.smtpHost());
    display(smtpPort_, flow.smtpPort());
    display(smtpSecurity_, flow.smtpSecurity());
    display(username_, flow.username());

    passwordError_->setVisible(!microsoft && flow.errorText().has_value());
    passwordErrorText_->setText(flow.errorText().value_or(QString()));
    const auto& suggestion = flow.certificateSuggestion();
    suggestionRow_->setVisible(!microsoft && suggestion.has_value());
    if (suggestion) {
        suggestionText_->setText(qtTrId("account.setup.certificate.suggest ").arg(suggestion->to));
        useSuggestion_->setText(qtTrId("account.setup.certificate.use ").arg(suggestion->to));
    }

    // A target with an account id only asks for that account's password again, so it gets no way
    // back to the address step. Otherwise the button is shown and canGoBack() decides whether it
    // responds.
    back_->setVisible(!flow.target().accountId);
    back_->setEnabled(flow.canGoBack());
    verifyingProgress_->setVisible(flow.isVerifying());
    verifying_->setVisible(flow.isVerifying());
    signIn_->setVisible(!microsoft);
    signIn_->setEnabled(flow.canSignIn());
}

void AccountSetupView::dismiss()
{
    password_->clear();
    // window() is the view itself when it stands alone. Inside another window the outer one must
    // be closed, since closing a child would hide the form and leave its window open.
    if (QWidget* window = this->window(); window != this) {
        window->close();
    } else {
        close();
    }
}

}  // namespace corvane

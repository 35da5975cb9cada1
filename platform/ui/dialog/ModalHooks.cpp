/*
 * Holds one process-wide table of replaceable functions for modal interaction: running dialogs,
 * choosing files and colours, help, opening addresses and popup menus. Its default entries use the
 * Qt dialogs. Each static ModalHooks method forwards to the table's current entry, so a test can
 * install entries that answer without a user. install replaces only the entries that are set and
 * returns the whole previous table, which Scoped's destructor puts back. installMessageBoxes
 * routes UserPrompt messages through runDialog as QMessageBoxes, translating buttons, icons and
 * answers between the two enums.
 */
#include "platform/ui/dialog/ModalHooks.h"

#include "platform/ui/dialog/DesktopHandlerQuery.h"
#include "platform/ui/dialog/FileDialogLayout.h"

#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <mutex>

namespace plat::ui {

namespace {

ModalHooks::Hooks defaults()
{
    ModalHooks::Hooks hooks;
    // For a QMessageBox, exec returns the clicked standard button rather than Accepted or
    // Rejected.
    hooks.runDialog = [](QDialog& dialog) { return dialog.exec(); };
    // The chooser runs as a dialog of its own, so that its columns fit and a test that answers
    // dialogs sees it.
    hooks.chooseFile = [](const ModalHooks::FileRequest& request) -> std::optional<std::string> {
        QFileDialog dialog(request.parent, QString::fromStdString(request.caption),
                           QString::fromStdString(request.folder), QString::fromStdString(request.filter));
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Fitted before the dialog runs, so the layout keeper is in place to see the Show event.
        FileDialogLayout::fit(dialog);
        // Goes through ModalHooks::runDialog, not exec, so an installed runDialog also answers
        // file choosers.
        if (ModalHooks::runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // Only the first selection is returned; both file modes used here pick a single file.
        const QString chosen = dialog.selectedFiles().constFirst();
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    };
    hooks.chooseColor = [](ColorRef initial, QWidget* parent) -> std::optional<ColorRef> {
        // getColor returns an invalid colour when the user cancels, which becomes nullopt.
        const QColor chosen = QColorDialog::getColor(toQColor(initial), parent);
        if (!chosen.isValid())
            return std::nullopt;
        return fromQColor(chosen);
    };
    hooks.help = [](const std::string& context) { trace("help requested: %s", context.c_str()); };
    hooks.openUrl = [](const std::string& address, std::function<void(bool)> done) {
        const QUrl url(QString::fromStdString(address));
        // The url is captured by value because the answer may arrive later from the event loop,
        // after this lambda has returned.
        DesktopHandlerQuery::ask(url, [url, done = std::move(done)](bool hasHandler) {
            // The opener runs only when a handler was found; otherwise done gets false and nothing
            // is opened.
            done(hasHandler && QDesktopServices::openUrl(url));
        });
    };
    hooks.popupMenu = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
    return hooks;
}

ModalHooks::Hooks& current()
{
    // Built from the defaults on first use; install and Scoped change this one object in place.
    static ModalHooks::Hooks hooks = defaults();
    return hooks;
}

QMessageBox::StandardButtons buttonsOf(UserPrompt::Buttons buttons)
{
    switch (buttons) {
    case UserPrompt::Buttons::ok: return QMessageBox::Ok;
    case UserPrompt::Buttons::okCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case UserPrompt::Buttons::abortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case UserPrompt::Buttons::yesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case UserPrompt::Buttons::yesNo: return QMessageBox::Yes | QMessageBox::No;
    case UserPrompt::Buttons::retryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enumerators, which then shows a plain Ok box.
    return QMessageBox::Ok;
}

QMessageBox::StandardButton buttonOf(UserPrompt::Answer answer)
{
    switch (answer) {
    case UserPrompt::Answer::ok: return QMessageBox::Ok;
    case UserPrompt::Answer::cancel: return QMessageBox::Cancel;
    case UserPrompt::Answer::abort: return QMessageBox::Abort;
    case UserPrompt::Answer::retry: return QMessageBox::Retry;
    case UserPrompt::Answer::ignore: return QMessageBox::Ignore;
    case UserPrompt::Answer::yes: return QMessageBox::Yes;
    case UserPrompt::Answer::no: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(UserPrompt::Icon icon)
{
    switch (icon) {
    case UserPrompt::Icon::error: return QMessageBox::Critical;
    case UserPrompt::Icon::question: return QMessageBox::Question;
    case UserPrompt::Icon::warning: return QMessageBox::Warning;
    case UserPrompt::Icon::information: return QMessageBox::Information;
    case UserPrompt::Icon::none: break;
    }
    // Both none and any unlisted value show no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

int ModalHooks::runDialog(QDialog& dialog)
{
    return current().runDialog(dialog);
}

std::optional<std::string> ModalHooks::chooseFile(const FileRequest& request)
{
    return current().chooseFile(request);
}

std::optional<ColorRef> ModalHooks::chooseColor(ColorRef initial, QWidget* parent)
{
    return current().chooseColor(initial, parent);
}

void ModalHooks::help(const std::string& context)
{
    current().help(context);
}

void ModalHooks::openUrl(const std::string& address, QObject* receiver, std::function<void(bool opened)> done)
{
    // The answer goes to the receiver's thread, and nowhere once the receiver is gone.
    const QPointer<QObject> guard(receiver);
    current().openUrl(address, [guard, done = std::move(done)](bool opened) {
        // When the receiver is already gone, the answer is dropped without queuing anything.
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [guard, done, opened] {
                if (guard)
                    done(opened);
            });
    });
}

QAction* ModalHooks::popupMenu(QMenu& menu, const QPoint& at)
{
    return current().popupMenu(menu, at);
}

ModalHooks::Hooks ModalHooks::install(const Hooks& hooks)
{
    // Copied before any change, so restoring it undoes exactly this install, including the entries
    // it left alone.
    Hooks previous = current();
    if (hooks.runDialog)
        current().runDialog = hooks.runDialog;
    if (hooks.chooseFile)
        current().chooseFile = hooks.chooseFile;
    if (hooks.chooseColor)
        current().chooseColor = hooks.chooseColor;
    if (hooks.help)
        current().help = hooks.help;
    if (hooks.openUrl)
        current().openUrl = hooks.openUrl;
    if (hooks.popupMenu)
        current().popupMenu = hooks.popupMenu;
    return previous;
}

void ModalHooks::installMessageBoxes()
{
    UserPrompt::setHook([](const UserPrompt::Message& message) {
        QMessageBox box(iconOf(message.icon), QString::fromStdString(message.caption),
                        QString::fromStdString(message.text), buttonsOf(message.buttons));
        // This answer is preset as the default button, and it is returned whenever no clicked
        // button can be matched.
        const UserPrompt::Answer fallback = UserPrompt::defaultAnswer(message);
        box.setDefaultButton(buttonOf(fallback));
        if (!message.details.empty())
            box.setDetailedText(QString::fromStdString(message.details));
        // A negative result from an installed runDialog is taken as no answer.
        if (runDialog(box) < 0)
            return fallback;
        QAbstractButton* clicked = box.clickedButton();
        if (!clicked)
            return fallback;
        // Walks the answers from ok to no, relying on that enum order. For example, a Yes/No box
        // whose No button was clicked matches at no, because buttonOf(no) is QMessageBox::No and
        // box.button(No) is the clicked button. Answers the box lacks give a null button, which
        // never equals the non-null clicked one.
        for (int answer = int(UserPrompt::Answer::ok); answer <= int(UserPrompt::Answer::no); ++answer) {
            if (box.button(buttonOf(UserPrompt::Answer(answer))) == clicked)
                return UserPrompt::Answer(answer);
        }
        return fallback;
    });
}

ModalHooks::Scoped::~Scoped()
{
    // The saved table is put back whole, so entries installed after this Scoped are dropped as
    // well.
    current() = m_previous;
}

}  // namespace plat::ui

/*
 * Passes every event to QApplication::notify inside a try block, so a std::exception thrown by a
 * handler is caught here and does not leave the event loop. The user is then told of it: a warning
 * icon for an allocation failure, an error icon for any other exception. The report path is named
 * only when writing the report succeeded.
 */
#include "app/program/CQuavixApplication.h"

#include "app/core/AppStrings.h"
#include "app/core/CBugReport.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

#include <new>
#include <string>

namespace {

// Tells the user of an exception the handling of an event let escape, naming the report of it
// only once one was written.
void tellOfException(const char* what, plat::UserPrompt::Icon icon)
{
    plat::trace("CQuavixApplication::notify -- %s", what);
    const std::string text =
        CBugReport::WriteExceptionReport(what)
            ? plat::format(AppStrings::text(AppStrings::exceptionReport).c_str(), CBugReport::ReportPath().c_str())
            : plat::format("Quavix has generated an exception (%s). No report of it could be written.", what);
    plat::UserPrompt::ask({"Quavix", text, plat::UserPrompt::Buttons::ok, icon, std::nullopt});
}

}  // namespace

CQuavixApplication::CQuavixApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CQuavixApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc& error) {
        // Caught before std::exception, which std::bad_alloc derives from; in the other order this
        // handler would never be reached.
        tellOfException(error.what(), plat::UserPrompt::Icon::warning);
    } catch (const std::exception& error) {
        tellOfException(error.what(), plat::UserPrompt::Icon::error);
    }
    // Only reached after a caught exception; the event counts as not handled and the loop goes on.
    return false;
}

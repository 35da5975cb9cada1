// A program with the program's application object and message boxes, one of whose objects
// lets an exception escape the handling of an event. It writes what the user is told
// ("told: ..."), and once the message is answered, handles one more event ("went on") and
// ends by itself.

#include "app/core/CBugReport.h"
#include "app/program/CQuavixApplication.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <stdexcept>

// In a sanitizer build: the desktop bus library that the display connection brings keeps a
// buffer to the end, which is not the program's to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

const QEvent::Type kFault = QEvent::Type(QEvent::User);
const QEvent::Type kAfter = QEvent::Type(QEvent::User + 1);

class Handler : public QObject {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == kFault)
            throw std::runtime_error("the handler found the score inconsistent");
        if (event->type() == kAfter) {
            std::printf("went on\n");
            std::fflush(stdout);
            QCoreApplication::quit();
            return true;
        }
        return QObject::event(event);
    }
};

}  // namespace

// Arguments: the report's path and the run it names.
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    CBugReport::Install(argv[1]);
    CBugReport::SetRun(argv[2]);
    CQuavixApplication application(argc, argv);
    Handler handler;
    plat::ui::ModalHooks::installMessageBoxes();
    plat::UserPrompt::setHook([&handler, boxes = plat::UserPrompt::setHook({})](const plat::UserPrompt::Message& message) {
        std::printf("told: %s\n", message.text.c_str());
        std::fflush(stdout);
        const plat::UserPrompt::Answer answer = boxes(message);
        QCoreApplication::postEvent(&handler, new QEvent(kAfter));
        return answer;
    });
    QCoreApplication::postEvent(&handler, new QEvent(kFault));
    return application.exec();
}

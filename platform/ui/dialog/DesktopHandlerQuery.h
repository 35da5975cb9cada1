#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <functional>

class QUrl;

namespace plat::ui {

// Asks the desktop whether it has a program for a web address, without waiting for the answer:
// the desktop's opener starts (and so "succeeds") whether or not anything can show the page,
// so the browser named in the environment, else the desktop's default handler of the address's
// scheme, is looked for first. The handler's query runs as a process of its own, watched from
// the event loop of the thread that asked; a desktop that does not answer within kAnswerMs is
// left to the opener, as is one that cannot be asked.
class DesktopHandlerQuery : public QObject {
public:
    using Answer = std::function<void(bool hasHandler)>;
    static constexpr int kAnswerMs = 3000;

    // Calls answer once: at once when the environment decides, else from the event loop when
    // the desktop answers or the time is up. A query still under way when the application object
    // goes ends with it, unanswered.
    static void ask(const QUrl& url, Answer answer);

private:
    DesktopHandlerQuery(const QString& query, const QString& scheme, Answer answer);
    ~DesktopHandlerQuery() override;

    void Reply(bool hasHandler);

    QProcess m_process;
    QTimer m_timer;
    Answer m_answer;
};

}  // namespace plat::ui

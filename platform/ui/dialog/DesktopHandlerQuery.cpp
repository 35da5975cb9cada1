/*
 * Decides whether some program can open a web address, then calls the answer exactly once.
 * Schemeless and file addresses answer true at once, as does a browser found through
 * DEFAULT_BROWSER or BROWSER, or a missing xdg-mime or application object. Otherwise an xdg-mime
 * process is started, parented to the application object, and its exit, its failure to start or a
 * single-shot timer each lead to Reply. Reply answers only on the first call, then deletes the
 * object, waiting for a still-running process to end first. The destructor disconnects the process
 * before killing it, so a query cut short there is never answered.
 */
#include "platform/ui/dialog/DesktopHandlerQuery.h"

#include "platform/core/Trace.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QUrl>

namespace plat::ui {

void DesktopHandlerQuery::ask(const QUrl& url, Answer answer)
{
    // Lowercased so that "FILE:" and "file:" take the same path, and so that the MIME type asked
    // for below is always lowercase.
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("file")) {
        answer(true);
        return;
    }
    for (const char* variable : {"DEFAULT_BROWSER", "BROWSER"}) {
        const QString named = qEnvironmentVariable(variable);
        // Each variable may hold a colon-separated list, so "a::b" yields "a" and "b"; an entry
        // such as "firefox --new-window" counts when its first word is an executable on the path.
        for (const QString& entry : named.split(u':', Qt::SkipEmptyParts)) {
            const QString program = entry.trimmed().section(u' ', 0, 0);
            if (!program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty()) {
                answer(true);
                return;
            }
        }
    }
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty() || !QCoreApplication::instance()) {
        answer(true);
        return;
    }
    // The application object owns the query until it has answered.
    new DesktopHandlerQuery(query, scheme, std::move(answer));
}

DesktopHandlerQuery::DesktopHandlerQuery(const QString& query, const QString& scheme, Answer answer)
    : QObject(QCoreApplication::instance()), m_answer(std::move(answer))
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&m_process, &QProcess::finished, this, [this](int, QProcess::ExitStatus status) {
        // xdg-mime prints the handler's desktop entry, so empty output after a normal exit means
        // no handler; a crash is reported here as CrashExit and also counts as none.
        Reply(status == QProcess::NormalExit && !m_process.readAllStandardOutput().trimmed().isEmpty());
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Reply(true);
    });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this, query, scheme] {
        trace("no answer from %s about %s", qPrintable(query), qPrintable(scheme));
        Reply(true);
    });
    m_timer.start(kAnswerMs);
    m_process.start(query, {QStringLiteral("query"), QStringLiteral("default"), "x-scheme-handler/" + scheme});
}

DesktopHandlerQuery::~DesktopHandlerQuery()
{
    // Ending with the program: the query is stopped and nobody is answered.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kAnswerMs);
    }
}

void DesktopHandlerQuery::Reply(bool hasHandler)
{
    // The first of finished, error and timeout wins; later calls return here.
    if (!m_answer)
        return;
    m_timer.stop();
    const Answer answer = std::move(m_answer);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly to keep the
    // guard above reliable.
    m_answer = nullptr;
    // A desktop that did not answer in time is not waited for: the query goes once it has ended.
    if (m_process.state() != QProcess::NotRunning) {
        connect(&m_process, &QProcess::finished, this, &QObject::deleteLater);
        m_process.kill();
    } else {
        deleteLater();
    }
    // Called last, while deletion is only scheduled, so the object is still alive during the
    // callback.
    answer(hasHandler);
}

}  // namespace plat::ui

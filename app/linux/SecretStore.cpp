/*
 * Turns the asynchronous QtKeychain jobs into blocking calls that read, write or remove one
 * secret. Each method creates a job under the application's name, sets its key and hands it to
 * Run, which starts it and spins a local event loop until the job finishes or the time is up. The
 * JobOutcome that comes back is then mapped to a result, with Explain wording the failures. The
 * jobs are children of the application object, so that object must exist before any call.
 */
#include "app/linux/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace morvex {
namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Starts with NoError, so `error` means something only once `finished` is true; a time-out leaves
// both at their initial values.
struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString secret;
};

// Starts `job` and waits for it in a local event loop, at most `timeout`. The job belongs to the
// application object and deletes itself when it finishes, so what it found is copied out then.
// After a time-out it is left running, since the keyring library may still call back into it.
JobOutcome Run(QKeychain::Job* job, std::chrono::milliseconds timeout,
               const std::function<QString(QKeychain::Job&)>& takeSecret = {}) {
    JobOutcome outcome;
    // Never fall back to a plain file when no keyring answers.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    QEventLoop loop;
    // The loop is the connection's context object: when it is destroyed on return, the connection
    // goes too, so a job that finishes after a time-out cannot write into the dead `outcome`.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        outcome.finished = true;
        outcome.error = done->error();
        outcome.errorText = done->errorString();
        if (takeSecret && done->error() == QKeychain::NoError) {
            outcome.secret = takeSecret(*done);
        }
        loop.quit();
    });
    // On a time-out only the loop ends, and `finished` stays false, which is how the callers
    // recognise it.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    // Timers and posted events still run in this loop, so other code on this thread can be entered
    // before Run returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

std::string Explain(const JobOutcome& outcome, std::chrono::milliseconds timeout) {
    if (!outcome.finished) {
        return "The desktop keyring did not answer within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
               " seconds.";
    }
    std::string text = "The desktop keyring (Secret Service) could not be used";
    if (!outcome.errorText.isEmpty()) {
        text += ": " + outcome.errorText.toStdString();
    }
    if (!text.ends_with('.')) {
        text += '.';
    }
    return text;
}

} // namespace

SecretStore::SecretStore(std::string_view application) : m_application(ToQString(application)) {}

SecretStore::ReadResult SecretStore::Read(std::string_view key, std::string& secret,
                                          std::string& error) const {
    secret.clear();
    auto* job = new QKeychain::ReadPasswordJob(m_application, QCoreApplication::instance());
    job->setKey(ToQString(key));
    const JobOutcome outcome = Run(job, kTimeout, [](QKeychain::Job& done) {
        return static_cast<QKeychain::ReadPasswordJob&>(done).textData();
    });
    // Without the test of `finished`, a time-out would pass as an empty secret that was found,
    // since the error is still NoError then.
    if (outcome.finished && outcome.error == QKeychain::NoError) {
        secret = outcome.secret.toStdString();
        return ReadResult::Found;
    }
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound) {
        return ReadResult::NotFound;
    }
    error = Explain(outcome, kTimeout);
    return ReadResult::Failed;
}

bool SecretStore::Write(std::string_view key, std::string_view secret, std::string& error) const {
    auto* job = new QKeychain::WritePasswordJob(m_application, QCoreApplication::instance());
    job->setKey(ToQString(key));
    job->setTextData(ToQString(secret));
    const JobOutcome outcome = Run(job, kTimeout);
    if (outcome.finished && outcome.error == QKeychain::NoError) {
        return true;
    }
    error = Explain(outcome, kTimeout);
    return false;
}

bool SecretStore::Remove(std::string_view key, std::string& error) const {
    auto* job = new QKeychain::DeletePasswordJob(m_application, QCoreApplication::instance());
    job->setKey(ToQString(key));
    const JobOutcome outcome = Run(job, kTimeout);
    // A time-out must not count as removed, so `finished` is required for both accepted results.
    if (outcome.finished &&
        (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound)) {
        return true;
    }
    error = Explain(outcome, kTimeout);
    return false;
}

} // namespace morvex

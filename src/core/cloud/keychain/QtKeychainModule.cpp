// The keychain, in a module of its own (see core/cloud/KeychainModule.h).
#include <qt6keychain/keychain.h>

#include <QObject>
#include <QtPlugin>

#include "core/cloud/KeychainModule.h"

namespace {

// The job is allocated here and nobody keeps it: with auto-delete on, it frees itself once it has
// finished. It is returned unstarted, so a caller can still add to it.
template<class Job>
Job *newJob(const QString &service, const QString &key)
{
    auto *job = new Job(service);
    job->setAutoDelete(true);
    // QtKeychain may otherwise fall back to a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Answers when the job ends; the connection goes with `context`, so an
// asker that is gone hears nothing.
void answerWhenDone(QKeychain::Job *job, QObject *context, KeychainModule::Answered answered)
{
    // Connected before start(), so that the end of the job cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, context, [answered = std::move(answered)](QKeychain::Job *done) {
        KeychainModule::Answer answer;
        switch (done->error()) {
        case QKeychain::NoError:
            answer.outcome = KeychainModule::Answer::Outcome::Done;
            // Only a read job carries text. For a write or a delete the cast gives null and the
            // answer's text stays as it was constructed.
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                answer.text = read->textData();
            break;
        case QKeychain::EntryNotFound:
            answer.outcome = KeychainModule::Answer::Outcome::NotFound;
            break;
        // Every other error, such as denied access or no keychain service, becomes one outcome,
        // with the reason only in the text.
        default:
            answer.outcome = KeychainModule::Answer::Outcome::Failed;
            answer.errorText = done->errorString();
            break;
        }
        answered(answer);
    });
    job->start();
}

// Holds no state: each call makes its own job, so calls do not wait for one another here.
class QtKeychainModule final : public QObject, public KeychainModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KOLVANE_KEYCHAIN_MODULE_IID)
    Q_INTERFACES(KeychainModule)
public:
    void read(const QString &service, const QString &key, QObject *context, Answered answered) override
    {
        answerWhenDone(newJob<QKeychain::ReadPasswordJob>(service, key), context, std::move(answered));
    }

    void write(const QString &service, const QString &key, const QString &text, QObject *context, Answered answered) override
    {
        auto *job = newJob<QKeychain::WritePasswordJob>(service, key);
        // The text has to be set first, because answerWhenDone starts the job.
        job->setTextData(text);
        answerWhenDone(job, context, std::move(answered));
    }

    void remove(const QString &service, const QString &key, QObject *context, Answered answered) override
    {
        answerWhenDone(newJob<QKeychain::DeletePasswordJob>(service, key), context, std::move(answered));
    }
};

} // namespace

#include "QtKeychainModule.moc"

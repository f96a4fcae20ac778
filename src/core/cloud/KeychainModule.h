#pragma once

#include <functional>

#include <QObject>
#include <QString>

// The operating system's keychain, through a module of its own
// (kolvane_keychain, built beside the program) loaded at its first use: the
// keychain library and what it brings (on Linux, D-Bus and its helpers) would
// otherwise cost every start, while a start with no stored session never
// needs it.
class KeychainModule {
public:
    struct Answer {
        enum class Outcome {
            Done,
            NotFound, // no such entry
            Failed,   // the keychain could not be used
        };
        Outcome outcome = Outcome::Failed;
        QString text;      // what a read found
        QString errorText; // why, when it failed
    };
    using Answered = std::function<void(const Answer &)>;

    virtual ~KeychainModule() = default;

    // Each answers once, on the thread that asked, unless `context` is gone
    // by then. Never falls back to a clear-text file.
    virtual void read(const QString &service, const QString &key, QObject *context, Answered answered) = 0;
    virtual void write(const QString &service, const QString &key, const QString &text, QObject *context, Answered answered) = 0;
    virtual void remove(const QString &service, const QString &key, QObject *context, Answered answered) = 0;

    // The loaded module, or nullptr with the reason in *error. Thread-safe;
    // looked for beside the program and in Qt's library paths.
    static KeychainModule *load(QString *error = nullptr);
};

#define KOLVANE_KEYCHAIN_MODULE_IID "np.kolvane.KeychainModule/1"
Q_DECLARE_INTERFACE(KeychainModule, KOLVANE_KEYCHAIN_MODULE_IID)

/*
 * Carries out Keyring reads, writes and removals as QtKeychain jobs and waits for each one's
 * answer. Each of the three calls builds a job for the service name and passes it to Run. Run sets
 * the key, starts the job, and spins a local event loop until either the job's finished signal or
 * the deadline timer quits it. A missed deadline sets givenUp_, after which Usable turns every
 * later call away with kUnavailable.
 */
#include "account/gui/secret_service_keyring.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace orvane {

namespace {

// What a finished job said.
struct Outcome {
  // This stays false when the deadline timer quits the loop first, which is how Run tells a
  // timeout from an answer.
  bool finished = false;
  QKeychain::Error error = QKeychain::OtherError;
  QByteArray data;
};

}  // namespace

bool SecretServiceKeyring::Usable() const {
  return !givenUp_ && QCoreApplication::instance() != nullptr;
}

Keyring::Answer SecretServiceKeyring::Run(QKeychain::Job* job, std::string_view name,
                                          std::string* secret) {
  job->setAutoDelete(true);
  // The length is passed explicitly because a string_view need not end in a null character.
  job->setKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  Outcome outcome;
  QEventLoop loop;
  // The loop is the context: once it is gone, a late answer reaches nothing.
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* done) {
    outcome.finished = true;
    outcome.error = done->error();
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
      outcome.data = read->binaryData();
    }
    loop.quit();
  });
  QTimer::singleShot(deadline_, &loop, &QEventLoop::quit);
  job->start();
  // User input is held back while the call waits, but timers and the job's own signals are still
  // delivered.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!outcome.finished) {
    givenUp_ = true;
    return Answer::kUnavailable;
  }
  switch (outcome.error) {
    case QKeychain::NoError:
      // Write and Remove pass no secret pointer, so only Read copies the data. It is copied byte
      // for byte, including any zero bytes.
      if (secret != nullptr) secret->assign(outcome.data.constData(), outcome.data.size());
      return Answer::kDone;
    case QKeychain::EntryNotFound:
      return Answer::kNotFound;
    // Every error other than a missing entry is reported as kUnavailable, but only a timeout sets
    // givenUp_.
    default:
      return Answer::kUnavailable;
  }
}

Keyring::Answer SecretServiceKeyring::Read(std::string_view name, std::string& secret) {
  if (!Usable()) return Answer::kUnavailable;
  return Run(new QKeychain::ReadPasswordJob(kServiceName), name, &secret);
}

Keyring::Answer SecretServiceKeyring::Write(std::string_view name, std::string_view secret) {
  if (!Usable()) return Answer::kUnavailable;
  auto* job = new QKeychain::WritePasswordJob(kServiceName);
  job->setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
  return Run(job, name);
}

Keyring::Answer SecretServiceKeyring::Remove(std::string_view name) {
  if (!Usable()) return Answer::kUnavailable;
  return Run(new QKeychain::DeletePasswordJob(kServiceName), name);
}

}  // namespace orvane

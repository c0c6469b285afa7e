#pragma once

#include <QObject>
#include <QThread>
#include <functional>

#include "base/window_messages.h"

namespace orvane::test {

// Delivers the poller thread's messages on the window thread, as the main window does: Send blocks
// until the handler ran there, Post queues the message.
class WindowThreadLink : public QObject, public IMainWindowLink {
 public:
  std::function<intptr_t(uint32_t, uintptr_t, intptr_t)> handle;

  intptr_t Send(uint32_t code, uintptr_t w, intptr_t l) override {
    if (QThread::currentThread() == thread()) return handle(code, w, l);
    intptr_t result = 0;
    QMetaObject::invokeMethod(
        this, [&] { result = handle(code, w, l); }, Qt::BlockingQueuedConnection);
    return result;
  }
  void Post(uint32_t code, uintptr_t w, intptr_t l) override {
    QMetaObject::invokeMethod(
        this, [this, code, w, l] { handle(code, w, l); }, Qt::QueuedConnection);
  }
};

}  // namespace orvane::test

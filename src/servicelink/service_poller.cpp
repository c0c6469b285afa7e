/*
 * Runs the panel's only exchange with the local service on a worker thread. Start spawns the
 * thread and waits until it sets started_. Run then alternates sleeps of 100-ms ticks, counted
 * down in waitTicks_, with PollOnce, which reopens the session when needed, asks the poll planner
 * for the next request, executes it and hands the reply to Dispatch for the status tracker, the
 * preview composer or a registered text handler. Stop sets stopFlag_, wakes sleeps through the
 * stop source and closes the socket, then waits for ended_. mutex_ and stateChanged_ carry
 * started_, ended_, the motion viewer and the handlers between the caller threads and the worker.
 */
#include "servicelink/service_poller.h"

#include <cctype>
#include <chrono>
#include <system_error>

#include "servicelink/motion_poll_period.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"

namespace orvane {

namespace {

// One tick of the worker's sleep; waitTicks_ counts these, so a wait of 5 is about 500 ms.
constexpr std::chrono::milliseconds kTick{100};
// After a failed open the worker waits 5 ticks (about 500 ms) before retrying, unless Enqueue
// zeroes the count first.
constexpr int kRetryTicks = 5;
// Upper bound of Stop's wait for the worker to end.
constexpr std::chrono::milliseconds kStopWait{5000};

// The cast through unsigned char keeps toupper defined for bytes above 0x7F; upper-casing makes
// 'x' and 'X' register the same handler.
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

ServicePoller::ServicePoller(StatusTracker& status, PreviewComposer* composer, uint16_t port,
                             Clock& clock)
    : status_(status), composer_(composer), session_(port), clock_(clock) {}

ServicePoller::~ServicePoller() {
  // If Stop times out, the join below blocks until Run ends by itself, so members are not
  // destroyed while the worker still uses them.
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool ServicePoller::Start(std::string* error) {
  // A thread left over from a stop that timed out has been told to end; wait for it.
  if (thread_.joinable()) thread_.join();
  stopFlag_ = false;
  // A stop_source cannot be reset once stop was requested, so each Start gets a fresh one.
  stopSource_ = std::stop_source();
  {
    std::lock_guard lock(mutex_);
    ended_ = false;
    started_ = false;
  }
  try {
    thread_ = std::thread([this, wake = stopSource_.get_token()] {
      // Commands queued before the worker begins are dropped here; Start only returns after this,
      // so later Enqueue calls are kept.
      queue_.Clear();
      {
        std::lock_guard lock(mutex_);
        started_ = true;
      }
      stateChanged_.notify_all();
      Run(wake);
    });
  } catch (const std::system_error& e) {
    std::lock_guard lock(mutex_);
    ended_ = true;
    if (error) *error = e.what();
    return false;
  }
  std::unique_lock lock(mutex_);
  stateChanged_.wait(lock, [&] { return started_; });
  return true;
}

bool ServicePoller::IsRunning() const {
  std::lock_guard lock(mutex_);
  return !ended_;
}

bool ServicePoller::Stop(const std::function<void()>& pumpMessages) {
  // Nothing to stop before the first Start or after a successful join.
  if (!thread_.joinable()) return true;
  stopFlag_ = true;
  stopSource_.request_stop();
  // The abortive close breaks a blocked send or receive, so the worker reaches its stopFlag_ check
  // without waiting for the service.
  session_.Close();
  if (pumpMessages) pumpMessages();
  JoinIfEnded(kStopWait, pumpMessages);
  // True only when JoinIfEnded saw ended_ and joined; otherwise the thread stays joinable for the
  // next Start or the destructor.
  return !thread_.joinable();
}

void ServicePoller::JoinIfEnded(std::chrono::milliseconds wait,
                                const std::function<void()>& pumpMessages) {
  using namespace std::chrono;
  const auto deadline = clock_.Now() + wait;
  std::unique_lock lock(mutex_);
  while (!ended_ && clock_.Now() < deadline) {
    // Short waits so that pending messages keep being served while waiting, and so that the
    // deadline is read again from a clock that may not be the machine's.
    const milliseconds step = pumpMessages ? 10ms : 100ms;
    // Never waits past the deadline: with 30 ms left and a pump, it waits 10 ms; with 40 ms left
    // and no pump, 40 ms.
    stateChanged_.wait_for(lock, std::min<nanoseconds>(step, deadline - clock_.Now()));
    if (pumpMessages && !ended_) {
      // mutex_ is released while pumping so the worker can take it to set ended_.
      lock.unlock();
      pumpMessages();
      lock.lock();
    }
  }
  bool ended = ended_;
  lock.unlock();
  if (ended) thread_.join();
}

void ServicePoller::Enqueue(std::string command) {
  queue_.Push(std::move(command));
  // Zeroing ends the worker's tick loop at its next check, so the command goes out within one tick
  // instead of after the planned wait.
  waitTicks_ = 0;
}

void ServicePoller::SetMotionViewer(std::shared_ptr<MotionPollPeriod> viewer) {
  std::lock_guard lock(mutex_);
  motion_ = std::move(viewer);
}

void ServicePoller::SetTextReplyHandler(char code, TextReplyHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[Upper(code)] = std::move(handler);
}

// The shared_ptr copied into motion keeps the raw pointer in PollInputs valid even if
// SetMotionViewer replaces the viewer meanwhile.
PollInputs ServicePoller::Inputs(std::shared_ptr<MotionPollPeriod>& motion) {
  {
    std::lock_guard lock(mutex_);
    motion = motion_;
  }
  return PollInputs{queue_, status_, composer_ ? composer_->ActiveOrNone() : nullptr, motion.get()};
}

int64_t ServicePoller::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(clock_.Now().time_since_epoch()).count();
}

void ServicePoller::Run(std::stop_token wake) {
  status_.ReportServiceWindow();
  statusSeen_ = false;
  state_.ResetSession();
  waitTicks_ = 0;
  while (true) {
    bool stop = false;
    // Each pass checks stopFlag_, takes one tick off and sleeps one tick; waitTicks_ of 3 gives up
    // to three 100-ms sleeps before the next poll.
    while (!(stop = stopFlag_)) {
      int ticks = waitTicks_;
      if (ticks <= 0) break;
      // Enqueue may have zeroed the count meanwhile; then no tick is taken off.
      waitTicks_.compare_exchange_strong(ticks, ticks - 1);
      // The sleep returns early when Stop requests the token.
      clock_.SleepUntil(clock_.Now() + kTick, wake);
    }
    if (stop) break;
    PollOnce();
  }
  // ended_ is set only after the disconnect, under mutex_, and the notify wakes JoinIfEnded.
  session_.Disconnect();
  std::lock_guard lock(mutex_);
  ended_ = true;
  stateChanged_.notify_all();
}

void ServicePoller::PollOnce() {
  // Opens only when not connected; a failed open disconnects, rechecks the service window and
  // schedules a retry.
  if (!session_.IsConnected() && !session_.Open()) {
    session_.Disconnect();
    status_.CheckServiceWindow();
    waitTicks_ = kRetryTicks;
    // Only when the service is gone are the session state, status-seen flag and queued commands
    // dropped; otherwise they wait for the retry.
    if (!status_.ServicePresent()) {
      statusSeen_ = false;
      state_.ResetSession();
      queue_.Clear();
    }
    return;
  }
  state_.visible = visible_;
  std::shared_ptr<MotionPollPeriod> motion;
  PollRequest request = ChooseRequest(state_, Inputs(motion), NowMs());
  // The picture time is stamped before sending, for texts beginning "S " or "V " and for
  // picture-type requests.
  if ((request.text.size() >= 2 &&
       (request.text.starts_with("S ") || request.text.starts_with("V "))) ||
      request.type == kRequestPicture) {
    state_.lastPictureTime = NowMs();
  }

  std::string reply;
  // type is in and out: the request type goes in and the reply's type byte comes back.
  uint8_t type = request.type;
  bool ok = session_.Execute(request.text, reply, type);
  if (ok) {
    Dispatch(request.text, type, reply);
    state_.firstPoll = false;
  } else {
    session_.Disconnect();
    // A failure on the first exchange of a session is retried at once; later failures wait
    // NextWait.
    if (state_.firstPoll) {
      state_.firstPoll = false;
      waitTicks_ = 0;
      return;
    }
  }
  waitTicks_ = NextWait(state_, Inputs(motion), NowMs());
  // A command queued while the wait was computed must not wait for it.
  if (!queue_.Empty()) waitTicks_ = 0;
}

void ServicePoller::Dispatch(const std::string& sent, uint8_t type, const std::string& reply) {
  // Fetched for each reply because ActiveOrNone may give null; every composer case checks it.
  PreviewComposer* composer = composer_ ? composer_->ActiveOrNone() : nullptr;
  switch (ClassifyReply(type)) {
    case ReplyKind::kCameraList:
      status_.SetCameraList(reply);
      break;
    case ReplyKind::kPicturePart:
    case ReplyKind::kPictureLast:
      if (composer) composer->PictureReply(reply, type);
      break;
    case ReplyKind::kMotion:
      status_.SetMotionRecord(reply);
      break;
    case ReplyKind::kRefusal:
      if (composer && IsPreviewCommand(sent)) composer->Refusal(reply);
      break;
    case ReplyKind::kRecordings:
      status_.SetRecordingsList(reply);
      break;
    case ReplyKind::kPlayback:
      if (composer) composer->PlaybackDescription(reply);
      break;
    case ReplyKind::kText:
      // A text reply that SplitTextReply cannot split is dropped.
      if (auto text = SplitTextReply(reply)) TextReply(*text);
      break;
  }
}

void ServicePoller::TextReply(const orvane::TextReply& reply) {
  const std::string& argument = reply.argument;
  switch (reply.code) {
    case TextReplyCode::kStatus:
      // statusSeen_ is passed by reference so the first status reply of a session can set it.
      status_.ApplyStatusReply(argument, statusSeen_);
      break;
    case TextReplyCode::kPendingMessage:
      PendingMessage(argument);
      break;
    case TextReplyCode::kViewerPassword:
      // Only the exact argument "1" counts as accepted.
      status_.ReportAccountResult(argument == "1");
      break;
    case TextReplyCode::kVideoInputs:
      status_.SetVideoInputs(argument);
      break;
    case TextReplyCode::kSlotMap:
      status_.SetSlotMap(argument);
      break;
    case TextReplyCode::kSchedulerState:
      status_.SetSchedulerState(argument);
      break;
    case TextReplyCode::kDeviceSettings:
      status_.SetDeviceSettings(argument);
      break;
    case TextReplyCode::kRecordingChanged:
      status_.ReportRecordingChanged();
      break;
    case TextReplyCode::kCameraTest:
    case TextReplyCode::kExport: {
      // The handler is copied under the lock and called after releasing it, so it may call
      // SetTextReplyHandler without deadlock.
      TextReplyHandler handler;
      {
        std::lock_guard lock(mutex_);
        // The code's value is the lookup key, so it must equal the uppercase letter given to
        // SetTextReplyHandler.
        auto it = handlers_.find(static_cast<char>(reply.code));
        if (it != handlers_.end()) handler = it->second;
      }
      if (handler) handler(argument);
      break;
    }
  }
}

void ServicePoller::PendingMessage(std::string_view argument) {
  orvane::PendingMessage message = ParsePendingMessage(argument);
  switch (message.kind) {
    case PendingMessage::Kind::kRegistered:
      // A successful registration returns here and shows no text, unlike a failed one, which falls
      // through.
      if (message.gateId) status_.SetGateId(*message.gateId);
      status_.ReportRegistration(true);
      return;
    case PendingMessage::Kind::kRegistrationFailed:
      status_.ReportRegistration(false);
      break;
    case PendingMessage::Kind::kText:
      break;
  }
  // An empty text shows nothing; message.popup decides between popup and notice.
  if (message.text.empty()) return;
  if (message.popup) {
    status_.SetPopupText(message.text);
  } else {
    status_.SetNoticeText(message.text);
  }
}

}  // namespace orvane

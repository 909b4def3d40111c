#include "eng/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "eng/log.h"
#include "eng/main_queue.h"

namespace eng {

// Shared with every answer waiting in the main queue, so an answer can still be
// delivered (or dropped) after the client that fetched it has been destroyed.
struct HttpClient::Shared {
    // Raised when a request is accepted, lowered when its Delivery is destroyed or the client's
    // destructor discards it. pending() reads this, so it still counts answers that were fetched
    // but not yet run.
    std::atomic<std::size_t> undelivered{0};
    HttpClient* client = nullptr;  // main thread only; null once the client is gone
};

namespace {

using Clock = std::chrono::steady_clock;

double gOverrideConnect = 0;  // main thread only (read in send())
double gOverrideRead = 0;
std::atomic<bool> gHoldAnswers{false};  // read by the worker when an answer is ready

// A function-local static, so nothing is built before the first call and the slot can be emptied
// and filled again by destroyInstance() and getInstance().
std::unique_ptr<HttpClient>& instanceSlot() {
    // The main queue's own statics must outlive the client: the worker posts into the
    // queue until the client's destructor has joined it, also at process exit.
    (void)MainQueue::pending();
    static std::unique_ptr<HttpClient> slot;
    return slot;
}

// Seconds to curl's milliseconds, rounded up: 0.0004 s gives 1, not 0. That matters because curl
// takes a connect time-out of 0 as "use the default", not as "no time".
long toMillis(double seconds) {
    if (seconds <= 0) return 0;
    double ms = std::ceil(seconds * 1000.0);
    return ms < 1 ? 1 : static_cast<long>(ms);
}

std::size_t onData(char* ptr, std::size_t size, std::size_t count, void* user);

}  // namespace

// Everything one transfer needs, copied from the request so the worker can work without reading
// it. It stays at one heap address from enqueue() until finish() or the client's destructor
// deletes it, because curl keeps raw pointers to its body, error buffer and the object itself.
struct HttpClient::Transfer {
    HttpRequest* request = nullptr;  // one reference taken by send(); the worker never touches it
    std::string url;
    std::string body;
    bool post = false;
    bool follow = false;
    double connectTimeout = 0;
    double readTimeout = 0;
    std::size_t maxBytes = 0;
    bool immediate = false;  // starts at once, ahead of the queue and beyond the limit

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::vector<char> data;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Set by onData() so that run() can report the size limit instead of curl's general write
    // error.
    bool tooLarge = false;

    // Start of the transfer, and the last moment its byte counts changed or it was first seen
    // connected. run() measures the connect phase from the first and silence from the second.
    Clock::time_point started;
    Clock::time_point lastActivity;
    // Byte totals at the worker's previous look; a difference from curl's current totals counts as
    // activity.
    curl_off_t seenUp = 0;
    curl_off_t seenDown = 0;
    bool connected = false;
};

namespace {
// Collects the body as curl delivers it. The check comes before the insert, so data never grows
// past maxBytes: with a limit of 100 and 90 bytes held, a block of 10 is accepted and one of 11
// ends the transfer.
std::size_t onData(char* ptr, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<HttpClient::Transfer*>(user);
    std::size_t n = size * count;
    if (t->data.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // anything but n aborts the transfer
    }
    t->data.insert(t->data.end(), ptr, ptr + n);
    return n;
}

// One answer in the main queue. Whether it runs or is dropped unrun (MainQueue::clear in
// a test teardown), it stops counting as pending when it goes.
struct Delivery {
    std::shared_ptr<HttpClient::Shared> shared;
    std::unique_ptr<HttpResponse> response;
    // Needs shared to be set, which post() does right after creating the object. The count lives
    // in Shared, so this works even when the client has already gone.
    ~Delivery() { --shared->undelivered; }
};
}  // namespace

// --- HttpRequest, HttpResponse ---

void HttpRequest::setOwner(std::weak_ptr<void> lifetime) {
    hasOwner_ = guardsAnObject(lifetime);
    owner_ = std::move(lifetime);
}

// Takes over a reference the caller already holds; it does not retain. The destructor gives that
// reference back, so every response built needs one retain() made beforehand.
HttpResponse::HttpResponse(HttpRequest* request) : request_(request) {}

HttpResponse::~HttpResponse() {
    if (request_) request_->release();
}

// --- HttpClient ---

HttpClient* HttpClient::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new HttpClient());
    return slot.get();
}

void HttpClient::destroyInstance() { instanceSlot().reset(); }

bool HttpClient::hasInstance() { return instanceSlot() != nullptr; }

// Replaces the time-outs of requests sent from now on; transfers already queued keep theirs. Zero
// or a negative value switches that override off.
void HttpClient::overrideTimeouts(double connectSeconds, double readSeconds) {
    gOverrideConnect = connectSeconds > 0 ? connectSeconds : 0;
    gOverrideRead = readSeconds > 0 ? readSeconds : 0;
}

void HttpClient::holdAnswers(bool hold) {
    gHoldAnswers = hold;
    // The hasInstance() test keeps this from creating a client, and its thread, just to release
    // nothing.
    if (!hold && hasInstance()) getInstance()->releaseHeldAnswers();
}

bool HttpClient::answersHeld() { return gHoldAnswers; }

// Posts the held answers in the order they were held and returns how many there were. The hold
// flag is left alone, so while it is set later answers are held again.
std::size_t HttpClient::releaseHeldAnswers() {
    std::vector<std::function<void()>> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out under the lock and posted after it, so mutex_ is not held while calling into
        // the main queue.
        released.swap(held_);
    }
    for (auto& delivery : released) MainQueue::post(std::move(delivery));
    return released.size();
}

HttpClient::HttpClient() : shared_(std::make_shared<Shared>()) {
    static std::once_flag curlReady;
    // Once per process, not per client: a client may be destroyed and created again.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    shared_->client = this;
    multi_ = curl_multi_init();
    // Started last, because run() uses multi_ at once.
    worker_ = std::thread([this] { run(); });
}

// Stops the worker first and then discards what is left: transfers still queued or active get no
// answer and their callbacks do not run. Each gives back the reference and the pending count that
// enqueue() took.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    auto* multi = static_cast<CURLM*>(multi_);
    // The worker may be sleeping in curl_multi_poll for up to a second; this makes it return and
    // see stopping_ straight away.
    if (multi) curl_multi_wakeup(multi);
    if (worker_.joinable()) worker_.join();

    // The worker has stopped: what it still held is freed here, on the main thread,
    // since releasing a request destroys its callback.
    for (Transfer* t : active_) {
        // Easy handles must leave the multi handle before they are cleaned up, and the multi
        // handle itself goes last.
        if (multi) curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
        t->request->release();
        --shared_->undelivered;
        delete t;
    }
    active_.clear();
    for (Transfer* t : queued_) {
        t->request->release();
        --shared_->undelivered;
        delete t;
    }
    queued_.clear();
    // Held answers go unrun; their deliveries free the requests here, on the main thread.
    held_.clear();
    if (multi) curl_multi_cleanup(multi);
    // Answers already in the main queue can still run after this; their callbacks then receive a
    // null client.
    shared_->client = nullptr;
}

// Zero becomes 1, since otherwise no ordinary request would ever start. Lowering the limit stops
// nothing that is running; it only delays the next starts.
void HttpClient::setMaxParallel(std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxParallel_ = n ? n : 1;
}

void HttpClient::send(HttpRequest* request) { enqueue(request, false); }

void HttpClient::sendImmediate(HttpRequest* request) { enqueue(request, true); }

void HttpClient::enqueue(HttpRequest* request, bool immediate) {
    if (!request) return;
    // Missing time-outs are filled in on the request itself: one with connect 0 and read 20 gets
    // the client's connect default and keeps 20. The global overrides further down change only the
    // Transfer's copy.
    if (request->connectTimeout() <= 0 || request->readTimeout() <= 0) {
        request->setTimeouts(request->connectTimeout() > 0 ? request->connectTimeout() : connectTimeout_,
                             request->readTimeout() > 0 ? request->readTimeout() : readTimeout_);
    }
    // This reference travels with the Transfer and is handed to the HttpResponse in finish().
    request->retain();

    auto* t = new Transfer();
    t->request = request;
    t->url = request->url();
    t->post = request->requestType() == HttpRequest::Type::POST;
    if (t->post) t->body = request->requestData();
    t->follow = request->followRedirects();
    t->connectTimeout = gOverrideConnect > 0 ? gOverrideConnect : request->connectTimeout();
    t->readTimeout = gOverrideRead > 0 ? gOverrideRead : request->readTimeout();
    t->maxBytes = maxResponseBytes_;
    t->immediate = immediate;

    // Counted before the worker can see the transfer. Counting afterwards would let a fast answer
    // lower the unsigned counter first and wrap it.
    ++shared_->undelivered;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Immediate requests stand at the front, in the order they came.
        auto at = queued_.end();
        if (immediate) {
            // With I1, I2, N1 waiting, a new immediate request goes in front of N1. run() relies
            // on this order, as it looks only at the front of the queue.
            at = queued_.begin();
            while (at != queued_.end() && (*at)->immediate) ++at;
        }
        queued_.insert(at, t);
        ++inFlight_;
    }
    // Without this an idle worker could notice the request up to a second late.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// Answers without any transfer, but along the same path: the callback is not run from here, it
// comes through the queue, and the owner check and the hold apply. inFlight() is not affected.
void HttpClient::answerWithFailure(HttpRequest* request, const std::string& error) {
    if (!request) return;
    request->retain();
    ++shared_->undelivered;
    auto response = std::make_unique<HttpResponse>(request);
    response->setErrorText(error);
    post(std::move(response));
}

std::size_t HttpClient::pending() const { return shared_->undelivered.load(); }

std::size_t HttpClient::inFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_;
}

// Blocks until no transfer is queued or running, or returns false once the time is up. Zero or a
// negative time only checks. True does not mean the callbacks have run: the answers may still be
// waiting in the main queue or be held.
bool HttpClient::waitForIdle(double timeoutSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto limit = std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0);
    return idle_.wait_for(lock, limit, [this] { return inFlight_ == 0; });
}

void HttpClient::post(std::unique_ptr<HttpResponse> response) {
    // Held by shared_ptr because std::function needs a copyable callable, and a Delivery with its
    // unique_ptr is not.
    auto delivery = std::make_shared<Delivery>();
    delivery->shared = shared_;
    delivery->response = std::move(response);
    std::function<void()> deliver = [delivery] {
        HttpResponse* r = delivery->response.get();
        HttpRequest* req = r->request();
        // Checked when the answer is delivered, not when it is fetched, so an owner that vanishes
        // while the answer waits is noticed too.
        if (!req->ownerAlive()) {
            log("http: answer of %s dropped, its owner is gone", req->url().c_str());
            return;
        }
        // Copied so that a callback which replaces the request's own callback runs safely.
        HttpRequest::Callback callback = req->responseCallback();
        if (callback) callback(delivery->shared->client, r);
    };
    if (gHoldAnswers) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.push_back(std::move(deliver));
        return;
    }
    MainQueue::post(std::move(deliver));
}

// --- worker thread ---

void HttpClient::startTransfer(Transfer* t) {
    auto* multi = static_cast<CURLM*>(multi_);
    CURL* e = curl_easy_init();
    t->started = t->lastActivity = Clock::now();
    // Added before anything can fail, because finish() expects to take the transfer out of
    // active_, also when no easy handle exists.
    active_.push_back(t);
    if (!e) {
        finish(t, false, "could not start the transfer");
        return;
    }
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    // Keeps curl from using signals for its time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, toMillis(t->connectTimeout));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    if (t->post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The size is given explicitly so that a body containing zero bytes is sent whole. curl
        // does not copy POSTFIELDS; the body has to stay in the Transfer unchanged.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
        // No "Expect: 100-continue" round trip for larger bodies.
        t->headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // Without this a redirect is itself the answer, with its 3xx code. With it a sixth redirect
    // makes the transfer fail.
    if (t->follow) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (curl_multi_add_handle(multi, e) != CURLM_OK) finish(t, false, "could not start the transfer");
}

// Ends a transfer whatever its outcome, and deletes it. "Succeeded" means that curl completed the
// exchange: a 404 arrives here as succeeded with code 404. A failed one hands on the error text
// but not the partial data, and its code is 0 if no status line came in.
void HttpClient::finish(Transfer* t, bool succeeded, const std::string& error) {
    auto* multi = static_cast<CURLM*>(multi_);
    long code = 0;
    if (t->easy) {
        // Has to be read before the cleanup below destroys the handle.
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    curl_slist_free_all(t->headers);
    t->headers = nullptr;
    for (auto it = active_.begin(); it != active_.end(); ++it) {
        if (*it == t) {
            active_.erase(it);
            break;
        }
    }

    auto response = std::make_unique<HttpResponse>(t->request);  // takes over send()'s reference
    response->setSucceeded(succeeded);
    response->setResponseCode(code);
    if (succeeded) response->setResponseData(std::move(t->data));
    else response->setErrorText(error);
    delete t;
    post(std::move(response));

    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Lowered only after post(), so whoever wakes from waitForIdle() finds the answer already
        // queued or held.
        --inFlight_;
    }
    idle_.notify_all();
}

// Each pass starts what may start, lets curl work, finishes what is done, ends silent transfers
// and then sleeps until there is something to do. Stopping is checked only at the top, where every
// transfer is in queued_ or active_ and the destructor can find it.
void HttpClient::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi) return;
    for (;;) {
        std::vector<Transfer*> starting;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            // With a limit of 2 and one transfer active, one ordinary request is taken. Immediate
            // ones pass regardless, but they count in active_ and so delay ordinary ones behind
            // them.
            while (!queued_.empty() &&
                   (queued_.front()->immediate || active_.size() + starting.size() < maxParallel_)) {
                starting.push_back(queued_.front());
                queued_.erase(queued_.begin());
            }
        }
        // Outside the lock, because startTransfer() may call finish(), which takes the same mutex.
        for (Transfer* t : starting) startTransfer(t);

        int running = 0;
        curl_multi_perform(multi, &running);

        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Copied out now: the message is no longer valid once finish() removes the handle.
            CURLcode rc = msg->data.result;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            std::string error;
            if (rc != CURLE_OK) {
                if (t->tooLarge) error = "answer too large";
                else if (t->errorBuffer[0]) error = t->errorBuffer;
                else error = curl_easy_strerror(rc);
            }
            finish(t, rc == CURLE_OK, error);
        }

        // The read time-out: silence in both directions once connected. While the
        // connection may still be under way (its own time-out applies) it waits.
        auto now = Clock::now();
        // Collected first and finished afterwards, since finish() erases from active_ and would
        // break the loop over it.
        std::vector<Transfer*> silent;
        for (Transfer* t : active_) {
            curl_off_t up = 0, down = 0, connectTime = 0;
            curl_easy_getinfo(t->easy, CURLINFO_SIZE_UPLOAD_T, &up);
            curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
            curl_easy_getinfo(t->easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            if (!t->connected && (connectTime > 0 || up > 0 || down > 0)) {
                t->connected = true;
                t->lastActivity = now;
            }
            if (up != t->seenUp || down != t->seenDown) {
                t->seenUp = up;
                t->seenDown = down;
                t->lastActivity = now;
            }
            double quiet = std::chrono::duration<double>(now - t->lastActivity).count();
            double since = std::chrono::duration<double>(now - t->started).count();
            // With connect 10 s and read 5 s, a transfer still connecting after 7 s is left alone
            // although it has been quiet for longer than 5. If it connects then, the quiet time
            // starts again at 7 and runs out after 12.
            bool mayBeConnecting = !t->connected && since < t->connectTimeout;
            if (t->readTimeout > 0 && quiet > t->readTimeout && !mayBeConnecting) silent.push_back(t);
        }
        for (Transfer* t : silent) {
            char text[64];
            std::snprintf(text, sizeof text, "read time-out after %g s", t->readTimeout);
            finish(t, false, text);
        }

        bool canStartMore;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            canStartMore = !queued_.empty() && (queued_.front()->immediate || active_.size() < maxParallel_);
        }
        // Skipped when a finished transfer has just freed a place for a waiting one. Otherwise it
        // returns early on network activity or a wakeup; the 10 ms limit keeps the silence check
        // running while transfers are active.
        if (!canStartMore) curl_multi_poll(multi, nullptr, 0, active_.empty() ? 1000 : 10, nullptr);
    }
}

}  // namespace eng

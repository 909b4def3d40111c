#pragma once
// The engine's asynchronous HTTP client: requests are queued on the main thread, moved
// over the network by one worker thread (libcurl), and every request gets exactly one
// answer, delivered through the main queue so it runs on the main thread inside a frame.
// A failed connection, a time-out or a refused request is an answer too (succeeded() is
// false and errorText() says why).
//
// An answer whose owner has gone (the owner's Ref::lifetime() guard expired) is dropped
// without running its callback; a request without an owner always reaches its callback.
// The request itself is still sent: an upload from a screen that has since closed must
// still reach the server.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eng/ref.h"

namespace eng {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };
    using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

    HttpRequest() = default;

    void setRequestType(Type type) { type_ = type; }
    Type requestType() const { return type_; }

    void setUrl(const std::string& url) { url_ = url; }
    const std::string& url() const { return url_; }

    // The raw body of a POST (no content type or other header is added for it).
    void setRequestData(const char* data, std::size_t length) { data_.assign(data, data + length); }
    void setRequestData(const std::string& data) { data_ = data; }
    const std::string& requestData() const { return data_; }

    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& tag() const { return tag_; }

    void setResponseCallback(Callback callback) { callback_ = std::move(callback); }
    const Callback& responseCallback() const { return callback_; }

    // The answer is dropped once this guard has expired. An empty guard means "no owner".
    void setOwner(std::weak_ptr<void> lifetime);
    void setOwner(const Ref* owner) { setOwner(owner ? owner->lifetime() : std::weak_ptr<void>()); }
    bool hasOwner() const { return hasOwner_; }
    bool ownerAlive() const { return !hasOwner_ || !owner_.expired(); }

    // Time-outs of this request in seconds; 0 takes the client's settings at send().
    // The connect time-out bounds name resolution, the TCP connection and the TLS
    // handshake; the read time-out bounds the silence once connected: the transfer
    // fails when no byte has moved in either direction for that long.
    void setTimeouts(double connectSeconds, double readSeconds) {
        connectTimeout_ = connectSeconds;
        readTimeout_ = readSeconds;
    }
    double connectTimeout() const { return connectTimeout_; }
    double readTimeout() const { return readTimeout_; }

    // Off by default: a POST is never redirected. Pictures may follow up to 5 redirects
    // (http and https only).
    void setFollowRedirects(bool follow) { followRedirects_ = follow; }
    bool followRedirects() const { return followRedirects_; }

    // A counter the sender may keep with the request (how often it was sent already, for
    // instance), so that each request in flight carries its own.
    void setAttempts(int attempts) { attempts_ = attempts; }
    int attempts() const { return attempts_; }

private:
    Type type_ = Type::GET;
    std::string url_;
    std::string data_;
    std::string tag_;
    Callback callback_;
    std::weak_ptr<void> owner_;
    bool hasOwner_ = false;
    double connectTimeout_ = 0;
    double readTimeout_ = 0;
    bool followRedirects_ = false;
    int attempts_ = 0;
};

// What came back for one request. Lives only while its callback runs.
class HttpResponse {
public:
    explicit HttpResponse(HttpRequest* request);  // retains the request
    ~HttpResponse();
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    HttpRequest* request() const { return request_; }
    // True when a whole HTTP exchange took place, whatever its status code.
    bool succeeded() const { return succeeded_; }
    long responseCode() const { return responseCode_; }
    const std::vector<char>& responseData() const { return data_; }
    std::string responseText() const { return std::string(data_.begin(), data_.end()); }
    // Why the exchange failed (empty when it succeeded).
    const std::string& errorText() const { return error_; }

    void setSucceeded(bool ok) { succeeded_ = ok; }
    void setResponseCode(long code) { responseCode_ = code; }
    void setResponseData(std::vector<char> data) { data_ = std::move(data); }
    void setErrorText(const std::string& error) { error_ = error; }

private:
    HttpRequest* request_;
    bool succeeded_ = false;
    long responseCode_ = 0;
    std::vector<char> data_;
    std::string error_;
};

class HttpClient {
public:
    static HttpClient* getInstance();
    // Stops the worker, joins it and frees every request that has not been answered yet
    // (their callbacks do not run). Answers already handed to the main queue stay there.
    // The next getInstance() starts a fresh client. Main thread; tests call it at teardown.
    static void destroyInstance();
    static bool hasInstance();

    // Shared settings, copied into each request at send() unless the request sets its own.
    void setTimeoutForConnect(double seconds) { connectTimeout_ = seconds; }
    void setTimeoutForRead(double seconds) { readTimeout_ = seconds; }
    double timeoutForConnect() const { return connectTimeout_; }
    double timeoutForRead() const { return readTimeout_; }

    // How many requests move at once; 1 (the default) sends them one after another in
    // the order they were queued.
    void setMaxParallel(std::size_t n);
    // Bodies larger than this fail with "answer too large" (default 8 MiB); applies to
    // requests sent afterwards.
    void setMaxResponseBytes(std::size_t n) { maxResponseBytes_ = n; }

    // Queues the request (main thread). The client holds a reference until the answer has
    // been delivered or dropped.
    void send(HttpRequest* request);
    // Starts the request at once, ahead of every queued one and whatever the limit of
    // setMaxParallel (for pictures, which must not wait behind a slow request). Several
    // such requests start in the order they were sent.
    void sendImmediate(HttpRequest* request);
    // Answers the request at once with a failure, without touching the network: for a
    // sender that refuses to send a request but still owes its callback an answer.
    void answerWithFailure(HttpRequest* request, const std::string& error);

    // Requests sent whose answer has not been delivered (or dropped) yet.
    std::size_t pending() const;
    // Requests whose answer has not reached the main queue yet.
    std::size_t inFlight() const;
    // Blocks (real time) until nothing is in flight or the time is up; true when idle.
    bool waitForIdle(double timeoutSeconds);

    // Tests: while answers are held, every answer (from the network or from
    // answerWithFailure) waits inside the client instead of going to the main queue, until
    // releaseHeldAnswers() hands the held ones over in the order they came. A test then
    // decides in which frame answers arrive, however loaded the machine is: frames alone
    // never deliver one. Held answers still count as pending; a client destroyed with
    // answers held drops them unrun, like the requests still in flight. Turning the hold
    // off releases what is held.
    static void holdAnswers(bool hold);
    static bool answersHeld();
    // Hands every held answer to the main queue (main thread); answers how many went.
    std::size_t releaseHeldAnswers();

    // Tests: replaces the time-outs of every request sent from now on (0: no override),
    // so that a silent server costs a fraction of a second. The time-outs a request
    // asked for stay readable on it.
    static void overrideTimeouts(double connectSeconds, double readSeconds);
    static void clearTimeoutOverride() { overrideTimeouts(0, 0); }

    ~HttpClient();

    struct Shared;    // state shared with the answers waiting in the main queue
    struct Transfer;  // one request as the worker sees it

private:
    HttpClient();
    void enqueue(HttpRequest* request, bool immediate);
    void run();
    void startTransfer(Transfer* t);
    void finish(Transfer* t, bool succeeded, const std::string& error);
    void post(std::unique_ptr<HttpResponse> response);

    double connectTimeout_ = 30;
    double readTimeout_ = 60;
    std::size_t maxResponseBytes_ = 8u << 20;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<Transfer*> queued_;   // guarded by mutex_
    std::size_t inFlight_ = 0;        // guarded by mutex_
    bool stopping_ = false;           // guarded by mutex_
    std::size_t maxParallel_ = 1;     // guarded by mutex_
    std::vector<std::function<void()>> held_;  // guarded by mutex_: deliveries waiting for release
    std::shared_ptr<Shared> shared_;
    void* multi_ = nullptr;           // CURLM*, worker only after start
    std::vector<Transfer*> active_;   // worker only
    std::thread worker_;
};

}  // namespace eng

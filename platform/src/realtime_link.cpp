#include "platform/realtime/link.h"

#include <cstdlib>

#include "eng/log.h"
#include "realtime_internal.h"

namespace platform::rt {

// --- Inbox ---

void Inbox::push(Client::Message message) {
    using Kind = Client::Message::Kind;
    if (message.kind == Kind::RoomListUpdate && !queue_.empty() && queue_.back().kind == Kind::RoomListUpdate &&
        queue_.back().connection == message.connection) {
        queue_.back().rooms = std::move(message.rooms);  // the newer list stands for both
        return;
    }
    queue_.push_back(std::move(message));
}

Client::Message Inbox::pop() {
    Client::Message m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

// --- The link to a service in this process ---

namespace {

// The client's side and the service's side in one: operations go straight to the service,
// whose messages go straight into the client's inbox.
class InProcessLink : public Link, public Peer {
public:
    explicit InProcessLink(std::shared_ptr<Service> service) : service_(std::move(service)) {}
    ~InProcessLink() override {
        if (inbox_) svc().detach(this);
    }

    void bind(Inbox& inbox) override {
        inbox_ = &inbox;
        svc().attach(this);
    }
    void service() override { svc().heartbeat(this); }
    bool send(const Operation& operation, std::string& why) override { return svc().apply(this, operation, why); }
    std::vector<RoomInfo> roomList() override { return svc().roomList(); }
    Limits limits() const override { return service_->impl().limits; }
    void deliver(Client::Message message) override { inbox_->push(std::move(message)); }

private:
    Service::Impl& svc() { return service_->impl(); }
    std::shared_ptr<Service> service_;
    Inbox* inbox_ = nullptr;
};

}  // namespace

std::unique_ptr<Link> inProcessLink(std::shared_ptr<Service> service) {
    return std::make_unique<InProcessLink>(std::move(service));
}

std::unique_ptr<Link> defaultLink(const std::string& configuredAddress) {
    // A shared service already in place is what this process has set up for its clients.
    if (Service::hasShared()) return inProcessLink(Service::shared());
    std::string address = configuredAddress;
    if (const char* env = std::getenv(kServiceAddressVariable); env && *env) address = env;
    if (address.empty()) return inProcessLink(Service::shared());
    eng::log("realtime: service at %s", address.c_str());
    return std::make_unique<RemoteLink>(address);
}

}  // namespace platform::rt

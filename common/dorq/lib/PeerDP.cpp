// The peer-to-peer network session of a multi-player game, as the window sees it: hosting,
// finding and joining a host, sending texts, and the queues of what the links brought (texts,
// players joining and leaving, the host's change) that the interface pops. The links themselves
// run on the session's worker thread (PeerMesh.h).

#include "common/dorq/lib/PeerDP.h"

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerMesh.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

namespace
{

// Failure codes printed with the failure texts, in the form the texts were written for.
constexpr unsigned CodeFail = 0x80004005;
constexpr unsigned CodeInvalidArgument = 0x80070057;
constexpr unsigned CodeNotInitialized = 0x8007139F;
constexpr unsigned CodeTimeout = 0x800705B4;
constexpr unsigned CodeHostNotFound = 0x80072AF9;
constexpr unsigned CodeInvalidPlayer = 0x80070490;

// Only a try that meets silence is repeated; a refusal or a reply ends the series early.
constexpr int EnumTries = 4;
// One enumeration try waits at most this long, so an unreachable host does not freeze the window.
constexpr int EnumTryTimeoutMs = 1500;

// A static inside the function is built on first use, by one thread only, so the lock exists
// before any code that needs it.
std::mutex &HostsLock()
{
    static std::mutex lock;
    return lock;
}

// The list is shared by every session of the process. Hold HostsLock() for as long as the returned
// reference is used.
std::vector<XCPeerDP::FoundHost> &FoundHostList()
{
    static std::vector<XCPeerDP::FoundHost> hosts;
    return hosts;
}

void PrintNetFailure(const char *format, unsigned code)
{
    std::printf(format, code); // NOLINT: the texts are fixed formats with one code
    // The flush brings the text out at once even when stdout is buffered into a pipe or file.
    std::fflush(stdout);
}

// Names travel to every player and into line-based messages: no control characters, and short
// enough that no peer refuses them.
std::string CleanName(const char *text)
{
    // A null name becomes an empty one here, so callers need not check.
    std::string name = text == nullptr ? std::string() : std::string(text);
    if (name.size() > peer::MaxNameLength)
        name.resize(peer::MaxNameLength);
    // Each byte is tested alone and a refused one becomes a space, so the length stays as cut
    // above.
    for (char &c : name) {
        if (!peer::IsCleanName(std::string_view(&c, 1)))
            c = ' ';
    }
    return name;
}

using mesh::ToBytes;

} // namespace

// Derives every cap from the one text size, so that they keep their proportions. While
// MaxLinkFrameSize does not cut in, a text of 1000 bytes gives a frame of 1002 plus
// MaxRelayHeaderSize; two such frames may be unread, three kept, four pending and four held.
XCPeerDP::Caps XCPeerDP::CapsFor(size_t largest_text)
{
    // Zero is raised to 1, and a size that means "not known yet", such as MaxFrameSize itself,
    // comes down to the largest text that still fits a frame.
    const size_t text = std::clamp<size_t>(largest_text, 1, peer::MaxFrameSize - 2);
    Caps caps;
    caps._text = text;
    caps._frame = std::min<size_t>(text + 2 + peer::MaxRelayHeaderSize, peer::MaxLinkFrameSize);
    caps._unread = 2 * caps._frame;
    caps._kept = 3 * caps._frame;
    caps._pending = 4 * caps._frame;
    caps._held = 4 * caps._frame;
    return caps;
}

// HostId() and IsHost() each take _players_lock, which is not recursive, so the caller must not
// hold it.
XCPeerDP::Caps XCPeerDP::CapsOf(PlayerId sender) const
{
    // Before a session both the sender and _host_id can be 0; the first test keeps that from
    // counting as the host.
    const bool from_host = sender != 0 && sender == HostId() && !IsHost();
    return from_host ? CapsFor(peer::MaxFrameSize) : CurrentCaps();
}

void XCPeerDP::SetLargestText(size_t bytes)
{
    // Stored before the mesh is looked for: without one, Initialize() reads the value when it
    // builds the mesh.
    _largest_text = std::clamp<size_t>(bytes, 1, peer::MaxFrameSize - 2);
    if (_peer == nullptr)
        return;
    PeerMesh *mesh = _peer.get();
    // The caps are computed here and travel by value, so the worker gets one consistent set. The
    // call is queued and the caller does not wait for it.
    QMetaObject::invokeMethod(
        mesh, [mesh, caps = CurrentCaps()] { mesh->SetCaps(caps); }, Qt::QueuedConnection);
}

// One machine cannot take more of the seats by using many of its network's addresses.
std::string XCPeerDP::NetworkOf(const QHostAddress &address)
{
    bool is_v4 = false;
    const quint32 v4 = address.toIPv4Address(&is_v4);
    if (is_v4)
        return QHostAddress(v4 & 0xFFFFFF00u).toString().toStdString() + "/24";
    Q_IPV6ADDR v6 = address.toIPv6Address();
    // Bytes 8 to 15 are the lower half of the address, which a machine can vary at will. With them
    // cleared, 2001:db8:1:2:a:b:c:d becomes 2001:db8:1:2::.
    for (int i = 8; i < 16; ++i)
        v6[i] = 0;
    return QHostAddress(v6).toString().toStdString() + "/64";
}


XCPeerDP::XCPeerDP(QObject *notify_window, const ApplicationId &application_id)
    : _notify_window(notify_window)
    , _application_id(application_id)
{
}

XCPeerDP::~XCPeerDP()
{
    // The mesh holds a reference to this object, so its thread has to end before the members go.
    Close();
}

// Must come before the other network calls. A second call is refused until Close() has taken the
// mesh down.
bool XCPeerDP::Initialize()
{
    XC_TRACE(TraceLevel);
    if (_peer != nullptr) {
        PrintNetFailure("Failed Initializing DirectPlay: 0x%X\n", CodeFail);
        return false;
    }
    _thread = std::make_unique<QThread>();
    _peer = std::make_unique<PeerMesh>(*this, _application_id, CurrentCaps());
    // From here on, work for the mesh goes through invokeMethod, which runs it on the worker's
    // event loop. The blocking calls below therefore need the thread started and must never be
    // made from the worker itself, where they would wait for themselves.
    _peer->moveToThread(_thread.get());
    _thread->start();
    return true;
}

bool XCPeerDP::CreateDeviceAddress()
{
    XC_TRACE(TraceLevel);
    if (_peer == nullptr) {
        PrintNetFailure("Failed Creating the IDirectPlay8Address Object: 0x%X\n",
                        CodeNotInitialized);
        return false;
    }
    // Takes a copy of the address and port as they are now; a later SetPort() or SetLocalAddress()
    // counts only after this is called again.
    _device_address = std::make_unique<DeviceAddress>(DeviceAddress{_local_address, _port});
    return true;
}

bool XCPeerDP::SetPlayerName(const char *name)
{
    XC_TRACE(TraceLevel);
    const std::string text = CleanName(name);
    _player_name = text.c_str();
    const std::lock_guard<std::mutex> lock(_players_lock);
    // Within a session the own entry in the member list follows the new name. The other players
    // are not told here, as the mesh is given the name when hosting or joining starts.
    if (_own_id != 0)
        _members[_own_id] = text;
    return true;
}

// Needs Initialize() and CreateDeviceAddress() first. It waits until the worker has tried to
// start, so the result is known on return.
bool XCPeerDP::Host(const char *session_name)
{
    XC_TRACE(TraceLevel);
    if (_peer == nullptr || _device_address == nullptr) {
        PrintNetFailure("Failed Hosting: 0x%X\n", CodeNotInitialized);
        return false;
    }
    const std::string title = CleanName(session_name);
    bool ok = false;
    PeerMesh *mesh = _peer.get();
    PeerMesh::Start start{_device_address->_address,
                          _device_address->_port,
                          title,
                          _player_name.Str(),
                          _handshake_timeout_ms,
                          _admission_timeout_ms,
                          _first_id,
                          _silence_limit_ms};
    // The lambda uses locals by reference, which holds only because this call blocks until it has
    // run.
    QMetaObject::invokeMethod(
        mesh, [&] { ok = mesh->StartHost(std::move(start)); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        PrintNetFailure("Failed Hosting: 0x%X\n", CodeFail);
        return false;
    }
    return true;
}

unsigned XCPeerDP::CreateHostAddress(const char *host_name)
{
    XC_TRACE(TraceLevel);
    std::string host;
    uint16_t port = 0;
    // On a bad name the address from an earlier call stays as it was.
    if (host_name == nullptr || !peer::ParseHostPort(host_name, host, port)) {
        PrintNetFailure("Failed Adding Hostname to Host Address: 0x%X\n", CodeInvalidArgument);
        return CodeInvalidArgument;
    }
    _host_address = std::make_unique<HostAddress>(HostAddress{host, port});
    return 0;
}

// True means that the name was resolved and the tries were made, not that a session was found;
// FoundHosts() tells that. The lookup and the tries run on the calling thread and block it.
bool XCPeerDP::EnumHosts(const char *host_name)
{
    XC_TRACE(TraceLevel);
    if (_peer == nullptr) {
        PrintNetFailure("Failed Creating Host Address: 0x%X\n", CodeNotInitialized);
        return false;
    }
    const unsigned code = CreateHostAddress(host_name);
    if (code != 0) {
        PrintNetFailure("Failed Creating Host Address: 0x%X\n", code);
        return false;
    }
    QHostAddress address;
    // A literal address is taken as it is, which spares the name lookup.
    if (!address.setAddress(QString::fromStdString(_host_address->_host))) {
        const QHostInfo info = QHostInfo::fromName(QString::fromStdString(_host_address->_host));
        if (info.addresses().isEmpty()) {
            PrintNetFailure("Failed Enumerating the Hosts:  0x%X\n", CodeHostNotFound);
            return false;
        }
        // Only the first address of a name is tried.
        address = info.addresses().constFirst();
    }
    for (int attempt = 0; attempt < EnumTries; ++attempt) {
        if (QueryHost(address, _host_address->_port))
            break;
    }
    return true;
}

// One enumeration try, on the calling thread: true when the host answered at all.
bool XCPeerDP::QueryHost(const QHostAddress &address, uint16_t port)
{
    const int timeout_ms = std::min(_handshake_timeout_ms, EnumTryTimeoutMs);
    QTcpSocket socket;
    socket.connectToHost(address, port);
    // A refused connection counts as an answer: the machine is there but nothing listens on the
    // port, so trying again at once would gain nothing.
    if (!socket.waitForConnected(timeout_ms))
        return socket.error() == QAbstractSocket::ConnectionRefusedError;
    peer::Hello hello;
    hello._app_id = _application_id;
    hello._purpose = peer::HelloPurpose::Enumerate;
    socket.write(ToBytes(peer::EncodeHello(hello)));
    // TCP delivers a stream, so a reply may come in pieces; the reader gathers them over the
    // rounds of the loop until a frame is whole.
    peer::FrameReader reader;
    std::vector<uint8_t> body;
    std::string error;
    // The time for the reply starts once the connection stands, apart from the time spent
    // connecting.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        const QByteArray data = socket.readAll();
        reader.Feed(reinterpret_cast<const uint8_t *>(data.constData()),
                    static_cast<size_t>(data.size()));
        const auto result = reader.Next(body, error);
        if (result == peer::FrameReader::Result::Error)
            return true;
        if (result == peer::FrameReader::Result::Frame) {
            peer::EnumReply reply;
            // A session of another application or version is not ours to list.
            if (peer::DecodeEnumReply(body, reply, error) && reply._app_id == _application_id &&
                reply._version == peer::ProtocolVersion) {
                OnEnumHostsResponse(FoundHost{reply._app_id, reply._instance, reply._session_name,
                                       address, port});
            }
            return true;
        }
        // Tested only after the bytes were read, so a reply sent just before the other side closed
        // still counts.
        if (socket.state() != QAbstractSocket::ConnectedState)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // At least 1 ms, because the time left is cut to whole milliseconds and may be 0 or below,
        // and Qt takes -1 as waiting without end.
        socket.waitForReadyRead(static_cast<int>(std::max<int64_t>(left.count(), 1)));
    }
    return false;
}

void XCPeerDP::OnEnumHostsResponse(FoundHost host)
{
    const std::lock_guard<std::mutex> lock(HostsLock());
    auto &hosts = FoundHostList();
    // A session found again is the newest, at the address that reached it last: an older address
    // may no longer reach it.
    std::erase_if(hosts, [&](const FoundHost &other) { return other._instance == host._instance; });
    // The front is the place that matters: Connect() joins the first entry.
    hosts.insert(hosts.begin(), std::move(host));
}

std::vector<XCPeerDP::FoundHost> XCPeerDP::FoundHosts()
{
    const std::lock_guard<std::mutex> lock(HostsLock());
    // The copy is made while the lock is still held, so the caller can use it without locking.
    return FoundHostList();
}

void XCPeerDP::ClearFoundHosts()
{
    const std::lock_guard<std::mutex> lock(HostsLock());
    FoundHostList().clear();
}

// Joins the session found last, so EnumHosts() must have listed one. It blocks until the worker
// reports the outcome or the limit below runs out.
bool XCPeerDP::Connect(const void *user_data, size_t user_data_size)
{
    XC_TRACE(TraceLevel);
    FoundHost host;
    {
        const std::lock_guard<std::mutex> lock(HostsLock());
        if (FoundHostList().empty()) {
            PrintNetFailure("Failed Duplicating Host Address: 0x%x\n", CodeFail);
            return false;
        }
        // Copied out so that the lock is not held during the join, which may take seconds.
        host = FoundHostList().front();
    }
    if (_peer == nullptr || _device_address == nullptr || user_data_size > peer::MaxUserDataSize ||
        (user_data == nullptr && user_data_size != 0)) {
        PrintNetFailure("Failed Connecting to Host: 0x%x\n", CodeInvalidArgument);
        return false;
    }
    const auto *bytes = static_cast<const uint8_t *>(user_data);
    std::vector<uint8_t> data(bytes, bytes + user_data_size);
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    PeerMesh *mesh = _peer.get();
    // The zeros are the listening port, which lets the system choose a free one, and the admission
    // time and first id, which only a host uses.
    PeerMesh::Start start{_device_address->_address,
                          0,
                          host._session_name,
                          _player_name.Str(),
                          _handshake_timeout_ms,
                          0,
                          0,
                          _silence_limit_ms};
    // This blocks just while the join is started; the outcome comes later through the promise. The
    // worker keeps a pointer to that promise, which lives on this stack.
    QMetaObject::invokeMethod(
        mesh, [&] { mesh->StartJoin(host, std::move(start), std::move(data), &done); },
        Qt::BlockingQueuedConnection);
    // The worker's own deadline ends the join; this wait only guards against a stuck worker.
    const auto limit = std::chrono::milliseconds(2 * JoinBoundMs(_handshake_timeout_ms));
    if (result.wait_for(limit) != std::future_status::ready) {
        // Blocking, so that the shutdown has run on the worker before the promise goes out of
        // scope.
        QMetaObject::invokeMethod(mesh, [mesh] { mesh->Shutdown(); },
                                  Qt::BlockingQueuedConnection);
        PrintNetFailure("Failed Connecting to Host: 0x%x\n", CodeTimeout);
        return false;
    }
    if (!result.get()) {
        PrintNetFailure("Failed Connecting to Host: 0x%x\n", CodeFail);
        return false;
    }
    return true;
}

bool XCPeerDP::SendTo(PlayerId id, const char *text)
{
    // A null text is passed on as an empty block, so SendData() refuses it and prints the failure.
    if (text == nullptr)
        return SendData(id, nullptr, 0);
    // The NUL is counted in: "hi" goes as 3 bytes.
    return SendData(id, text, std::strlen(text) + 1);
}

bool XCPeerDP::SendData(PlayerId id, const void *bytes, size_t size)
{
    const auto *text = static_cast<const char *>(bytes);
    // Exactly one NUL, at the end: the receivers drop anything else together with its sender.
    if (_peer == nullptr || text == nullptr || size == 0 || text[size - 1] != '\0' ||
        std::memchr(text, '\0', size - 1) != nullptr) {
        PrintNetFailure("Failed sending data: 0x%x\n", CodeInvalidArgument);
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        // Sending needs a session (an own id), and a named receiver must be in the member list; 0
        // stands for everyone else and skips that check.
        if (_own_id == 0 || id == _own_id || (id != 0 && _members.count(id) == 0)) {
            PrintNetFailure("Failed sending data: 0x%x\n", CodeInvalidPlayer);
            return false;
        }
    }
    const std::vector<uint8_t> frame = peer::EncodeText(std::string_view(text, size - 1));
    if (frame.empty()) {
        PrintNetFailure("Failed sending data: 0x%x\n", CodeInvalidArgument);
        return false;
    }
    PeerMesh *mesh = _peer.get();
    // The text is only queued here, so true means accepted for sending, not delivered.
    QMetaObject::invokeMethod(
        mesh, [mesh, id, data = ToBytes(frame)] { mesh->Send(id, data); }, Qt::QueuedConnection);
    return true;
}

// Besides handing out the text, this gives its room back to the sender: the bytes count against
// his unread cap, and a limited text against his waiting count, until they are popped.
std::unique_ptr<char[]> XCPeerDP::PopReceived()
{
    const std::lock_guard<std::mutex> lock(_received_lock);
    if (_received.empty())
        return nullptr;
    Received &oldest = _received.front();
    auto text = std::make_unique<char[]>(oldest._text.size());
    std::copy(oldest._text.begin(), oldest._text.end(), text.get());
    _last_sender = oldest._sender;
    size_t &unread = _unread_bytes[oldest._sender];
    // The smaller of the two is taken off, so the unsigned count cannot wrap below 0. With texts
    // of 40 and 60 bytes waiting, the first pop leaves 60 and the second leaves 0, which removes
    // the entry.
    unread -= std::min(unread, oldest._text.size());
    // Many senders come and go in a long session: a sender with nothing unread takes no room.
    if (unread == 0)
        _unread_bytes.erase(oldest._sender);
    if (_text_limit._code != '\0' && !oldest._text.empty() &&
        oldest._text.front() == _text_limit._code) {
        size_t &waiting = _allowances[oldest._sender]._waiting;
        waiting -= std::min<size_t>(waiting, 1);
    }
    // Popped last, since oldest refers into the queue until here.
    _received.pop_front();
    return text;
}

std::map<XCPeerDP::PlayerId, size_t> XCPeerDP::TakeDroppedTexts()
{
    const std::lock_guard<std::mutex> lock(_received_lock);
    std::map<PlayerId, size_t> dropped;
    for (auto &[sender, allowance] : _allowances) {
        if (allowance._dropped == 0)
            continue;
        dropped[sender] = allowance._dropped;
        // Only the count is cleared, so each drop is told once; the sender's tokens and waiting
        // texts remain in force.
        allowance._dropped = 0;
    }
    return dropped;
}

bool XCPeerDP::IsMember(PlayerId id) const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _members.count(id) != 0;
}

std::vector<XCPeerDP::PlayerId> XCPeerDP::Members() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    std::vector<PlayerId> ids;
    for (const auto &[id, name] : _members)
        ids.push_back(id);
    return ids;
}

void XCPeerDP::DropPlayer(PlayerId id, const char *reason)
{
    if (_peer == nullptr || id == 0 || id == OwnId())
        return;
    PeerMesh *mesh = _peer.get();
    // The reason is copied into the call, as the caller's text may be gone by the time the worker
    // runs it.
    QMetaObject::invokeMethod(
        mesh, [mesh, id, why = std::string(reason != nullptr ? reason : "")] { mesh->Drop(id, why); },
        Qt::QueuedConnection);
}

void XCPeerDP::CutLink(PlayerId id)
{
    if (_peer == nullptr)
        return;
    PeerMesh *mesh = _peer.get();
    QMetaObject::invokeMethod(mesh, [mesh, id] { mesh->Cut(id); }, Qt::QueuedConnection);
}

XCPeerDP::PlayerId XCPeerDP::LastSenderId() const
{
    // Read without a lock, so it belongs on the thread that calls PopReceived().
    return _last_sender;
}

// Names and ids are queued in pairs, one pair for each join or leave, so pop one of each per event
// to keep them matched. Null means an empty queue; a player without a name gives an empty text.
std::unique_ptr<char[]> XCPeerDP::PopPlayerName()
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    if (_player_names.empty())
        return nullptr;
    const std::string &name = _player_names.front();
    auto text = std::make_unique<char[]>(name.size() + 1);
    std::copy(name.begin(), name.end(), text.get());
    text[name.size()] = '\0';
    _player_names.pop_front();
    return text;
}

XCPeerDP::PlayerId XCPeerDP::PopPlayerId()
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    if (_player_ids.empty())
        return 0;
    const PlayerId id = _player_ids.front();
    _player_ids.pop_front();
    return id;
}

// Looks in the current member list, so it fails for a player who has left; his name is then found
// only in the queue of PopPlayerName().
std::unique_ptr<char[]> XCPeerDP::GetPlayerName(PlayerId id)
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    const auto member = _members.find(id);
    if (member == _members.end()) {
        PrintNetFailure("Failed GetPeerInfo: 0x%X\n", CodeInvalidPlayer);
        return nullptr;
    }
    const std::string &name = member->second;
    auto text = std::make_unique<char[]>(name.size() + 1);
    std::copy(name.begin(), name.end(), text.get());
    text[name.size()] = '\0';
    return text;
}

bool XCPeerDP::HasTcpIpProvider() const
{
    // TCP is this session's only transport and is always built in.
    return true;
}

// Stops the notifications first, then the worker, and clears the state last, when no worker can
// add to it any more. The settings, such as port and timeouts, are kept.
void XCPeerDP::Close()
{
    XC_TRACE(TraceLevel);
    {
        // Released before the shutdown below: the worker may be waiting for this lock in Post(),
        // and a blocking call made while holding it would never return.
        const std::lock_guard<std::mutex> lock(_notify_lock);
        // Events posted before the close are taken back too, so no handler runs on them.
        if (_notify_window != nullptr && QCoreApplication::instance() != nullptr) {
            for (const QEvent::Type type : {TextReceived, PlayerJoined, HostMigrated, PlayerLeft})
                QCoreApplication::removePostedEvents(_notify_window, type);
        }
        // From here on Post() does nothing.
        _notify_window = nullptr;
    }
    if (_peer != nullptr) {
        PeerMesh *mesh = _peer.get();
        // The mesh shuts down on its own thread while that still runs its event loop. Only when
        // the thread has ended is the mesh deleted from this one. A repeated Close() finds no mesh
        // and skips the block.
        QMetaObject::invokeMethod(mesh, [mesh] { mesh->Shutdown(); },
                                  Qt::BlockingQueuedConnection);
        _thread->quit();
        _thread->wait();
        _peer.reset();
        _thread.reset();
    }
    ClearFoundHosts();
    _device_address.reset();
    _host_address.reset();
    {
        const std::lock_guard<std::mutex> lock(_received_lock);
        _received.clear();
        _unread_bytes.clear();
        _allowances.clear();
    }
    const std::lock_guard<std::mutex> lock(_players_lock);
    _player_names.clear();
    _player_ids.clear();
    _members.clear();
    _own_id = 0;
    _host_id = 0;
    _is_host = false;
}

XCPeerDP::PlayerId XCPeerDP::OwnId() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _own_id;
}

XCPeerDP::PlayerId XCPeerDP::HostId() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _host_id;
}

bool XCPeerDP::IsHost() const
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    return _is_host;
}

uint16_t XCPeerDP::ListenPort() const
{
    return _peer == nullptr ? 0 : _peer->ListenPort();
}

void XCPeerDP::Post(QEvent::Type type)
{
    // Held over both the test and the post, so Close() cannot clear the pointer in between or miss
    // an event when it takes the posted ones back.
    const std::lock_guard<std::mutex> lock(_notify_lock);
    if (_notify_window != nullptr)
        QCoreApplication::postEvent(_notify_window, new QEvent(type));
}

// The entry is queued before the event is posted, so a handler finds it. Posting after the lock is
// released lets the handler pop without waiting for this thread.
bool XCPeerDP::OnReceive(std::vector<char> text, PlayerId sender)
{
    // Worked out before _received_lock is taken, as CapsOf() takes _players_lock; the two are
    // never held together.
    const size_t cap = CapsOf(sender)._unread;
    {
        const std::lock_guard<std::mutex> lock(_received_lock);
        size_t &unread = _unread_bytes[sender];
        // Reaching the cap exactly is allowed: with a cap of 2000 and 1500 unread, a text of 500
        // is taken and one of 501 refused.
        if (unread + text.size() > cap)
            return false;
        if (!WithinTextLimit(text, sender))
            return true;
        // The size is added before the text is moved away on the next line.
        unread += text.size();
        _received.push_back(Received{std::move(text), sender});
    }
    Post(TextReceived);
    return true;
}

// A token bucket for each sender: a text costs one token, and time refills them. With a burst of 5
// and 2 per second, five texts at once pass and the sixth is dropped; half a second later one more
// passes. Only texts beginning with the limit's character are counted.
bool XCPeerDP::WithinTextLimit(const std::vector<char> &text, PlayerId sender)
{
    if (_text_limit._code == '\0' || text.empty() || text.front() != _text_limit._code)
        return true;
    Allowance &allowance = _allowances[sender];
    const auto now = std::chrono::steady_clock::now();
    if (!allowance._started) {
        allowance._started = true;
        allowance._tokens = _text_limit._burst;
    } else {
        const std::chrono::duration<double> since = now - allowance._filled;
        // The burst is also the ceiling, so a long silence saves up no more than one burst.
        allowance._tokens = std::min(_text_limit._burst,
                                     allowance._tokens + since.count() * _text_limit._per_second);
    }
    // Moved on even when the text is dropped; the time counted so far is already in the tokens,
    // where fractions add up.
    allowance._filled = now;
    if (allowance._tokens < 1 || allowance._waiting >= _text_limit._max_waiting) {
        ++allowance._dropped;
        return false;
    }
    allowance._tokens -= 1;
    // PopReceived() lowers this again when the interface takes the text.
    ++allowance._waiting;
    return true;
}

void XCPeerDP::OnCreatePlayer(PlayerId id, const std::string &name)
{
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        // An id already listed just gets the new name, but the join is still queued and posted.
        _members[id] = name;
        _player_names.push_back(name);
        _player_ids.push_back(id);
    }
    Post(PlayerJoined);
}

// Texts he sent earlier stay in the receive queue and can still be popped after he has left.
void XCPeerDP::OnDestroyPlayer(PlayerId id)
{
    {
        // What the text limit kept of him goes with him, unless a count is still to be told.
        const std::lock_guard<std::mutex> lock(_received_lock);
        const auto allowance = _allowances.find(id);
        if (allowance != _allowances.end() && allowance->second._dropped == 0 &&
            allowance->second._waiting == 0)
            _allowances.erase(allowance);
    }
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        const auto member = _members.find(id);
        // An unknown id is queued with an empty name, so that the two queues keep the same length.
        // The name is copied before the member is erased.
        _player_names.push_back(member == _members.end() ? std::string() : member->second);
        _player_ids.push_back(id);
        if (member != _members.end())
            _members.erase(member);
    }
    Post(PlayerLeft);
}

// Enters this computer's own player without queueing a name or posting an event, so the interface
// sees no join for itself.
void XCPeerDP::SetMembership(PlayerId own_id, PlayerId host_id, const std::string &own_name)
{
    const std::lock_guard<std::mutex> lock(_players_lock);
    _own_id = own_id;
    _host_id = host_id;
    _is_host = own_id == host_id;
    _members[own_id] = own_name;
}

void XCPeerDP::OnHostMigrate(PlayerId host_id)
{
    {
        const std::lock_guard<std::mutex> lock(_players_lock);
        _host_id = host_id;
        // Compares with the own id, so SetMembership() must have set that before. The former host
        // stays a member until OnDestroyPlayer() removes him.
        _is_host = host_id == _own_id;
    }
    Post(HostMigrated);
}

// An idle network session on loopback, for measuring what its network threads cost while nobody
// plays: a host and callers in one process, each through the program's own session, every player
// linked to every other, the sessions started spread over one ping interval. Once all have joined
// and the joins' traffic has had time to end, it counts over the given seconds each session's
// network thread's wake-ups (its voluntary context switches) and processor time, from
// /proc/self/task.
//
//     e2e_idle <players> <seconds> [<settle seconds> [<silence limit ms>]]
//
// Prints one line per session ("Host" or "Caller <n>", the players it sees, wake-ups a second,
// processor ms a second) and one for the callers together (lowest, median, highest). Exit 0 when
// measured, 1 when a join failed or a thread was not found, 2 on bad arguments.
//
// A session counts its seats by network, so that callers from one loopback address would fill
// theirs at four: caller n listens on 127.0.n.1 and its thread's connections go from there (the
// tool puts itself before the C library's connect()).
#include "common/dorq/lib/PeerDP.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// By a session's network thread: the address its connections go from.
std::mutex sources_lock;
std::map<long, in_addr_t> sources;

in_addr_t SourceOf(long tid)
{
    const std::lock_guard<std::mutex> lock(sources_lock);
    const auto found = sources.find(tid);
    return found == sources.end() ? htonl(INADDR_ANY) : found->second;
}

std::set<long> Threads()
{
    std::set<long> tids;
    for (const QString &name : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        tids.insert(name.toLong());
    return tids;
}

// What /proc tells of one thread: its voluntary context switches and its processor time in ms.
struct Cost
{
    long long _wakeups = -1;
    double _cpu_ms = 0;
};

Cost CostOf(long tid)
{
    Cost cost;
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            cost._wakeups = std::atoll(line.c_str() + line.find(':') + 1);
    }
    // The time on a processor in ns where the kernel keeps it, else utime and stime in ticks.
    std::ifstream schedstat(task + "/schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns) {
        cost._cpu_ms = static_cast<double>(ns) / 1e6;
        return cost;
    }
    std::ifstream stat(task + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name in parentheses: utime and stime are the 14th and 15th.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stoull(field);
    }
    cost._cpu_ms = 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return cost;
}

// Takes whatever a session posts, as the program's window would.
class Player : public QObject
{
public:
    // The host is 127.0.0.1, caller n 127.0.n.1.
    Player(const std::string &name, int n)
        : _name(name)
        , _address(htonl((127u << 24) | (static_cast<unsigned>(n) << 8) | 1u))
        , _session(this, XCPeerDP::GameApplicationId)
    {
        _session.SetLocalAddress(QHostAddress(ntohl(_address)));
        // Any free port, the host's too: never the game's own, where a real session may be.
        _session.SetPort(0);
    }
    ~Player() override { _session.Close(); }

    // Starts the session's thread and finds it: the one thread that was not there before.
    bool Start(int silence_ms)
    {
        const std::set<long> before = Threads();
        if (!_session.Initialize()) return false;
        for (const long tid : Threads()) {
            if (before.count(tid) != 0) continue;
            if (_tid != 0) return false;
            _tid = tid;
        }
        {
            const std::lock_guard<std::mutex> lock(sources_lock);
            sources[_tid] = _address;
        }
        _session.SetSilenceLimit(silence_ms);
        return _tid != 0 && _session.CreateDeviceAddress() && _session.SetPlayerName(_name.c_str());
    }

    bool Host() { return _session.Host("Idle"); }

    bool Join(uint16_t port)
    {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        return _session.EnumHosts(address.c_str()) && _session.Connect(nullptr, 0);
    }

    bool event(QEvent *event) override
    {
        switch (static_cast<int>(event->type())) {
        case XCPeerDP::TextReceived:
            (void)_session.PopReceived();
            return true;
        case XCPeerDP::PlayerJoined:
        case XCPeerDP::PlayerLeft:
            (void)_session.PopPlayerName();
            (void)_session.PopPlayerId();
            return true;
        case XCPeerDP::HostMigrated:
            return true;
        default:
            return QObject::event(event);
        }
    }

    std::string _name;
    in_addr_t _address;
    XCPeerDP _session;
    long _tid = 0;
};

// The main thread's event loop for a while, asleep between events: its own wake-ups are no
// share of what is measured, but they load the machine.
void RunFor(Clock::duration period)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(period).count();
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

extern "C" int connect(int fd, const sockaddr *to, socklen_t size)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    const in_addr_t source = SourceOf(static_cast<long>(syscall(SYS_gettid)));
    if (to != nullptr && to->sa_family == AF_INET && source != htonl(INADDR_ANY)) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = source;
        (void)::bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from);
    }
    return next(fd, to, size);
}

int main(int argc, char **argv)
{
    const int players = argc >= 3 ? std::atoi(argv[1]) : 0;
    const int seconds = argc >= 3 ? std::atoi(argv[2]) : 0;
    const int settle = argc >= 4 ? std::atoi(argv[3]) : 30;
    const int silence = argc >= 5 ? std::atoi(argv[4]) : XCPeerDP::DefaultSilenceLimitMs;
    if (argc < 3 || argc > 5 || players < 2 || players > 255 || seconds < 1 || settle < 0 ||
        silence < 1) {
        std::fprintf(stderr, "usage: e2e_idle <players> <seconds> [<settle seconds> [<silence "
                             "limit ms>]]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<Player>> all;
    // The sessions start spread evenly over one ping interval (a sixth of the silence limit), as
    // computers started at unrelated moments would be, not all within a few milliseconds.
    const auto spacing = std::chrono::milliseconds(silence / 6) / players;
    const auto started = Clock::now();
    for (int i = 0; i < players; ++i) {
        RunFor(started + spacing * i - Clock::now());
        all.push_back(std::make_unique<Player>(i == 0 ? "Host" : "Caller " + std::to_string(i), i));
        if (!all.back()->Start(silence)) {
            std::fprintf(stderr, "error: session %d did not start\n", i);
            return 1;
        }
        const bool in = i == 0 ? all[0]->Host() : all[i]->Join(all[0]->_session.ListenPort());
        if (!in) {
            std::fprintf(stderr, "error: %s could not %s\n", all[i]->_name.c_str(),
                         i == 0 ? "host" : "join");
            return 1;
        }
    }
    // Everyone has everyone.
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    const auto complete = [&] {
        return std::all_of(all.begin(), all.end(), [&](const auto &player) {
            return player->_session.Members().size() == static_cast<size_t>(players);
        });
    };
    while (!complete()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "error: the players did not all see each other\n");
            return 1;
        }
        RunFor(std::chrono::milliseconds(100));
    }
    RunFor(std::chrono::seconds(settle));
    std::vector<Cost> start;
    for (const auto &player : all)
        start.push_back(CostOf(player->_tid));
    const auto begun = Clock::now();
    RunFor(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - begun).count();
    std::vector<double> callers;
    for (size_t i = 0; i < all.size(); ++i) {
        const Cost end = CostOf(all[i]->_tid);
        if (start[i]._wakeups < 0 || end._wakeups < 0) {
            std::fprintf(stderr, "error: no thread %ld\n", all[i]->_tid);
            return 1;
        }
        const double wakeups = static_cast<double>(end._wakeups - start[i]._wakeups) / elapsed;
        const double cpu = (end._cpu_ms - start[i]._cpu_ms) / elapsed;
        std::printf("%-10s of %zu: %.2f wake-ups/s, %.3f ms processor/s\n", all[i]->_name.c_str(),
                    all[i]->_session.Members().size(), wakeups, cpu);
        if (i > 0) callers.push_back(wakeups);
    }
    std::sort(callers.begin(), callers.end());
    std::printf("callers: wake-ups/s lowest %.2f, median %.2f, highest %.2f over %.1f s\n",
                callers.front(),
                (callers[(callers.size() - 1) / 2] + callers[callers.size() / 2]) / 2,
                callers.back(), elapsed);
    std::fflush(stdout);
    // The callers first, so that none reports its host gone.
    while (!all.empty())
        all.pop_back();
    return 0;
}

#pragma once

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qiv::test {

// The built qiv-tunnel as its unit runs it, inside a namespace test
// (QIV_RUN_IN_NETNS): its folders in the test's work folder, the stand-in
// core as the test core user and the running test binary as its client.
// Started by the constructor, which fails the test when the program does not
// answer; stopped with SIGTERM by the destructor.
class TunnelProgramRun {
public:
    explicit TunnelProgramRun(QStringList extraArguments = {});
    ~TunnelProgramRun();
    TunnelProgramRun(const TunnelProgramRun&) = delete;
    TunnelProgramRun& operator=(const TunnelProgramRun&) = delete;

    // As a crash would: no teardown at all.
    void killHard();
    bool running() const { return process_.state() != QProcess::NotRunning; }

    static std::filesystem::path runFolder();
    static std::filesystem::path stateFolder();
    static std::filesystem::path selfPath();

private:
    void start(const QStringList& extraArguments);

    QProcess process_;
};

// What the tunnel leaves on the host, read with `ip -j` inside the namespace.
namespace TunnelHost {

// Rules of the tunnel's set (priorities 100 to 120) in one family ("-4", "-6").
std::size_t ruleCount(const char* family);
// Routes of the tunnel's table in one family.
std::size_t routeCount(const char* family);
// The TUN links on the namespace.
std::vector<std::string> tunLinks();

// No rule, route or TUN left, and the resolver file as it was.
void expectRestored(const std::string& resolverBefore);
// The full set in place over one TUN with `address`, and the resolver file naming `dns`.
void expectTunnelled(const std::string& address, const std::string& dns);

}  // namespace TunnelHost
}  // namespace qiv::test

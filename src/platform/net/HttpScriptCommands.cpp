// Script commands of the HTTP layer:
//   http serve DIR       serves DIR (absolute, or relative to the game root) on a loopback port for the
//                        rest of the run; $HTTP in later lines is its base address
//   http get URL         starts a GET; its outcome is logged when it is delivered
//   http wait [SECONDS]  lets real sockets finish the running transfers (up to SECONDS, default 5)
//                        without running frames; their callbacks run in the next frame
//   expect hit "TEXT"    a request line received by the served folder contains TEXT
//   expect nohit "TEXT"  none does (checked once the running transfers have finished)
// The expectations first let running transfers finish (up to 2 s of real time), so a request that a
// frame has already started is seen whatever the speed of the frames.

#include <filesystem>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/net/Http.h"
#include "platform/net/LocalHttpServer.h"
#include "platform/script/ScriptRunner.h"

namespace hp {

namespace {

constexpr double kExpectWaitSeconds = 2.0;

// Keeps the script's server alive as long as its engine.
class ScriptHttpServer final : public EngineSystem {
public:
    explicit ScriptHttpServer(Engine&) {}
    std::unique_ptr<LocalHttpServer> server;
};
HP_ENGINE_SYSTEM(ScriptHttpServer, 701);

ScriptHttpServer* serverSystem(ScriptRunner& r) {
    return r.engine().system<ScriptHttpServer>();
}

std::string unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// Lets transfers already started reach the server.
void settle(ScriptRunner& r) {
    if (auto* c = r.engine().system<HttpClient>()) c->pump(kExpectWaitSeconds);
}

std::optional<std::string> httpCommand(ScriptRunner& r, const std::vector<std::string>& args) {
    if (args.empty()) return "usage: http serve DIR | http get URL | http wait [SECONDS]";
    if (args[0] == "serve") {
        if (args.size() != 2) return "usage: http serve DIR";
        std::filesystem::path dir(args[1]);
        if (dir.is_relative()) dir = std::filesystem::path(r.engine().root()) / dir;
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) return "no folder " + dir.string();
        auto* sys = serverSystem(r);
        if (!sys) return "the HTTP script service is missing";
        auto server = std::make_unique<LocalHttpServer>(dir.string());
        if (!server->running()) return "cannot serve " + dir.string() + ": " + server->error();
        r.setVariable("HTTP", server->baseUrl());
        log::Info("http serve {} at {}", dir.string(), server->baseUrl());
        sys->server = std::move(server);  // a previous server stops here
        return std::nullopt;
    }
    if (args[0] == "get") {
        if (args.size() != 2) return "usage: http get URL";
        std::string url = args[1];
        Http::Get(url, [url](const HttpResponse& resp) {
            if (resp.ok)
                log::Info("http get {}: status {}, {} bytes", url, resp.status, resp.body.size());
            else
                log::Info("http get {} failed: {}", url, resp.error);
        });
        return std::nullopt;
    }
    if (args[0] == "wait") {
        double seconds = 5.0;
        if (args.size() == 2) {
            char* end = nullptr;
            seconds = std::strtod(args[1].c_str(), &end);
            if (end == args[1].c_str() || *end != '\0' || seconds < 0) return "usage: http wait [SECONDS]";
        }
        auto* c = r.engine().system<HttpClient>();
        if (c && !c->pump(seconds)) return "transfers still running after the wait";
        return std::nullopt;
    }
    return "unknown http command '" + args[0] + "'";
}

std::optional<std::string> expectHit(ScriptRunner& r, const std::string& rest, bool wanted) {
    std::string text = unquote(rest);
    if (text.empty()) return std::string("usage: expect ") + (wanted ? "hit" : "nohit") + " \"TEXT\"";
    auto* sys = serverSystem(r);
    if (!sys || !sys->server) return "no folder is served (use http serve DIR first)";
    settle(r);
    bool hit = sys->server->received(text);
    std::string message;
    if (hit != wanted) {
        message = wanted ? "expected a request containing \"" + text + "\"; received:"
                         : "expected no request containing \"" + text + "\"; received:";
        for (auto& l : sys->server->requestLines()) message += "\n    " + l;
    }
    r.expectation(hit == wanted, message);
    return std::nullopt;
}

[[maybe_unused]] const bool kCommands = [] {
    ScriptRunner::addCommand("http",
                             "http serve DIR | http get URL | http wait [S]  serve a folder on a loopback "
                             "port ($HTTP), start a GET, "
                             "let transfers finish",
                             [](ScriptRunner& r, const std::vector<std::string>& args, const std::string&) {
                                 return httpCommand(r, args);
                             });
    ScriptRunner::addCommand(
        "expect hit",
        "expect hit \"TEXT\"                       a request line received by http serve "
        "contains TEXT",
        [](ScriptRunner& r, const std::vector<std::string>&, const std::string& rest) {
            return expectHit(r, rest, true);
        });
    ScriptRunner::addCommand(
        "expect nohit", "expect nohit \"TEXT\"                     no request line received contains TEXT",
        [](ScriptRunner& r, const std::vector<std::string>&, const std::string& rest) {
            return expectHit(r, rest, false);
        });
    return true;
}();

}  // namespace

}  // namespace hp

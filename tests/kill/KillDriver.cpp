// The kill test: the game writes progress into a data folder (it wins activity 0, then stores a run of
// values with `prefs set`), and is killed with SIGKILL at a random moment; the driver then checks that
// every write the game acknowledged in its log is in the store, that the store passes SQLite's
// integrity_check, and that the next start opens it without calling it damaged. Seeded, so a failing
// cycle can be run again.
//
//   hallpass-killtest --hallpass BIN --root DIR [--cycles N] [--seed S] [--values N]
//
// Exits 0 when every cycle held, 1 with one line per lost write otherwise.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Args {
    std::string hallpass, root;
    int cycles = 50;
    unsigned seed = 1;
    int values = 150;
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs hallpass on the script; kills it after `killAfterMs` (negative: lets it finish). Returns true
// when it was killed.
bool runGame(const Args& a, const fs::path& data, const fs::path& script, int killAfterMs,
             int* tookMs = nullptr) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execl(a.hallpass.c_str(), a.hallpass.c_str(), "--headless", "--root", a.root.c_str(), "--data-dir",
                data.c_str(), "--seed", "1", "--script", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool killed = false;
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (true) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (killAfterMs >= 0 && ms >= killAfterMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            killed = WIFSIGNALED(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (tookMs)
        *tookMs = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
    return killed;
}

// The store's values of the given keys, and its integrity_check verdict.
bool readStore(const fs::path& file, std::map<std::string, long long>& values, std::string& verdict) {
    sqlite3* db = nullptr;
    // Read-write: a journal left by the killed run is rolled back on open, as the game's next start does.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        verdict = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* s = nullptr;
    verdict.clear();
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW)
            verdict += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    } else {
        verdict = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    values.clear();
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE kind = 'int'", -1, &s, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW)
            values[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--hallpass")
            a.hallpass = v;
        else if (k == "--root")
            a.root = v;
        else if (k == "--cycles")
            a.cycles = std::stoi(v);
        else if (k == "--seed")
            a.seed = static_cast<unsigned>(std::stoul(v));
        else if (k == "--values")
            a.values = std::stoi(v);
    }
    if (a.hallpass.empty() || a.root.empty()) {
        std::cerr
            << "usage: hallpass-killtest --hallpass BIN --root DIR [--cycles N] [--seed S] [--values N]\n";
        return 2;
    }
    std::string tmpl = (fs::temp_directory_path() / "hp-kill-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 2;
    const fs::path dir = tmpl, data = dir / "data", script = dir / "progress.hps";
    const fs::path log = data / "hallpass.log", store = data / "prefs.sqlite";

    // Win activity 0 (the acceptance script's moves), then one value per line.
    fs::path win = fs::path(a.root) / "tests/scripts/gameplay/school/activity0_win.hps";
    std::string winText = readAll(win);
    if (winText.empty()) {
        std::cerr << "kill test: cannot read " << win << "\n";
        return 2;
    }

    // Every third run wins the activity before its values (the win is most of a run's time); the
    // others only store values. A first, unkilled run of each kind measures how long it takes; the
    // kills fall inside that span.
    auto withWin = [](int cycle) { return cycle % 3 == 0; };
    auto writeScript = [&](int cycle) {
        std::ofstream out(script, std::ios::trunc);
        if (withWin(cycle)) out << winText << "\n";
        for (int i = 0; i < a.values; ++i)
            out << "prefs set c" << cycle << "_" << i << " int " << cycle * 100000 + i << "\n";
    };
    auto measure = [&](int cycle) {
        writeScript(cycle);
        auto t0 = std::chrono::steady_clock::now();
        runGame(a, data, script, -1);
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                .count());
    };
    // A run that ends before its kill shortens the span of its kind, so the kills keep landing inside
    // runs when the first, cold runs were slower than the later ones.
    int shortSpan = std::max(measure(-1), 50);  // values only (keys c-1_*)
    int longSpan = std::max(measure(0), 50);    // the win and values; cycle 0's log is checked below
    std::mt19937 rng(a.seed);

    std::map<std::string, long long> acknowledged;  // every write a run's log confirmed
    int wins = 0, kills = 0, failures = 0;
    for (int cycle = 0; cycle <= a.cycles; ++cycle) {
        if (cycle > 0) {
            std::error_code ec;
            fs::remove(log, ec);
            fs::remove(fs::path(log.string() + ".1"), ec);
            writeScript(cycle);
            int& span = withWin(cycle) ? longSpan : shortSpan;
            int took = 0;
            bool killed = runGame(a, data, script, std::uniform_int_distribution<int>(0, span)(rng), &took);
            kills += killed;
            if (!killed) span = std::max(std::min(span, took), 50);
        }
        // What this run acknowledged: its "stored" lines, and the win once a later line shows that the
        // win sequence went past its unlock step.
        std::istringstream lines(readAll(log));
        std::string line;
        bool winShown = false, won = false;
        while (std::getline(lines, line)) {
            if (winShown && line.find("ActivityPref") == std::string::npos) won = true;
            if (line.find("ActivityPref0") != std::string::npos) winShown = true;
            auto p = line.find("script: prefs ");
            auto q = line.find(" stored");
            if (p == std::string::npos || q == std::string::npos) continue;
            std::string kv = line.substr(p + 14, q - p - 14);
            auto eq = kv.find(" = ");
            if (eq != std::string::npos) acknowledged[kv.substr(0, eq)] = std::stoll(kv.substr(eq + 3));
        }
        if (line.find("is damaged") != std::string::npos ||
            readAll(log).find("is damaged") != std::string::npos) {
            std::cout << "cycle " << cycle << ": the game found the store damaged\n";
            ++failures;
        }
        wins += won;
        std::map<std::string, long long> values;
        std::string verdict;
        if (!readStore(store, values, verdict) || verdict != "ok") {
            std::cout << "cycle " << cycle << ": integrity_check: " << verdict << "\n";
            ++failures;
            continue;
        }
        for (const auto& [k, v] : acknowledged) {
            auto it = values.find(k);
            if (it == values.end() || it->second != v) {
                std::cout << "cycle " << cycle << ": acknowledged " << k << " = " << v << " is "
                          << (it == values.end() ? std::string("missing") : std::to_string(it->second))
                          << "\n";
                ++failures;
            }
        }
        auto unlocked = values.find("UnlockedLevel");
        auto cash = values.find("Cash");
        if (wins > 0 && (unlocked == values.end() || unlocked->second < 1 || cash == values.end() ||
                         cash->second < 500 + 1000LL * wins)) {
            std::cout << "cycle " << cycle << ": " << wins << " acknowledged wins, but UnlockedLevel "
                      << (unlocked == values.end() ? -1 : unlocked->second) << " and Cash "
                      << (cash == values.end() ? -1 : cash->second) << "\n";
            ++failures;
        }
    }
    std::cout << "kill test: " << a.cycles << " cycles (seed " << a.seed << "), " << kills
              << " killed mid-run, " << acknowledged.size() << " acknowledged writes, " << wins
              << " acknowledged wins, " << failures << " failures\n";
    std::error_code ec;
    fs::remove_all(dir, ec);
    return failures == 0 && acknowledged.size() > 0 ? 0 : 1;
}

// hallpass: the game. With a display it will open the window; without one (or with --headless) a bot
// plays activity 0 (content/demo/activity0.hps), --scene runs one scene, --script runs a script.

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/script/ScriptRunner.h"
#include "platform/settings/Settings.h"

namespace {

// Merges the --settings file over the engine's settings; a file that cannot be used is reported and the
// run goes on with the other layers.
void loadSettingsOption(const std::string& path) {
    if (path.empty()) return;
    if (!hp::Settings::LoadFile(path))
        std::cerr << "hallpass: settings file " << path << " not used (see the log)\n";
}

std::string defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/hallpass";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/hallpass";
    return ".hallpass-data";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Hallpass: sneak through the school and the house while the teacher hunts you."};
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::string root;
    std::string scene;
    std::string settingsFile;
    double seconds = 10.0;
    bool verbose = false;
    bool scriptHelp = false;
    std::optional<uint32_t> seed;
    cli.add_flag("--headless", headless, "run without a window");
    cli.add_option("--script", script, "run an automation script headless and print 'N passed, N failed'");
    cli.add_option("--seed", seed, "seed of the random generator");
    cli.add_option(
        "--data-dir", dataDir,
        "persistent data folder (default: a fresh folder for scripts, ~/.local/share/hallpass otherwise)");
    cli.add_option("--root", root,
                   "folder holding content/ and resources/ (default: HALLPASS_ROOT or the source tree)");
    cli.add_option("--scene", scene, "run this scene for --seconds instead of the bot's activity");
    cli.add_option("--settings", settingsFile,
                   "settings file merged over config/settings.json and <data dir>/settings.json");
    cli.add_option("--seconds", seconds, "length of the headless demo in game seconds");
    cli.add_flag("--verbose", verbose, "print every log line on the console");
    cli.add_flag("--script-help", scriptHelp, "list the script commands");
    CLI11_PARSE(cli, argc, argv);

    if (scriptHelp) {
        std::cout << hp::ScriptRunner::help();
        return 0;
    }

    if (!script.empty()) {
        hp::EngineOptions opts;
        opts.root = root;
        opts.dataDir = dataDir;  // empty: a fresh folder removed at the end
        opts.headless = true;
        opts.seed = seed.value_or(1);
        opts.consoleLog = verbose;
        hp::Engine engine(opts);
        loadSettingsOption(settingsFile);
        hp::ScriptRunner runner(engine, std::cout);
        runner.runFile(script);
        std::cout << runner.passed() << " passed, " << runner.failed() << " failed" << std::endl;
        return runner.failed() == 0 ? 0 : 1;
    }

    bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!headless && hasDisplay) {
        std::cerr << "hallpass: the window is not part of this build yet; running the headless demo\n";
    }
    // Without a window and without --scene, a bot plays activity 0 the way a player would, in a fresh
    // data folder so the player's own progress is left alone.
    if (scene.empty()) {
        hp::EngineOptions botOpts;
        botOpts.root = root;
        botOpts.dataDir = dataDir;
        botOpts.headless = true;
        botOpts.seed = seed.value_or(1);
        botOpts.consoleLog = true;
        hp::Engine bot(botOpts);
        std::string route = bot.root() + "/content/demo/activity0.hps";
        if (std::filesystem::exists(route)) {
            loadSettingsOption(settingsFile);
            hp::ScriptRunner runner(bot, std::cout);
            runner.runFile(route);
            std::cout << runner.passed() << " passed, " << runner.failed() << " failed" << std::endl;
            return runner.failed() == 0 ? 0 : 1;
        }
    }
    hp::EngineOptions opts;
    opts.root = root;
    opts.dataDir = dataDir.empty() ? defaultDataDir() : dataDir;
    opts.headless = true;
    opts.seed = seed;
    opts.consoleLog = true;
    hp::Engine engine(opts);
    loadSettingsOption(settingsFile);
    auto& list = engine.scenes().buildList();
    std::string first = !scene.empty() ? scene : (list.empty() ? std::string() : list.front());
    if (first.empty()) {
        hp::log::Error("no scene to run: the build list is empty");
        return 1;
    }
    if (!engine.scenes().load(first, hp::LoadSceneMode::Single)) return 1;
    // The demo runs in game seconds so it covers the same ground whatever the time scale does.
    while (engine.time().time < seconds && !engine.app().quitRequested()) {
        engine.step();
        if (engine.time().unscaledTime > seconds * 100.0) break;  // a frozen time scale ends the demo too
    }
    hp::log::Info("demo ended after {:.1f} s of game time, {} frames", engine.time().time,
                  engine.time().frameCount);
    return 0;
}

// hallpass: the game. With a display it opens the window and plays from the first scene of the build
// list (or --scene); --screenshot FILE --after SECONDS draws that moment on a fixed clock, writes it
// as a PNG and exits (after running --script first when one is given). Without a display (or with
// --headless) a bot plays activity 0 (content/demo/activity0.hps), --scene runs scenes headless and
// --script runs an automation script headless.

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/script/ScriptRunner.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "render/Window.h"
#include "scripted/TriggerComponents.h"
#include "session/GameManager.h"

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

// Loads the --scene list (the first as the only scene, the others added on top), or the first scene of
// the build list when the list is empty. False when nothing could be loaded (logged).
bool loadScenes(hp::Engine& engine, const std::vector<std::string>& scenes) {
    std::vector<std::string> names = scenes;
    if (names.empty() && !engine.scenes().buildList().empty())
        names.push_back(engine.scenes().buildList().front());
    if (names.empty()) {
        hp::log::Error("no scene to run: the build list is empty");
        return false;
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (!engine.scenes().load(names[i], i == 0 ? hp::LoadSceneMode::Single : hp::LoadSceneMode::Additive))
            return false;
    return true;
}

// The game's keys that are not engine input of their own: E presses the context action button while it
// is shown, P opens and closes the pause panel during play.
void handleGameKey(hp::KeyCode key) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (key == hp::KeyCode::E && gm->ActionBtn && gm->ActionBtn->gameObject().activeInHierarchy()) {
        std::string why;
        if (!gm->ActionBtn->Click(why)) hp::log::Info("action button: {}", why);
    } else if (key == hp::KeyCode::P) {
        if (gm->pausePanel && gm->pausePanel->activeSelf())
            gm->Resume();
        else if (hp::Time::timeScale() > 0.999f)
            gm->PausePanelShow_pauseButton();
    }
}

// The object the guide arrow points at: the current step of the objective, marked in the world.
const hp::GameObject* objectiveTarget() {
    for (ArrowController* a : hp::FindObjectsOfType<ArrowController>())
        if (a->Target && a->gameObject().activeInHierarchy()) return a->Target.get();
    return nullptr;
}

bool pausePanelUp() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->pausePanel && gm->pausePanel->activeInHierarchy();
}

struct WindowRun {
    std::string screenshot;
    double after = 0.0;
    std::optional<double> seconds;  // interactive: close after this much game time
};

// Plays in a window. Returns the exit code, or nullopt when no window could be opened (the caller then
// runs headless).
std::optional<int> playInWindow(const hp::EngineOptions& opts, const WindowRun& run,
                                const std::vector<std::string>& scenes, const std::string& script,
                                const std::string& settingsFile) {
    hp::Engine engine(opts);
    loadSettingsOption(settingsFile);
    std::string error;
    hp::render::WindowOptions wo;
    wo.audio = run.screenshot.empty();  // a picture needs no sound device
    auto window = hp::render::Window::open(engine, wo, &error);
    if (!window) {
        std::cerr << "hallpass: no window (" << error << "); running headless\n";
        return std::nullopt;
    }
    window->setKeyHandler(handleGameKey);
    window->setKeyMap(hp::render::Window::defaultKeyMap(), pausePanelUp);
    window->setHighlight(objectiveTarget);
    int code = 0;
    if (!script.empty()) {
        hp::ScriptRunner runner(engine, std::cout);
        runner.runFile(script);
        std::cout << runner.passed() << " passed, " << runner.failed() << " failed" << std::endl;
        code = runner.failed() == 0 ? 0 : 1;
    } else if (!loadScenes(engine, scenes)) {
        return 1;
    }
    hp::render::RunOptions ro;
    if (!run.screenshot.empty()) {
        ro.fixedClock = true;
        ro.drawEveryFrame = false;
        ro.screenshot = run.screenshot;
        ro.gameSeconds = engine.time().time + std::max(run.after, 0.0);
    } else {
        ro.gameSeconds = run.seconds;
    }
    int shot = window->run(ro);
    hp::render::FrameStats fs = window->frameStats();
    if (fs.frames > 0)
        hp::log::Info("window: {} frames, {:.2f} ms mean, {:.2f} ms p95, {:.2f} ms max", fs.frames, fs.meanMs,
                      fs.p95Ms, fs.maxMs);
    return code != 0 ? code : shot;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Hallpass: sneak through the school and the house while the teacher hunts you."};
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::string root;
    std::vector<std::string> scene;
    std::string settingsFile;
    double seconds = 10.0;
    bool verbose = false;
    bool scriptHelp = false;
    std::string screenshot;
    double after = 0.0;
    std::optional<uint32_t> seed;
    cli.add_flag("--headless", headless, "run without a window");
    cli.add_option("--script", script,
                   "run an automation script (headless, or in the window before --screenshot) and print 'N "
                   "passed, N failed'");
    cli.add_option("--seed", seed, "seed of the random generator");
    cli.add_option(
        "--data-dir", dataDir,
        "persistent data folder (default: a fresh folder for scripts, ~/.local/share/hallpass otherwise)");
    cli.add_option("--root", root,
                   "folder holding content/ and resources/ (default: HALLPASS_ROOT or the source tree)");
    cli.add_option(
        "--scene", scene,
        "run this scene instead of the bot's activity (repeat to add scenes on top: --scene School "
        "--scene GamePlay)");
    cli.add_option("--settings", settingsFile,
                   "settings file merged over config/settings.json and <data dir>/settings.json");
    cli.add_option("--seconds", seconds, "length of the headless demo in game seconds");
    cli.add_flag("--verbose", verbose, "print every log line on the console");
    cli.add_flag("--script-help", scriptHelp, "list the script commands");
    cli.add_option(
        "--screenshot", screenshot,
        "write a PNG of the window's frame after --after seconds of game time (fixed clock) and exit");
    cli.add_option("--after", after, "game seconds before the --screenshot frame (after --script, if given)");
    CLI11_PARSE(cli, argc, argv);

    if (scriptHelp) {
        std::cout << hp::ScriptRunner::help();
        return 0;
    }

    bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    bool windowed = !headless && hasDisplay;
    if (!screenshot.empty() && !windowed) {
        std::cerr << "hallpass: --screenshot needs a display (and no --headless)\n";
        return 1;
    }

    if (windowed && (script.empty() || !screenshot.empty())) {
        hp::EngineOptions opts;
        opts.root = root;
        opts.consoleLog = true;
        WindowRun run;
        if (!screenshot.empty()) {
            // A picture must come out the same every time: fixed clock, seed 1, a fresh data folder,
            // and no other process started (the engine's headless services).
            opts.dataDir = dataDir;
            opts.headless = true;
            opts.seed = seed.value_or(1);
            opts.consoleLog = verbose;
            run.screenshot = screenshot;
            run.after = after;
        } else {
            opts.dataDir = dataDir.empty() ? defaultDataDir() : dataDir;
            opts.headless = false;
            opts.seed = seed;
            if (cli.count("--seconds")) run.seconds = seconds;
        }
        if (auto code = playInWindow(opts, run, scene, script, settingsFile)) return *code;
        if (!screenshot.empty()) return 1;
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
    if (!loadScenes(engine, scene)) return 1;
    // The demo runs in game seconds so it covers the same ground whatever the time scale does.
    while (engine.time().time < seconds && !engine.app().quitRequested()) {
        engine.step();
        if (engine.time().unscaledTime > seconds * 100.0) break;  // a frozen time scale ends the demo too
    }
    hp::log::Info("demo ended after {:.1f} s of game time, {} frames", engine.time().time,
                  engine.time().frameCount);
    return 0;
}

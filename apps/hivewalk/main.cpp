// hivewalk: the population sandbox. Runs the "Hivewalk" scene's crowd on the fixed clock, prints a
// status line per simulated 10 s and a summary at the end; --csv writes the same series. With a display
// (and no --headless) the crowd is shown from above in a window, each citizen a figure dressed in the
// colour of what it is doing, with the status figures and live plots (Tab folds the panel); the world
// follows the wall clock and the window says when it falls behind. --screenshot FILE --after S writes
// that view after S simulated seconds and exits; --frames N stops after N drawn frames and prints the
// time spent drawing and simulating per frame.

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/JobPool.h"
#include "platform/core/Reflect.h"
#include "platform/image/ImageData.h"
#include "platform/nav/NavMesh.h"
#include "population/agents/GajoCitizen.h"
#include "population/world/GajoFollower.h"
#include "population/world/GajoWorker.h"
#include "population/world/Sandbox.h"
#include "render/CrowdView.h"
#include "render/Window.h"

namespace {

// The label a citizen, follower or worker is drawn with: a citizen's life state when it is not alive,
// otherwise the action it is carrying out; nullopt for everything else in the scene.
std::optional<std::string> agentLabel(const hp::GameObject& o) {
    if (const auto* c = o.GetComponent<GajoCitizen>()) {
        using S = GajoCitizen::GajoState;
        if (c->iEstado == S::ZOMBIE) return std::string("ZOMBIE");
        if (c->iEstado == S::MORTO) return std::string("MORTO");
        if (c->iEstado != S::VIVO) return std::string("INITIALIZE");
        static const hp::TypeInfo* actions = hp::reflect::find("Actions.TypeOfActionBeingPerformed");
        if (actions) return actions->enumName(static_cast<int64_t>(c->whatAmIDoing));
        return std::to_string(static_cast<int>(c->whatAmIDoing));
    }
    if (o.GetComponent<GajoWorker>()) return std::string("worker");
    if (o.GetComponent<GajoFollower>()) return std::string("follower");
    return std::nullopt;
}

struct WindowRun {
    std::string screenshot;
    double after = 10.0;
    std::optional<double> seconds;
    std::optional<uint64_t> frames;
    double startAt = 0.0;
    std::optional<float> distance;
};

// Shows the sandbox in a window until it is closed (or, with a screenshot, until `after` simulated
// seconds). nullopt when no window can be opened: the caller runs headless.
std::optional<int> runInWindow(hp::Engine& engine, Sandbox& sandbox, const WindowRun& run) {
    std::string error;
    hp::render::WindowOptions wo;
    wo.title = "Hivewalk";
    wo.audio = false;
    auto window = hp::render::Window::open(engine, wo, &error);
    if (!window) {
        std::cerr << "hivewalk: no window (" << error << "); running headless\n";
        return std::nullopt;
    }
    hp::render::CrowdView view(*window);
    view.setLabeler(agentLabel);
    // Colours come from the view's fixed table; the label also says how some figures look and move.
    view.setRole("worker", hp::render::CrowdRole::Worker);
    view.setRole("follower", hp::render::CrowdRole::Follower);
    view.setMotion("MORTO", hp::render::CrowdMotion::Lying);
    view.setMotion("ZOMBIE", hp::render::CrowdMotion::Shamble);
    window->setKeyHandler([&view](hp::KeyCode key) {
        if (key == hp::KeyCode::Tab) view.setPanelCollapsed(!view.panelCollapsed());
    });
    SandboxStatus status = sandbox.status();
    view.addFigure("time", [&] { return fmt::format("{:.1f} s", status.time); });
    view.addFigure("citizens", [&] { return std::to_string(status.citizens); });
    view.addFigure("alive / zombies", [&] { return fmt::format("{} / {}", status.alive, status.zombies); });
    view.addFigure("interacting pairs", [&] { return std::to_string(status.interactingPairs); });
    view.addFigure("feeding / meals", [&] { return fmt::format("{} / {}", status.feeding, status.meals); });
    view.addFigure("deaths / rebirths",
                   [&] { return fmt::format("{} / {}", status.deaths, status.rebirths); });
    view.addFigure("Shannon / evenness", [&] {
        return fmt::format("{:.4f} / {:.4f}", status.diversity.shannon, status.diversity.evenness);
    });
    view.addSeries("alive", [&] { return static_cast<float>(status.alive); });
    view.addSeries("zombies", [&] { return static_cast<float>(status.zombies); });
    view.addSeries("interacting pairs", [&] { return static_cast<float>(status.interactingPairs); });
    view.addSeries("Shannon", [&] { return status.diversity.shannon; });
    view.addSeries("evenness", [&] { return status.diversity.evenness; });

    if (run.distance) {
        view.fit();
        view.setView(view.focus(), *run.distance);
    }
    // Pictures: the crowd steps on the fixed clock whatever the display's pace, so a picture shows
    // what its headless twin computes.
    if (!run.screenshot.empty()) {
        while (engine.time().time < run.after - 1e-9 && !engine.app().quitRequested()) {
            sandbox.step();
            status = sandbox.status();
        }
        hp::ImageData picture = window->capture();
        std::string why;
        if (!hp::WritePng(run.screenshot, picture, &why)) {
            std::cerr << "hivewalk: cannot write " << run.screenshot << ": " << why << "\n";
            return 1;
        }
        std::cout << "screenshot: " << run.screenshot << " at t=" << engine.time().time << "s" << std::endl;
        return 0;
    }
    while (engine.time().time < run.startAt - 1e-9 && !engine.app().quitRequested()) {
        sandbox.step();
        status = sandbox.status();
    }
    // Live: the world follows the wall clock in fixed steps (the engine's frame time each). When the
    // steps cost more than the frame has, the view falls behind rather than freezing: a frame spends at
    // most kSimulationBudget on steps (always at least one when one is due) and at most
    // kMaxStepsPerFrame steps, the backlog beyond one step is dropped, and the window says how far
    // behind it is.
    using Clock = std::chrono::steady_clock;
    constexpr int kMaxStepsPerFrame = 4;
    constexpr double kSimulationBudget = 0.025;  // wall seconds per frame
    const double step = engine.options().frameTime;
    double owed = 0.0;
    auto last = Clock::now();
    // Pace over the last second or so: game seconds stepped per wall second.
    double paceWall = 0.0, paceGame = 0.0;
    double simMs = 0.0, drawMs = 0.0;
    uint64_t frames = 0, steps = 0;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto runStart = Clock::now();
    while (window->pumpEvents() && !engine.app().quitRequested()) {
        if (run.seconds && engine.time().time >= *run.seconds - 1e-9) break;
        if (run.frames && frames >= *run.frames) break;
        auto now = Clock::now();
        double wall = std::chrono::duration<double>(now - last).count();
        last = now;
        owed += wall;
        int n = 0;
        auto simStart = Clock::now();
        double spent = 0.0;
        while (owed >= step && n < kMaxStepsPerFrame && !engine.app().quitRequested()) {
            // Another step only when it fits the budget at the pace of the ones before.
            if (n > 0 && spent + spent / n > kSimulationBudget) break;
            sandbox.step();
            owed -= step;
            ++n;
            spent = std::chrono::duration<double>(Clock::now() - simStart).count();
        }
        owed = std::min(owed, step);  // what could not be run is dropped
        status = sandbox.status();
        // The previous picture is shown now and this one drawn while the next steps run.
        auto drawStart = Clock::now();
        window->submitFrame();
        auto drawEnd = Clock::now();
        ++frames;
        steps += static_cast<uint64_t>(n);
        simMs += ms(drawStart - simStart);
        drawMs += ms(drawEnd - drawStart);
        paceWall += wall;
        paceGame += n * step;
        if (paceWall >= 1.0) {
            view.setPace(paceGame / paceWall);
            paceWall = paceGame = 0.0;
        }
    }
    window->presentFrame();
    // Drawing is the time spent handing a picture over and waiting for the one before it; the
    // driver draws while the steps run, so a frame takes less than the two added up.
    if (frames > 0)
        std::cout
            << fmt::format(
                   "window: {} frames, {:.1f} ms per frame ({:.1f} ms drawing and {:.1f} ms "
                   "simulation), {:.2f} steps of {:.1f} ms game time per frame, {:.1f} game s in the run",
                   frames, ms(Clock::now() - runStart) / static_cast<double>(frames), drawMs / frames,
                   simMs / frames, static_cast<double>(steps) / static_cast<double>(frames), step * 1000.0,
                   engine.time().time)
            << std::endl;
    std::cout << "summary: " << Sandbox::formatStatus(sandbox.status()) << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Hivewalk: the ambient crowd sandbox (citizens, followers and workers)."};
    bool headless = false;
    std::optional<int> citizens;
    double seconds = 60.0;
    uint32_t seed = 1;
    std::string population;
    std::string csv;
    std::string root;
    std::string scene = "Hivewalk";
    bool verbose = false;
    std::string screenshot;
    double after = 10.0;
    std::optional<int> threads;
    int crowdRegions = 1;
    std::optional<uint64_t> windowFrames;
    double startAt = 0.0;
    std::optional<float> distance;
    cli.add_flag("--headless", headless, "run without a window, printing a status line per 10 s");
    cli.add_option("--citizens", citizens, "initial population (default: the population file decides)")
        ->check(CLI::Range(0, 100000));
    cli.add_option("--seconds", seconds, "simulated seconds to run")->check(CLI::Range(0.0, 1e7));
    cli.add_option("--seed", seed, "seed of the random generator");
    cli.add_option("--population", population, "population file to read instead of the shipped one");
    cli.add_option("--csv", csv, "write the status series to this CSV file");
    cli.add_option("--root", root, "folder holding content/ and resources/");
    cli.add_option("--scene", scene, "scene holding the population manager");
    cli.add_flag("--verbose", verbose, "print every log line on the console");
    cli.add_option("--screenshot", screenshot, "in the window: write the view to this PNG file and exit");
    cli.add_option("--after", after, "simulated seconds before the --screenshot picture")
        ->check(CLI::Range(0.0, 1e6));
    cli.add_option("--threads", threads,
                   "worker threads of the process's pool, the main thread included (default: "
                   "HALLPASS_THREADS, else the machine's cores); results do not depend on it")
        ->check(CLI::Range(1, 1024));
    cli.add_option("--crowd-regions", crowdRegions,
                   "split the agents' navigation crowd into N crowds over strips of the ground, updated "
                   "in parallel (1: the single crowd; more changes the run)")
        ->check(CLI::Range(1, 64));
    cli.add_option("--frames", windowFrames, "in the window: stop after this many drawn frames")
        ->check(CLI::Range(uint64_t{1}, uint64_t{100000000}));
    cli.add_option("--start-at", startAt, "in the window: step this many simulated seconds before showing it")
        ->check(CLI::Range(0.0, 1e6));
    cli.add_option("--distance", distance,
                   "in the window: the camera's distance from the field's centre, metres")
        ->check(CLI::Range(2.0f, 2000.0f));
    CLI11_PARSE(cli, argc, argv);
    if (threads) hp::JobPool::shared().setThreadCount(static_cast<size_t>(*threads));
    bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    bool windowed = !headless && hasDisplay;
    if (!screenshot.empty() && !windowed) {
        std::cerr << "hivewalk: --screenshot needs a display (and no --headless)\n";
        return 1;
    }

    hp::EngineOptions opts;
    opts.root = root;
    opts.headless = true;
    opts.seed = seed;
    opts.consoleLog = verbose;
    hp::Engine engine(opts);
    if (crowdRegions > 1) hp::NavMesh::SetCrowdRegions(crowdRegions);

    SandboxOptions sopts;
    sopts.scene = scene;
    sopts.citizens = citizens;
    sopts.populationFile = population;
    Sandbox sandbox(engine, sopts);
    if (!sandbox.start()) {
        std::cerr << "hivewalk: the scene " << scene << " cannot be loaded\n";
        return 1;
    }
    if (windowed) {
        WindowRun run;
        run.screenshot = screenshot;
        run.after = after;
        if (cli.count("--seconds")) run.seconds = seconds;
        run.frames = windowFrames;
        run.startAt = startAt;
        run.distance = distance;
        if (auto code = runInWindow(engine, sandbox, run)) return *code;
    }
    std::ofstream csvFile;
    if (!csv.empty()) {
        csvFile.open(csv, std::ios::trunc);
        if (!csvFile) {
            std::cerr << "hivewalk: cannot write " << csv << "\n";
            return 1;
        }
        csvFile << Sandbox::csvHeader() << "\n";
    }
    double next = 10.0;
    double lastRow = -1.0;
    while (engine.time().time < seconds - 1e-9 && !engine.app().quitRequested()) {
        sandbox.step();
        if (engine.time().time >= next - 1e-9) {
            SandboxStatus s = sandbox.status();
            std::cout << Sandbox::formatStatus(s) << std::endl;
            if (csvFile) csvFile << Sandbox::csvRow(s) << "\n";
            lastRow = s.time;
            next += 10.0;
        }
    }
    SandboxStatus s = sandbox.status();
    if (csvFile && s.time != lastRow) csvFile << Sandbox::csvRow(s) << "\n";
    // The world asks to quit only when it cannot run (no navigation mesh, say): a failed run.
    const bool failed = engine.app().quitRequested();
    if (failed) std::cout << "the world asked to quit (see the log)" << std::endl;
    std::cout << "summary: " << Sandbox::formatStatus(s) << " frames=" << engine.time().frameCount
              << std::endl;
    return failed ? 1 : 0;
}

// hivewalk: the population sandbox. Runs the "Hivewalk" scene's crowd on the fixed clock, prints a
// status line per simulated 10 s and a summary at the end; --csv writes the same series.

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <optional>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "population/world/Sandbox.h"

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
    cli.add_flag("--headless", headless, "run without a window (the only mode of this build)");
    cli.add_option("--citizens", citizens, "initial population (default: the population file decides)")
        ->check(CLI::Range(0, 100000));
    cli.add_option("--seconds", seconds, "simulated seconds to run")->check(CLI::Range(0.0, 1e7));
    cli.add_option("--seed", seed, "seed of the random generator");
    cli.add_option("--population", population, "population file to read instead of the shipped one");
    cli.add_option("--csv", csv, "write the status series to this CSV file");
    cli.add_option("--root", root, "folder holding content/ and resources/");
    cli.add_option("--scene", scene, "scene holding the population manager");
    cli.add_flag("--verbose", verbose, "print every log line on the console");
    CLI11_PARSE(cli, argc, argv);
    if (!headless) std::cerr << "hivewalk: the window is not part of this build yet; running headless\n";

    hp::EngineOptions opts;
    opts.root = root;
    opts.headless = true;
    opts.seed = seed;
    opts.consoleLog = verbose;
    hp::Engine engine(opts);

    SandboxOptions sopts;
    sopts.scene = scene;
    sopts.citizens = citizens;
    sopts.populationFile = population;
    Sandbox sandbox(engine, sopts);
    if (!sandbox.start()) {
        std::cerr << "hivewalk: the scene " << scene << " cannot be loaded\n";
        return 1;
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
    if (engine.app().quitRequested()) std::cout << "the world asked to quit (see the log)" << std::endl;
    std::cout << "summary: " << Sandbox::formatStatus(s) << " frames=" << engine.time().frameCount
              << std::endl;
    return 0;
}

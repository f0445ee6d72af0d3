#pragma once
// Sandbox: runs the population world of one scene on the engine's clock, frame by frame, and keeps
// the running tally a status line reports (citizens alive, zombies, interacting pairs, citizens
// feeding at workers, deaths and rebirths so far, the diversity indices). The headless program steps
// it for a number of simulated seconds; a window can drive the same step() once per rendered frame.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "population/world/CrowdLayout.h"
#include "population/world/PopulationStats.h"

namespace hp {
class Engine;
}

struct SandboxOptions {
    std::string scene = "Hivewalk";  ///< scene of the build list holding the manager
    std::optional<int> citizens;     ///< overrides the initial population (file or scene)
    std::string populationFile;      ///< read instead of the resource "Hivewalk/population"
    bool readPopulationFile = true;  ///< false: the scene's settings alone
    /// Citizens per m² of anchor disc the initial population is given room for: with more citizens
    /// than the anchors hold at this density, anchors are added and the ground grows (CrowdLayout).
    /// The shipped layout (9 anchors of 25 m) holds 1,060 at the default. Unset: the layout as it is.
    std::optional<float> citizensPerSquareMetre = CrowdLayout::kCitizensPerSquareMetre;
    /// The number of citizens the layout is given room for, when not the initial population: for a
    /// caller that creates its citizens itself once the world has started (the benchmark).
    std::optional<int> roomFor;
};

struct SandboxStatus {
    double time = 0.0;         ///< simulated seconds
    int citizens = 0;          ///< live entries of listaGajos
    int alive = 0;             ///< VIVO
    int zombies = 0;           ///< ZOMBIE
    int interactingPairs = 0;  ///< linked citizen pairs
    int feeding = 0;           ///< workers serving a citizen
    int workers = 0;           ///< live workers
    int followers = 0;         ///< live followers
    int deaths = 0;            ///< VIVO → ZOMBIE so far
    int rebirths = 0;          ///< ZOMBIE/MORTO → VIVO so far
    int meals = 0;             ///< exchanges started at workers so far
    DiversityIndices diversity;
};

class Sandbox {
public:
    /// Uses the current engine. Resets the population registry and settings (a fresh world).
    Sandbox(hp::Engine& engine, SandboxOptions options);
    ~Sandbox();

    /// Loads the scene as the only scene; false (logged) when it cannot be loaded.
    bool start();
    /// Runs one frame and updates the tally.
    void step();
    /// Runs frames until `seconds` more simulated seconds have passed (or the application quits).
    void advance(double seconds);
    SandboxStatus status() const;

    /// "t=10.0s citizens=.. alive=.. zombies=.. pairs=.. feeding=.. meals=.. workers=.. followers=..
    /// deaths=.. rebirths=.. shannon=.. evenness=.."
    static std::string formatStatus(const SandboxStatus& s);
    /// The CSV header and one row of the same series.
    static std::string csvHeader();
    static std::string csvRow(const SandboxStatus& s);

private:
    void tally();
    hp::Engine& engine_;
    SandboxOptions options_;
    std::unordered_map<int, int> lastState_;  // citizen id → last seen life state
    std::vector<bool> serving_;               // per worker: it had a client at the last tally
    int deaths_ = 0;
    int rebirths_ = 0;
    int meals_ = 0;
};

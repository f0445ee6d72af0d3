/*
 * Runs a population world frame by frame and derives running totals by comparing each frame with
 * the one before. The constructor resets the shared registries and sets the static options, which
 * has to happen before start loads the scene. After that step advances the engine and then
 * tallies, while status combines the totals with a fresh count over CitizenFactory's lists.
 * Because options and lists are static, two sandboxes alive at once would share them.
 */
#include "population/world/Sandbox.h"

#include <fmt/format.h>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/MarkovTemplate.h"
#include "population/world/CitizenFactory.h"
#include "population/world/FactoryWorld.h"
#include "population/world/GajoFollower.h"
#include "population/world/GajoWorker.h"
#include "population/world/Global.h"
#include "population/world/PopulationFile.h"

using namespace hp;

Sandbox::Sandbox(Engine& engine, SandboxOptions options) : engine_(engine), options_(std::move(options)) {
    CitizenFactory::resetStatics();
    Global::resetToDefaults();
    MarkovTemplate::stateList.clear();  // the factory builds the shared template again when it starts
    FactoryWorld::readPopulationFile = options_.readPopulationFile;
    // Unset options are assigned too, so an override left by an earlier world is cleared here.
    FactoryWorld::quantityOverride = options_.citizens;
    FactoryWorld::layoutDensity = options_.citizensPerSquareMetre;
    FactoryWorld::layoutCitizens = options_.roomFor;
    XMLLoader::filePathOverride = options_.populationFile;
}

// Returns the loading options to their defaults, so a world loaded later without a sandbox does
// not inherit them. The citizen lists are not touched here; the next constructor resets them.
Sandbox::~Sandbox() {
    FactoryWorld::readPopulationFile = true;
    FactoryWorld::quantityOverride.reset();
    FactoryWorld::layoutDensity.reset();
    FactoryWorld::layoutCitizens.reset();
    XMLLoader::filePathOverride.clear();
}

bool Sandbox::start() {
    if (!engine_.scenes().load(options_.scene, LoadSceneMode::Single)) {
        log::Error("hivewalk: the scene \"{}\" cannot be loaded", options_.scene);
        return false;
    }
    return true;
}

void Sandbox::step() {
    engine_.step();
    // Changes are found by comparing neighbouring tallies, so frames run directly on the engine
    // would leave gaps in the totals.
    tally();
}

void Sandbox::advance(double seconds) {
    // The margin of 1e-9 in the loop absorbs rounding in the summed time. Ten frames of 0.1 add up
    // to 0.9999999999999999, and without the margin an eleventh would run to reach 1.0.
    double end = engine_.time().time + seconds;
    while (engine_.time().time < end - 1e-9 && !engine_.app().quitRequested()) step();
}

void Sandbox::tally() {
    const auto& workers = CitizenFactory::listaProdutores;
    // Entries already there keep their value and new workers start as not serving, so a first
    // client is counted even when the worker is new.
    serving_.resize(workers.size(), false);
    for (size_t k = 0; k < workers.size(); ++k) {
        bool serving = workers[k] && workers[k]->_client;
        // Only the change from no client to a client counts, so a client who stays for 50 frames
        // is one meal.
        if (serving && !serving_[k]) ++meals_;
        serving_[k] = serving;
    }
    for (const auto& g : CitizenFactory::listaGajos) {
        GajoCitizen* c = g.get();
        if (!c) continue;
        int now = static_cast<int>(c->iEstado);
        // States are looked up by citizen id, not by list position, so a reordered list cannot mix
        // up two citizens.
        auto it = lastState_.find(c->id);
        if (it != lastState_.end()) {
            int before = it->second;
            // A death is counted on the step from VIVO to ZOMBIE alone; going on from ZOMBIE to
            // MORTO adds nothing.
            if (before == static_cast<int>(GajoCitizen::GajoState::VIVO) &&
                now == static_cast<int>(GajoCitizen::GajoState::ZOMBIE))
                ++deaths_;
            if ((before == static_cast<int>(GajoCitizen::GajoState::ZOMBIE) ||
                 before == static_cast<int>(GajoCitizen::GajoState::MORTO)) &&
                now == static_cast<int>(GajoCitizen::GajoState::VIVO))
                ++rebirths_;
            it->second = now;
        } else {
            // A first sighting only records the state. There is nothing to compare it with, so a
            // citizen first seen as ZOMBIE is not a death.
            lastState_.emplace(c->id, now);
        }
    }
}

SandboxStatus Sandbox::status() const {
    SandboxStatus s;
    s.time = engine_.time().time;
    int linked = 0;
    for (const auto& g : CitizenFactory::listaGajos) {
        GajoCitizen* c = g.get();
        if (!c) continue;
        ++s.citizens;
        if (c->iEstado == GajoCitizen::GajoState::VIVO) ++s.alive;
        if (c->iEstado == GajoCitizen::GajoState::ZOMBIE) ++s.zombies;
        InteractionHandler* h = c->behavior ? c->handler() : nullptr;
        if (h && h->isInteracting && h->interactingPartner()) ++linked;
    }
    // Both partners of a pair are counted above, so 6 linked citizens are 3 pairs. An odd one,
    // whose partner is not counted as linked, is dropped by the integer division.
    s.interactingPairs = linked / 2;
    for (const auto& w : CitizenFactory::listaProdutores) {
        if (!w) continue;
        ++s.workers;
        if (w->_client) ++s.feeding;
    }
    s.followers = static_cast<int>(FindObjectsOfType<GajoFollower>().size());
    s.deaths = deaths_;
    s.rebirths = rebirths_;
    s.meals = meals_;
    s.diversity = DiversityIndices::compute();
    return s;
}

namespace {
// An index of one kind only is -0 (a sum of -p ln p with p = 1); printed, that reads "-0.0000".
float positiveZero(float v) {
    // Adding +0 turns -0 into +0 and leaves other values as they are. It relies on standard
    // floating-point rules; a build with relaxed maths may remove the addition.
    return v + 0.0f;
}
}  // namespace

std::string Sandbox::formatStatus(const SandboxStatus& s) {
    return fmt::format(
        "t={:.1f}s citizens={} alive={} zombies={} pairs={} feeding={} meals={} workers={} followers={} "
        "deaths={} rebirths={} shannon={:.4f} evenness={:.4f}",
        s.time, s.citizens, s.alive, s.zombies, s.interactingPairs, s.feeding, s.meals, s.workers,
        s.followers, s.deaths, s.rebirths, positiveZero(s.diversity.shannon),
        positiveZero(s.diversity.evenness));
}

std::string Sandbox::csvHeader() {
    return "time,citizens,alive,zombies,pairs,feeding,meals,workers,followers,deaths,rebirths,shannon,"
           "evenness";
}

// The thirteen values must stay in the order of csvHeader, and a new column has to be added to
// both. No line break is appended.
std::string Sandbox::csvRow(const SandboxStatus& s) {
    return fmt::format("{:.2f},{},{},{},{},{},{},{},{},{},{},{:.6f},{:.6f}", s.time, s.citizens, s.alive,
                       s.zombies, s.interactingPairs, s.feeding, s.meals, s.workers, s.followers, s.deaths,
                       s.rebirths, positiveZero(s.diversity.shannon), positiveZero(s.diversity.evenness));
}

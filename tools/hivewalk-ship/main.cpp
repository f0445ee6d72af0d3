// hivewalk-ship: the editor-side shipping step. Loads a scene, lets its population manager copy its
// settings into the factory (without reading the old file or creating anyone), and writes the
// population file (ShippingHandler.PrepareShipping) that the running program reads at start.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"
#include "population/world/CitizenFactory.h"
#include "population/world/FactoryWorld.h"
#include "population/world/Global.h"
#include "population/world/PopulationFile.h"

int main(int argc, char** argv) {
    CLI::App cli{"Writes resources/Hivewalk/population.xml from a scene's population manager."};
    std::string scene;
    std::string out;
    std::string root;
    cli.add_option("scene", scene, "scene of the build list holding the manager")->required();
    cli.add_option("--out", out, "file to write (default: <root>/resources/Hivewalk/population.xml)");
    cli.add_option("--root", root, "folder holding content/ and resources/");
    CLI11_PARSE(cli, argc, argv);

    hp::EngineOptions opts;
    opts.root = root;
    opts.headless = true;
    opts.seed = 1;
    opts.consoleLog = true;
    hp::Engine engine(opts);
    CitizenFactory::resetStatics();
    Global::resetToDefaults();
    if (!engine.scenes().load(scene, hp::LoadSceneMode::Single)) {
        std::cerr << "hivewalk-ship: the scene " << scene << " cannot be loaded\n";
        return 1;
    }
    // Loading ran the manager's creation copy; its start copy is the same data. The world is not
    // started: nothing is created and the old file is not read.
    XMLSaver::outputPath =
        out.empty() ? (std::filesystem::path(engine.root()) / "resources/Hivewalk/population.xml").string()
                    : out;
    if (!ShippingHandler::saveDataToXML()) {
        std::cerr << "hivewalk-ship: nothing written (no \"Hive Walk\" object in " << scene
                  << ", or see the log)\n";
        return 1;
    }
    std::cout << "wrote " << XMLSaver::outputPath << "\n";
    return 0;
}

#pragma once
// PopulationManager: the population's settings as the scene holds them (citizen count, models,
// anchors, placement radius, worker definitions). When created it names its object "Hive Walk", adds a
// FactoryWorld, checks for a navigation mesh, snaps its markers to the terrain and copies the settings
// into CitizenFactory's tables; when started it hides its markers and copies again.

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "population/world/WorkerDefinitions.h"

namespace hp {
class GameObject;
}

class PopulationManager : public hp::Behaviour {
public:
    bool visualizeAnchors = false;                           ///< markers stay visible while not playing
    int quantity = 0;                                        ///< "Number of citizens" (editor offers 5..100)
    std::vector<hp::Ref<hp::GameObject>> templatesCitizens;  ///< adult citizen templates
    std::vector<hp::Ref<hp::GameObject>> templatesChildren;  ///< child templates
    bool addAnchor = false;                                  ///< editor button "OnAddOriginClicked"
    bool clearAll = false;                                   ///< editor button "OnClearClicked"
    std::vector<hp::Ref<hp::GameObject>> anchors;            ///< "Key landmarks" (empty slots allowed)
    int influenceRadius = 0;            ///< metres: placement radius around an anchor (editor 1..50)
    static int global_influenceRadius;  ///< copy of influenceRadius taken at creation
    int heightAnchors = 1;              ///< "Height dimension of the anchor" (editor 1..20)
    static int global_heightAnchors;    ///< copy of heightAnchors taken at creation
    bool isAddingWorker = false;        ///< editor-tool state
    workersDatabase workersDB;          ///< worker definitions
    bool addKeys = false;               ///< editor button "OnAddWorkerClicked"
    bool clearKeys = false;             ///< editor button "OnClearAllWorkerClicked"
    std::vector<hp::Ref<hp::GameObject>> KeyPointsWorkers;            ///< worker bases and delivery places
    std::vector<hp::Ref<hp::GameObject>> workersOnStage;              ///< editor-tool state
    bool isAddingOrigin = false;                                      ///< editor-tool state
    hp::Ref<hp::GameObject> seed;                                     ///< editor-tool state
    bool _cameraOrthoBeforeEditMode = false;                          ///< editor-tool state
    hp::Quaternion _cameraRotBeforeEditMode{1.0f, 0.0f, 0.0f, 0.0f};  ///< editor-tool state
    hp::Vector3 _cameraPositionBeforeEditMode{0.0f};                  ///< editor-tool state
    ClassWorkerProducao dummy;                                        ///< scratch record

    /// Creation: name, FactoryWorld, navmesh check, terrain snapping, global copies, settings copy.
    void Awake() override;
    /// Start: hides the markers (logging empty slots), then copies the settings again.
    void Start() override;
    /// A setting changed in a tool: copies the settings.
    void OnValidate() override;

    /// Mirrors the settings into CitizenFactory's production tables.
    void copyDataFromInspectorToCitizenFactory();

private:
    void createLayerGajos();
};

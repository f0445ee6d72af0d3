#pragma once
// What the teacher perceives, drawn into the world: for every active Perceiver (platform/scene/
// Perception.h) its sight rays as narrow beams along the floor that end where each ray stopped (a
// bar across the end when something stopped it), the ray itself as a line at its own height, the
// hearing volume as a faint ring on the floor, the spot its attention is on, and a mark over its head
// by alertness. The picture never shows more than the record holds: between two rays there is no beam.
//
// Colours and marks by alertness:
//   Calm        pale green beams, no mark        Alarmed     violet beams, "ALARM", alarm spot ringed
//   Searching   yellow beams, "?", spot ringed   Stunned     cyan beams, "ZAP"
//   Hunting     red beams, "!"                   KnockedOut  no beams, no ring, grey "KO"
// For kFlashSeconds of game time after a perceiver's hunt began the picture asks for a red flash at
// the screen's edges (edgeFlash falls from 1 to 0), however often it is drawn.
//
// build() needs no OpenGL; draw() needs the current OpenGL 3.3 context the SceneRenderer draws in;
// drawMarks() needs an ImGui frame in progress.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/scene/Perception.h"

struct ImDrawList;

namespace hp::render {

struct ViewMatrices;

struct ThreatTriangle {
    Vector3 a{0.0f}, b{0.0f}, c{0.0f};
    Color color;
};
struct ThreatLine {
    Vector3 a{0.0f}, b{0.0f};
    Color color;
};
/// A text drawn on screen at a world point (over the perceiver's head).
struct ThreatLabel {
    Vector3 at{0.0f};
    std::string text;
    Color color;
};

/// One perceiver as the picture shows it.
struct ThreatFigure {
    ObjectId object;  ///< the perceiver's GameObject
    Alertness alertness = Alertness::Calm;
    Color color;                    ///< its beam colour
    std::vector<Vector3> beamEnds;  ///< floor point where each drawn beam ends, in ray order
    std::vector<bool> beamStopped;  ///< the ray hit something before its full length
};

struct ThreatPicture {
    std::vector<ThreatTriangle> triangles;
    std::vector<ThreatLine> lines;
    std::vector<ThreatLabel> labels;
    std::vector<ThreatFigure> figures;
    float edgeFlash = 0.0f;  ///< 0..1: strength of the chase-start flash at the screen's edges
};

/// Beam colour for an alertness (alpha included).
Color threatColor(Alertness a);
/// The mark over the head for an alertness ("" for none).
const char* threatMark(Alertness a);

class ThreatView {
public:
    static constexpr float kFlashSeconds = 0.8f;
    static constexpr float kBeamHalfWidth = 0.15f;  ///< metres

    ThreatView() = default;
    ~ThreatView();
    ThreatView(const ThreatView&) = delete;
    ThreatView& operator=(const ThreatView&) = delete;

    /// Rebuilds the picture from every active perceiver's latest record. `now` is the game time
    /// (Time::timeAsDouble) that times the edge flash.
    const ThreatPicture& build(double now);
    /// The latest picture.
    const ThreatPicture& picture() const { return picture_; }

    /// Builds the picture (at the engine's game time) and draws its triangles and lines in the 3D
    /// view: blended, depth-tested against the scene, writing no depth.
    void draw(const ViewMatrices& view);

private:
    ThreatPicture picture_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int uViewProj_ = -1;
    bool broken_ = false;  // the shaders failed once: beams are not drawn
};

/// Draws the picture's labels at their screen points and the edge flash into `list` (ImGui pixels,
/// top-left origin) for a width x height screen seen through `view`.
void drawThreatMarks(ImDrawList& list, const ThreatPicture& picture, const ViewMatrices& view, int width,
                     int height);

}  // namespace hp::render

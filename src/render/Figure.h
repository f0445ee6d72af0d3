#pragma once
// Figures: the characters drawn as articulated low-poly people instead of single capsules. A figure is
// a small hierarchy of unit shapes (boxes, spheres, cylinders): pelvis, torso, head with hair, upper and
// lower arms and legs, hands, feet, plus what tells the kinds apart (the student's backpack, the
// teacher's glasses and tie, a worker's apron and cap, a follower's hat and sash).
//
// One pose function per kind turns a handful of parameters (speed, stride phase, crouch, attack, ...)
// into parts: the shape, its model matrix in the figure's own frame and its colour. The frame has its
// origin between the feet on the ground, y up and +z the way the figure faces, metres. The caller puts
// it in the world (see figureBase) and draws each part with its unit mesh:
//   Box      unit cube centred on the origin;
//   Sphere   unit-diameter sphere centred on the origin;
//   Cylinder unit-diameter, unit-height cylinder along y, centred on the origin.
// Parts go into a caller-owned fixed array: posing allocates nothing.
//
// readFigure() finds the parameters of a character's renderer from what the game drives: the
// Animator's "Forward", "Turn", "Crouch", "Attack", "Die" and "EShock", the crowd controller's state
// and its "walk", "ataca", "mate" and "interact" flags, and ThirdPersonCharacter when there is no
// Animator (the student).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include <glm/mat4x4.hpp>

#include "platform/core/Math.h"

namespace hp {
class Renderer;
class GameObject;
}  // namespace hp

namespace hp::render {

enum class PartShape : uint8_t { Box, Sphere, Cylinder };

struct FigurePart {
    PartShape shape = PartShape::Box;
    glm::mat4 model{1.0f};
    Color color{};
};

/// The parts of one posed figure.
struct FigureParts {
    static constexpr size_t kMax = 26;
    std::array<FigurePart, kMax> part{};
    size_t count = 0;
    void clear() { count = 0; }
    /// Adds a part; ignored when the array is full.
    void add(PartShape shape, const glm::mat4& model, const Color& color) {
        if (count < kMax) part[count++] = {shape, model, color};
    }
};

enum class FigureKind : uint8_t { Student, Teacher, Citizen };

/// What a crowd member does with its body.
enum class CrowdMotion : uint8_t {
    Idle,
    Walk,
    Court,   ///< courting or talking: facing the other, gesturing
    Fight,   ///< attacking: fists up, punching
    Lying,   ///< dead: on the ground
    Shamble  ///< a zombie: arms held out in front
};
enum class CrowdRole : uint8_t { Citizen, Worker, Follower };

/// How much of a figure is built: all of it; without the small bits (hands, feet, neck, glasses, tie,
/// straps) for figures a few dozen pixels tall; or a token of legs, body and head for figures a few
/// pixels tall (a crowd seen from far away).
enum class FigureDetail : uint8_t { Full, Reduced, Token };

/// Everything a pose depends on. Fields a kind does not use are ignored.
struct FigurePose {
    float height = 1.7f;  ///< standing height, metres
    float speed = 0.0f;   ///< ground speed, metres per second (the stride follows it)
    float phase = 0.0f;   ///< stride phase in cycles (one cycle = two steps)
    float turn = 0.0f;    ///< turn amount, radians (signed; leans the body)
    float time = 0.0f;    ///< seconds, for shakes and gestures
    bool crouch = false;
    // the teacher
    float attack = 0.0f;  ///< 0..1: arms reaching for the student
    bool shocked = false;
    bool knockedOut = false;
    // the crowd
    CrowdMotion motion = CrowdMotion::Idle;
    CrowdRole role = CrowdRole::Citizen;
    bool child = false;
    uint32_t variant = 0;  ///< picks skin and trouser shades
    /// The head's own turn (from the character's "Head" child when it has one).
    Quaternion headTurn = QuatIdentity;
    FigureDetail detail = FigureDetail::Full;
};

/// The student: blue top (`main`), dark trousers, a backpack; a teenager's proportions.
void poseStudent(const FigurePose& pose, const Color& main, FigureParts& out);
/// The teacher: red jacket (`main`), shirt and tie, glasses, grey hair; taller and broader.
void poseTeacher(const FigurePose& pose, const Color& main, FigureParts& out);
/// A crowd member, clothes in `main` (the crowd view's label colour); children have a child's
/// proportions; workers wear an apron and a cap, followers a hat and a sash.
void poseCitizen(const FigurePose& pose, const Color& main, FigureParts& out);
/// Dispatches on the kind.
void poseFigure(FigureKind kind, const FigurePose& pose, const Color& main, FigureParts& out);

/// Height of the figure's highest part above its ground, in the figure's frame (metres).
float figureTop(const FigureParts& parts);

/// Remembers the stride phase of every walking figure so that a change of speed changes the cadence
/// and not the position in the cycle. Entries are kept per key (an object's id); the map only grows
/// when a new figure shows up.
class StrideClock {
public:
    /// The phase (cycles) of `key` at game time `time`, advanced at `cyclesPerSecond` since the last
    /// call for that key.
    float advance(uint64_t key, double time, float cyclesPerSecond);
    /// Forgets every key not seen since `time` (seconds); cheap, call now and then.
    void forgetOlderThan(double time);

private:
    struct Entry {
        double time = 0.0;
        float phase = 0.0f;
    };
    std::unordered_map<uint64_t, Entry> entries_;
};

/// Steps per second of a walk at `speed` m/s for a figure of `height` metres (0 when standing).
float cadence(float speed, float height);

/// How a character renderer (a Capsule) is drawn as a figure.
struct FigureInfo {
    FigureKind kind = FigureKind::Citizen;
    FigurePose pose;
    uint64_t key = 0;  ///< the character object's id, for StrideClock
};

/// The kind and pose parameters of a character drawn by `renderer` (its shape is a Capsule): from the
/// Animator on the renderer's object or an ancestor, from ThirdPersonCharacter, and from the object's
/// tag, layer and names. `clock` keeps stride phases (may be null: phase 0). `role` overrides the
/// crowd role when the caller knows it.
FigureInfo readFigure(const Renderer& renderer, StrideClock* clock, std::optional<CrowdRole> role = {});

/// Model matrix of the figure's frame for a Capsule renderer: at the bottom of the capsule, facing the
/// object's +z, one figure metre per capsule metre of height.
glm::mat4 figureBase(const Renderer& renderer);

/// True for a renderer that a figure draws itself: the "Head" child's shape of a capsule character.
bool drawnByFigure(const Renderer& renderer);

}  // namespace hp::render

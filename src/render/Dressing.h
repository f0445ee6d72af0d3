#pragma once
// What the scene renderer makes of the scene's plain shapes: the surface a renderer is painted with,
// the furniture a named box stands for (drawn as its parts), the doorways left between wall boxes (drawn
// with a frame and an open leaf) and the signs over them naming the room behind. All of it is read from
// what the scene already holds (object names, shapes, sizes, colours, trigger volumes): nothing here
// touches OpenGL, so it runs headless and is tested without a window.
//
// Frame: engine world, y up, metres. Walls and room volumes are taken as axis-aligned boxes (the
// environments are built that way); a wall that is rotated off the axes takes part in no doorway.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/core/Math.h"
#include "platform/scene/Visual.h"

namespace hp::render {

/// How a surface is shaded (the fragment shader's pattern).
enum class Surface : int {
    Plain = 0,     ///< the flat authored colour
    Tiles = 1,     ///< floor tiles with grout (on upward faces)
    Planks = 2,    ///< wooden floor boards
    Wood = 3,      ///< wood grain along the part's longest side
    Paint = 4,     ///< painted wall with a skirting board at its foot
    Grass = 5,     ///< mottled grass
    Carpet = 6,    ///< woven carpet with a border
    Emissive = 7,  ///< unlit, its colour as it is (lamps, marks, overlays)
    Ground = 8,    ///< the land around the buildings
};

/// Furniture a box stands for; drawn as its parts instead of one block.
enum class Furniture {
    None,
    Desk,
    Table,
    Bed,
    Bookcase,
    Wardrobe,
    Sofa,
    Bench,
    Counter,
    TvStand,
    Stall,
    Board,
    Bin,
    Fridge,
};

/// What a renderer is drawn as.
struct Look {
    Surface surface = Surface::Plain;
    Furniture furniture = Furniture::None;
    bool wall = false;       ///< a wall: takes part in doorways, is cut away in front of the player
    bool roomLight = false;  ///< a room's light: lights the floor below instead of being drawn
};

/// The look of a renderer from its object's name, its shape, its size in world metres (after scale)
/// and its colour.
Look lookOf(std::string_view name, MeshShape shape, const Vector3& worldSize, const Color& color);

/// One drawn part of a composed piece: a shape, its matrix relative to the piece's centre (the size is
/// not in it), its size in metres, colour and surface.
struct Part {
    MeshShape shape = MeshShape::Box;
    glm::mat4 local{1.0f};
    Vector3 size{1.0f};
    Color color{};
    Surface surface = Surface::Plain;
};

/// Appends the parts of a piece of `kind` whose box is `size` (local metres, centred on the origin),
/// painted from `color`. `back` is the local side that stands against a wall (0 +x, 1 -x, 2 +z, 3 -z):
/// a bed's headboard, a sofa's back, a bookcase's back. Leaves `out` as it was for Furniture::None.
void furnitureParts(Furniture kind, const Vector3& size, const Color& color, int back,
                    std::vector<Part>& out);

/// An axis-aligned box in world space.
struct Box3 {
    Vector3 min{0.0f}, max{0.0f};
    Vector3 centre() const { return (min + max) * 0.5f; }
    Vector3 extent() const { return max - min; }
};

/// The side of `item` (0 +x, 1 -x, 2 +z, 3 -z, in world axes) with the nearest wall within 1.5 m; -1
/// when no wall is that close.
int nearestWallSide(const Box3& item, const std::vector<Box3>& walls);

/// An opening between two wall boxes that stand in one line (same thickness axis and plane, both at
/// least 2 m high) with a gap of 0.7 to 2.6 m between their ends.
struct Doorway {
    Vector3 centre{0.0f};     ///< on the floor, in the middle of the wall's thickness
    Vector3 along{1, 0, 0};   ///< unit, along the wall
    Vector3 normal{0, 0, 1};  ///< unit, across the wall (+z or +x)
    float width = 0.0f;       ///< the gap, metres
    float height = 0.0f;      ///< the opening's height (the lintel's underside, or 2.2 m)
    float wallHeight = 0.0f;  ///< height of the walls beside it
    float thickness = 0.0f;   ///< of the walls
    bool lintel = false;      ///< a box already closes the wall above the opening
};

/// Doorways between `walls`; `lintels` are the boxes that may sit in a gap above an opening.
std::vector<Doorway> findDoorways(const std::vector<Box3>& walls, const std::vector<Box3>& lintels);

/// A room: its shown name and its volume.
struct Room {
    std::string name;
    Box3 box;
    bool passage = false;  ///< a corridor or hallway: no sign carries its name
};

/// The name a room volume's object shows: "ExamRoomTrigger" -> "Exam Room", "ClassroomB" ->
/// "Classroom B", "KidsBedroom" -> "Kids Bedroom".
std::string roomTitle(std::string_view objectName);

/// A sign over a doorway: it faces `facing` (unit, towards the reader) and names the room behind it.
struct Sign {
    std::string text;
    Vector3 position{0.0f};  ///< centre of the sign's face
    Vector3 facing{0, 0, 1};
    Vector3 along{1, 0, 0};
    float width = 1.0f, height = 0.3f;
};

/// For every doorway and each of its two faces, a sign naming the room on the far side, unless that
/// room is a passage or there is none.
std::vector<Sign> signsFor(const std::vector<Doorway>& doors, const std::vector<Room>& rooms);

}  // namespace hp::render
